// germanReason: the German words for why a file-system, memory or system call failed, as every message that
// names a file or a failed step shows them (font import, picture and style files, videos, the batch modes,
// the settings stores). The one table of reasons: no English text of the system or of a library reaches the
// user.
#pragma once

#include <exception>
#include <string>
#include <system_error>

namespace kelvaron {

// A short lower-case phrase ("kein Speicherplatz frei", "keine Berechtigung", …); an error without a
// phrase of its own is "Systemfehler" with its number.
std::string germanReason(std::error_code ec);

// The same for a value of errno.
std::string germanReasonForErrno(int error);

// The reason an exception carries: memory exhaustion and system errors (std::system_error, which
// std::filesystem and the thread library throw with English texts) from the table, the program's
// own exceptions by their German what().
std::string germanReason(const std::exception& error);

} // namespace kelvaron
