// Export settings: raw values, frame sizes, picker titles, frame counts and the strict JSON form.
#include "export/export_settings.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kelvaron {

namespace {

// Turns the four export enumerations into text and back, and derives frame sizes, picker titles,
// rates and frame counts from them. The rawValue switches hold the one spelling of each case:
// toJSON writes it, and fromRaw finds a case by comparing the text with the rawValue of each array
// entry, so a case left out of its array could be written but not read back. fromJSON sends each
// member through that same lookup and throws at the first that fails. Sizes and titles share the
// table in row, and frameCount takes its rate from ratio.
template <typename E, size_t N> std::optional<E> fromRaw(const std::array<E, N>& all, std::string_view text) {
    for (E e : all)
        if (rawValue(e) == text) return e;
    return std::nullopt;
}

struct ResolutionRow {
    int longSide;
    int shortSide;
    std::string_view label;
};

// Holds the sides without an orientation, which frameSize applies. The return after the switch
// serves only a value outside the enumeration.
ResolutionRow row(ExportResolution r) {
    switch (r) {
    case ExportResolution::hd720:
        return {1280, 720, "HD"};
    case ExportResolution::hd1080:
        return {1920, 1080, "Full HD"};
    case ExportResolution::qhd1440:
        return {2560, 1440, "QHD"};
    case ExportResolution::uhd2160:
        return {3840, 2160, "4K UHD"};
    }
    return {1920, 1080, "Full HD"};
}

} // namespace

// These texts are also the stored JSON values, so changing one makes settings saved with the old
// text fail to load.
std::string_view rawValue(ExportCodec v) {
    switch (v) {
    case ExportCodec::prores422HQ:
        return "prores422HQ";
    case ExportCodec::prores4444:
        return "prores4444";
    case ExportCodec::h264:
        return "h264";
    case ExportCodec::hevc:
        return "hevc";
    }
    return {};
}

std::string_view rawValue(ExportResolution v) {
    switch (v) {
    case ExportResolution::hd720:
        return "hd720";
    case ExportResolution::hd1080:
        return "hd1080";
    case ExportResolution::qhd1440:
        return "qhd1440";
    case ExportResolution::uhd2160:
        return "uhd2160";
    }
    return {};
}

std::string_view rawValue(FrameRate v) {
    switch (v) {
    case FrameRate::fps23976:
        return "fps23976";
    case FrameRate::fps24:
        return "fps24";
    case FrameRate::fps25:
        return "fps25";
    case FrameRate::fps2997:
        return "fps2997";
    case FrameRate::fps30:
        return "fps30";
    case FrameRate::fps50:
        return "fps50";
    case FrameRate::fps5994:
        return "fps5994";
    case FrameRate::fps60:
        return "fps60";
    }
    return {};
}

std::string_view rawValue(AlphaMode v) {
    switch (v) {
    case AlphaMode::straight:
        return "straight";
    case AlphaMode::premultiplied:
        return "premultiplied";
    }
    return {};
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

FrameSize frameSize(ExportResolution resolution, CanvasFormat format) {
    const ResolutionRow r = row(resolution);
    if (format == CanvasFormat::portrait) return {r.shortSide, r.longSide};
    return {r.longSide, r.shortSide};
}

// Takes the size after orientation but the label from the row, so hd720 in portrait reads "720 ×
// 1280 (HD)".
std::string title(ExportResolution resolution, CanvasFormat format) {
    const FrameSize size = frameSize(resolution, format);
    return std::to_string(size.width) + " \u00D7 " + std::to_string(size.height) + " (" +
           std::string(row(resolution).label) + ")";
}

// The 1001 denominators keep the fractional rates exact: 30000/1001 is 29.97002…, and a rounded
// 29.97 would drift over a long video.
RateRatio ratio(FrameRate rate) {
    switch (rate) {
    case FrameRate::fps23976:
        return {24000, 1001};
    case FrameRate::fps24:
        return {24, 1};
    case FrameRate::fps25:
        return {25, 1};
    case FrameRate::fps2997:
        return {30000, 1001};
    case FrameRate::fps30:
        return {30, 1};
    case FrameRate::fps50:
        return {50, 1};
    case FrameRate::fps5994:
        return {60000, 1001};
    case FrameRate::fps60:
        return {60, 1};
    }
    return {25, 1};
}

std::int64_t ExportSettings::frameCount(double duration) const {
    // NaN compares false with everything, so it needs its own test; without it, it would reach the
    // range check below and throw instead of giving 1.
    if (std::isnan(duration) || duration <= 0) return 1;
    // At fps25, 2.5 s give 62.5 and so 63 frames; at fps2997, 10 s give 299.7 and so 300.
    const double x = std::round(duration * ratio(frameRate).value());
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (!std::isfinite(x) || x >= 9223372036854775808.0)
        throw std::out_of_range("Die Animationsdauer ist für eine Bildzahl zu groß.");
    // The cast is defined only because the check above has bounded x. A very short duration rounds
    // to 0 and is raised to 1: 0.01 s at fps25 is 0.25 frames.
    return std::max<std::int64_t>(static_cast<std::int64_t>(x), 1);
}

nlohmann::json ExportSettings::toJSON() const {
    return {{"codec", rawValue(codec)},
            {"resolution", rawValue(resolution)},
            {"frameRate", rawValue(frameRate)},
            {"alphaMode", rawValue(alphaMode)}};
}

namespace {

// E follows from the reader passed in. The string test has to come before get_ref, which would
// otherwise throw the JSON library's own type error instead of ExportSettingsDecodeError.
template <typename E>
E member(const nlohmann::json& json, const char* key, std::optional<E> (*reader)(std::string_view)) {
    const auto it = json.find(key);
    if (it == json.end())
        throw ExportSettingsDecodeError(std::string("Exporteinstellungen: \u201E") + key + "\u201C fehlt.");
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
    // Without this test, find would come up empty on an array or number and the error would blame
    // a missing "codec".
    if (!json.is_object()) throw ExportSettingsDecodeError("Exporteinstellungen: kein JSON-Objekt.");
    ExportSettings s;
    s.codec = member(json, "codec", exportCodecFromRaw);
    s.resolution = member(json, "resolution", exportResolutionFromRaw);
    s.frameRate = member(json, "frameRate", frameRateFromRaw);
    s.alphaMode = member(json, "alphaMode", alphaModeFromRaw);
    return s;
}

} // namespace kelvaron
