// Export settings: the tables of the export choices, frame sizes, frame counts and the strict JSON form.
#include "export/export_settings.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kelvaron {

namespace {

// A linear search over the values, each compared through its rawValue overload, so the readers
// accept exactly the spellings in the tables' raw column. "hd1080" gives the second resolution,
// "HD1080" or an empty text gives nullopt.
template <typename E, size_t N> std::optional<E> fromRaw(const std::array<E, N>& all, std::string_view text) {
    for (E e : all)
        if (rawValue(e) == text) return e;
    return std::nullopt;
}

// Rows are filled by position, in the field order of CodecChoice, so a field inserted there shifts
// every row here. The last column scales the average bit rate: H.264 at 1920 × 1080 and 25 frames
// per second gets 2073600 × 25 × 0.2 = 10368000 bit/s. The preset is a null pointer for ProRes and
// must not be turned into a std::string.
constexpr CodecChoice kCodecs[] = {
    {ExportCodec::prores422HQ, "prores422HQ", "ProRes 422 HQ (.mov)",
     "Schnittformat für Resolve und Premiere, ohne Transparenz.", "ProRes422HQ", "mov",
     "QuickTime-Film (*.mov)", "mov", false, "prores_aw", nullptr, 0},
    {ExportCodec::prores4444, "prores4444", "ProRes 4444 mit Alpha (.mov)",
     "Schnittformat mit Alpha-Kanal, z. B. für Overlays.", "ProRes4444", "mov", "QuickTime-Film (*.mov)",
     "mov", true, "prores_aw", nullptr, 0},
    // x264 "faster" rather than "medium": less time and memory for the same picture at the same rate
    // (figures in the README).
    {ExportCodec::h264, "h264", "H.264 (.mp4)", "Kleine Datei, läuft überall. Ohne Transparenz.", "H264",
     "mp4", "MPEG-4-Film (*.mp4)", "mp4", false, "libx264", "faster", 0.2},
    {ExportCodec::hevc, "hevc", "HEVC / H.265 (.mp4)",
     "Kleiner als H.264 bei gleicher Qualität. Ohne Transparenz.", "HEVC", "mp4", "MPEG-4-Film (*.mp4)",
     "mp4", false, "libx265", "superfast", 0.12},
};

// The long side comes first in each row whatever the canvas format; frameSize does the swap for
// portrait.
constexpr ResolutionChoice kResolutions[] = {
    {ExportResolution::hd720, "hd720", 1280, 720, "HD", "720p"},
    {ExportResolution::hd1080, "hd1080", 1920, 1080, "Full HD", "1080p"},
    {ExportResolution::qhd1440, "qhd1440", 2560, 1440, "QHD", "1440p"},
    {ExportResolution::uhd2160, "uhd2160", 3840, 2160, "4K UHD", "2160p"},
};

// The fractional rates stay exact ratios: 30000/1001 means 30000 ticks a second and 1001 ticks a
// frame, about 29.97 frames per second.
constexpr FrameRateChoice kFrameRates[] = {
    {FrameRate::fps23976, "fps23976", {24000, 1001}, "23,976", "23976"},
    {FrameRate::fps24, "fps24", {24, 1}, "24", "24"},
    {FrameRate::fps25, "fps25", {25, 1}, "25", "25"},
    {FrameRate::fps2997, "fps2997", {30000, 1001}, "29,97", "2997"},
    {FrameRate::fps30, "fps30", {30, 1}, "30", "30"},
    {FrameRate::fps50, "fps50", {50, 1}, "50", "50"},
    {FrameRate::fps5994, "fps5994", {60000, 1001}, "59,94", "5994"},
    {FrameRate::fps60, "fps60", {60, 1}, "60", "60"},
};

constexpr AlphaModeChoice kAlphaModes[] = {
    {AlphaMode::straight, "straight", "Straight (empfohlen)"},
    {AlphaMode::premultiplied, "premultiplied", "Premultipliziert"},
};

// Every table has one row per value of its enumeration, in the enumeration's order, so that a
// value's row is found by its number.
template <typename Row, size_t N, typename E, size_t M>
constexpr bool inOrder(const Row (&rows)[N], const std::array<E, M>& all) {
    // Compared before the loop, because the loop indexes both arrays with the same i.
    if (N != M) return false;
    // Two conditions per row: it carries the value listed at that place, and that value's number
    // equals the index, which rowOf relies on.
    for (size_t i = 0; i < N; ++i)
        if (rows[i].value != all[i] || static_cast<size_t>(all[i]) != i) return false;
    return true;
}
// A broken order stops the build. The asserts compare each table with its all… array, not with the
// enumeration itself, so a new enumerator has to go into both.
static_assert(inOrder(kCodecs, allExportCodecs));
static_assert(inOrder(kResolutions, allExportResolutions));
static_assert(inOrder(kFrameRates, allFrameRates));
static_assert(inOrder(kAlphaModes, allAlphaModes));

// The row of `value`; a number outside the enumeration (only a cast can make one) throws
// std::out_of_range.
template <typename Row, size_t N, typename E> const Row& rowOf(const Row (&rows)[N], E value) {
    // A negative number turns into a very large size_t here, so the one comparison below catches
    // both ends of the range.
    const auto index = static_cast<size_t>(value);
    if (index >= N) throw std::out_of_range("Unbekannter Exportwert");
    return rows[index];
}

} // namespace

