// germanReasonForFFmpeg: the German words for an FFmpeg return code, beside the table of system
// reasons that it falls back on for the errno values FFmpeg passes on.
#pragma once

#include <string>

namespace kelvaron {

// A short lower-case phrase for an FFmpeg return code (AVERROR(errno) or one of FFmpeg's own codes);
// an unknown code is "FFmpeg-Fehler" with its number.
std::string germanReasonForFFmpeg(int code);

} // namespace kelvaron
