// Escaping of invisible characters and broken UTF-8 for report and error lines.
#include "model/visible_text.h"

#include <cstdint>
#include <cstdio>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace kelvaron {

namespace {

// Walks the text one code point at a time and writes what would not show as an escape. Short
// escapes are settled first in the switch; what is left goes by its Unicode category. The three
// public functions share this loop and differ only in whether quotes and backslashes are escaped
// too.
std::string escaped(std::string_view text, bool quoted) {
    std::string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(s, i, length, c);
        switch (c) {
        case '"':
        case '\\':
            // Without quoting, both characters go on to the category test and are copied as they
            // are.
            if (quoted) {
                out += '\\';
                out += static_cast<char>(c);
                continue;
            }
            break;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case 0:
            out += "\\0";
            continue;
        default:
            break;
        }
        if (c < 0) c = 0xFFFD;
        const int8_t type = u_charType(c);
        if (type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR ||
            type == U_PARAGRAPH_SEPARATOR || type == U_UNASSIGNED || type == U_SURROGATE || c == 0xFFFD) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(c));
            out += buffer;
        } else {
            // Copies the source bytes from start up to i, so nothing is encoded again.
            out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
    }
    return out;
}

} // namespace

std::string visibleText(std::string_view text) {
    return escaped(text, false);
}

std::string visiblePath(const std::filesystem::path& path) {
    return escaped(path.native(), false);
}

std::string debugQuoted(std::string_view text) {
    return "\"" + escaped(text, true) + "\"";
}

} // namespace kelvaron
