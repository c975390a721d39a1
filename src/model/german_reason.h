// germanReason: the German words for why a file-system or system call failed, as every message that
// names a file shows them (font import, picture and style files, videos, the batch modes).
#pragma once

#include <string>
#include <system_error>

namespace kelvaron {

// A short lower-case phrase ("kein Speicherplatz frei", "keine Berechtigung", …); an error without a
// phrase of its own is "Systemfehler" with its number.
std::string germanReason(std::error_code ec);

// The same for a value of errno.
std::string germanReasonForErrno(int error);

} // namespace kelvaron
