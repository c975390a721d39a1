// Fuzz target of the style-file reader: any bytes give a style or StyleFileError::notAStyle with the
// file name, never a crash, a hang or another exception; a style that was read lies within the file's
// limits and writes and reads back to the same style. The stored-list reader gets the same bytes.
#include "model/chart_config_json.h"
#include "model/palette.h"
#include "model/style_file.h"
#include "model/text_trim.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
using namespace kelvaron;

const std::string kFileName = "Fuzz.json";
const std::string kFallback = "Fuzz";

void check(bool condition) {
    if (!condition) std::abort();
}

bool within(double value, double lower, double upper) {
    return std::isfinite(value) && value >= lower && value <= upper;
}

void checkLimits(const ChartStyle& s) {
    check(ChartConfigJSON::isUUIDText(s.id));
    check(!s.name.empty() || kFallback.empty());
    check(firstCharacters(s.name, 80).size() == s.name.size());
    if (s.colors) check(!s.colors->empty() && s.colors->size() <= 10);
    if (s.scheme) check(*s.scheme == Palette::petrol().id || *s.scheme == Palette::valmo().id);
    check(!s.fontFamily.empty());
    check(within(s.outline.width, 1, 20));
    check(within(s.shadow.opacity, 0, 1) && within(s.shadow.blur, 0, 100) &&
          within(s.shadow.distance, 0, 80) && within(s.shadow.angle, 0, 360));
    check(within(s.gapWidth, 0, 20) && within(s.ringWidth, 0.15, 0.85));
    check(within(s.barGap, 0, 0.8) && within(s.barCorner, 0, 40));
    check(within(s.lineWidth, 1, 40) && within(s.areaOpacity, 0, 1));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        (void)StyleFile::decodeList(bytes);

        ChartStyle style = [&] {
            try {
                return StyleCodec::decode(bytes, kFileName);
            } catch (const StyleFileError& e) {
                check(e.kind() == StyleFileError::Kind::notAStyle && e.fileName() == kFileName &&
                      std::string_view(e.what()) == "„Fuzz.json“ ist keine Kelvaron-Vorlage.");
                throw;
            }
        }();
        checkLimits(style);

        // Whatever was read is finite and valid UTF-8, so it writes, and reads back to the same look.
        // Only the name may lose blanks that the cut to 80 characters left at its end.
        const ChartStyle again = StyleCodec::decode(StyleCodec::encode(style), kFileName);
        const std::string_view trimmed = trimBlanksAndLineBreaks(style.name);
        check(again.name == (trimmed.empty() ? kFallback : std::string(trimmed)));
        check(again.id != style.id);
        style.id = again.id;
        style.name = again.name;
        check(again == style);
    } catch (const StyleFileError&) {
        // The one failure a style file may give.
    } catch (...) {
        std::abort();
    }
    return 0;
}