// The reference points into a constant table with static storage, so it stays valid for the whole
// run and callers may keep it.
const CodecChoice& choice(ExportCodec codec) {
    return rowOf(kCodecs, codec);
}
const ResolutionChoice& choice(ExportResolution resolution) {
    return rowOf(kResolutions, resolution);
}
const FrameRateChoice& choice(FrameRate rate) {
    return rowOf(kFrameRates, rate);
}
const AlphaModeChoice& choice(AlphaMode mode) {
    return rowOf(kAlphaModes, mode);
}

std::string_view rawValue(ExportCodec v) {
    return choice(v).raw;
}
std::string_view rawValue(ExportResolution v) {
    return choice(v).raw;
}
std::string_view rawValue(FrameRate v) {
    return choice(v).raw;
}
std::string_view rawValue(AlphaMode v) {
    return choice(v).raw;
}

std::optional<ExportCodec> exportCodecFromRaw(std::string_view t) {
    return fromRaw(allExportCodecs, t);
}
std::optional<ExportResolution> exportResolutionFromRaw(std::string_view t) {
    return fromRaw(allExportResolutions, t);
}
std::optional<FrameRate> frameRateFromRaw(std::string_view t) {
    return fromRaw(allFrameRates, t);
}
std::optional<AlphaMode> alphaModeFromRaw(std::string_view t) {
    return fromRaw(allAlphaModes, t);
}

bool isProRes(ExportCodec codec) {
    return codec == ExportCodec::prores422HQ || codec == ExportCodec::prores4444;
}

// hd1080 gives 1080 × 1920 for portrait and 1920 × 1080 for every other format.
FrameSize frameSize(ExportResolution resolution, CanvasFormat format) {
    const ResolutionChoice& r = choice(resolution);
    if (format == CanvasFormat::portrait) return {r.shortSide, r.longSide};
    return {r.longSide, r.shortSide};
}

std::string title(ExportResolution resolution, CanvasFormat format) {
    const FrameSize size = frameSize(resolution, format);
    return std::to_string(size.width) + " \u00D7 " + std::to_string(size.height) + " (" +
           std::string(choice(resolution).label) + ")";
}

RateRatio ratio(FrameRate rate) {
    return choice(rate).ratio;
}

std::int64_t ExportSettings::frameCount(double duration) const {
    // NaN needs its own test, since it compares false with everything and would pass the second
    // one.
    if (std::isnan(duration) || duration <= 0) return 1;
    // An infinite duration gets as far as this product and is refused below. The range test has to
    // come before the cast to int64, which is undefined for a value that does not fit. Ten seconds
    // at 30000/1001 give 299.7, rounded to 300.
    const double x = std::round(duration * ratio(frameRate).value());
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(x) || x >= 9223372036854775808.0)
        throw std::out_of_range("Die Animationsdauer ist für eine Bildzahl zu groß.");
    // A very short positive duration can round to 0: 0.01 s at 25 frames per second is 0.25. The
    // lower bound makes that one frame.
    return std::max<std::int64_t>(static_cast<std::int64_t>(x), 1);
}

nlohmann::json ExportSettings::toJSON() const {
    return {{"codec", rawValue(codec)},
            {"resolution", rawValue(resolution)},
            {"frameRate", rawValue(frameRate)},
            {"alphaMode", rawValue(alphaMode)}};
}

namespace {

// E is deduced from the reader passed in, so the key and the reader must belong together. Each
// failure names the key in its message.
template <typename E>
E member(const nlohmann::json& json, const char* key, std::optional<E> (*reader)(std::string_view)) {
    const auto it = json.find(key);
    if (it == json.end())
        throw ExportSettingsDecodeError(std::string("Exporteinstellungen: \u201E") + key + "\u201C fehlt.");
    // Tested before get_ref, which would throw the JSON library's own type error; this way callers
    // get ExportSettingsDecodeError. A JSON null ends here too.
    if (!it->is_string())
        throw ExportSettingsDecodeError(std::string("Exporteinstellungen: \u201E") + key +
                                        "\u201C ist kein Text.");
    const auto value = reader(it->get_ref<const std::string&>());
    if (!value)
        throw ExportSettingsDecodeError(std::string("Exporteinstellungen: \u201E") + key +
                                        "\u201C hat einen unbekannten Wert.");
    return *value;
}

} // namespace

ExportSettings ExportSettings::fromJSON(const nlohmann::json& json) {
    // Without this test, find on an array or number would return end, and the error would wrongly
    // report "codec" as missing.
    if (!json.is_object()) throw ExportSettingsDecodeError("Exporteinstellungen: kein JSON-Objekt.");
    ExportSettings s;
    // Members are read in this order and the first bad one throws, so the defaults in s never
    // reach the caller.
    s.codec = member(json, "codec", exportCodecFromRaw);
    s.resolution = member(json, "resolution", exportResolutionFromRaw);
    s.frameRate = member(json, "frameRate", frameRateFromRaw);
    // Required for every codec, also for those whose row says they carry no alpha.
    s.alphaMode = member(json, "alphaMode", alphaModeFromRaw);
    return s;
}

} // namespace kelvaron
