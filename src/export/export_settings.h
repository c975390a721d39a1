// Export settings: codec, frame size class, exact frame rate and alpha mode of a video export, with
// the frame-size and frame-count rules and the strict JSON form stored in the user defaults.
#pragma once

#include "model/chart_config.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvaron {

enum class ExportCodec { prores422HQ, prores4444, h264, hevc };
enum class ExportResolution { hd720, hd1080, qhd1440, uhd2160 };
enum class FrameRate { fps23976, fps24, fps25, fps2997, fps30, fps50, fps5994, fps60 };
enum class AlphaMode { straight, premultiplied };

inline constexpr std::array<ExportCodec, 4> allExportCodecs{ExportCodec::prores422HQ, ExportCodec::prores4444,
                                                            ExportCodec::h264, ExportCodec::hevc};
inline constexpr std::array<ExportResolution, 4> allExportResolutions{
    ExportResolution::hd720, ExportResolution::hd1080, ExportResolution::qhd1440, ExportResolution::uhd2160};
inline constexpr std::array<FrameRate, 8> allFrameRates{
    FrameRate::fps23976, FrameRate::fps24, FrameRate::fps25,   FrameRate::fps2997,
    FrameRate::fps30,    FrameRate::fps50, FrameRate::fps5994, FrameRate::fps60};
inline constexpr std::array<AlphaMode, 2> allAlphaModes{AlphaMode::straight, AlphaMode::premultiplied};

// Raw values are the case names, case-sensitive. The readers accept exactly one raw value and
// nothing else (no blanks, no other case).
std::string_view rawValue(ExportCodec v);
std::string_view rawValue(ExportResolution v);
std::string_view rawValue(FrameRate v);
std::string_view rawValue(AlphaMode v);
std::optional<ExportCodec> exportCodecFromRaw(std::string_view text);
std::optional<ExportResolution> exportResolutionFromRaw(std::string_view text);
std::optional<FrameRate> frameRateFromRaw(std::string_view text);
std::optional<AlphaMode> alphaModeFromRaw(std::string_view text);

// ProRes goes into a QuickTime movie, H.264 and HEVC into an MPEG-4 file.
bool isProRes(ExportCodec codec);

struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};

// A frame rate as an exact ratio: the numerator is the time scale of the written video (ticks per
// second), the denominator the length of one frame in those ticks.
struct RateRatio {
    std::int32_t numerator = 0;
    std::int64_t denominator = 1;
    bool operator==(const RateRatio&) const = default;
    // numerator ÷ denominator in double precision; nothing stores a rounded rate.
    double value() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
};

// One table per export choice: a row holds everything the settings, the export, the suggested file
// name and the export sheet know of one value, so that a value is changed or added in one place.
struct CodecChoice {
    ExportCodec value;
    std::string_view raw;
    std::string_view title;      // the picker's option text
    std::string_view caption;    // what the codec is good for, under the picker
    std::string_view fileWord;   // in the suggested file name
    std::string_view extension;  // of the file, without the dot
    std::string_view nameFilter; // the save dialog's file type
    const char* muxer;           // FFmpeg's container format
    bool alpha;                  // can carry an alpha channel
    const char* encoder;         // FFmpeg's encoder, chosen by measurement (see the export benchmark)
    const char* preset;          // the x264 or x265 preset; none for ProRes
    double bitsPerPixel;         // the average bit rate per pixel and frame; 0 where there is none
};
struct ResolutionChoice {
    ExportResolution value;
    std::string_view raw;
    int longSide;
    int shortSide;
    std::string_view label;    // the picker title's name of the size, "Full HD"
    std::string_view fileWord; // in the suggested file name, "1080p"
};
struct FrameRateChoice {
    FrameRate value;
    std::string_view raw;
    RateRatio ratio;
    std::string_view title;    // the picker's option text, "29,97"
    std::string_view fileWord; // in the suggested file name, "2997"
};
struct AlphaModeChoice {
    AlphaMode value;
    std::string_view raw;
    std::string_view title; // the picker's option text
};
const CodecChoice& choice(ExportCodec codec);
const ResolutionChoice& choice(ExportResolution resolution);
const FrameRateChoice& choice(FrameRate rate);
const AlphaModeChoice& choice(AlphaMode mode);

// Landscape: long side × short side; portrait: swapped.
FrameSize frameSize(ExportResolution resolution, CanvasFormat format);
// The picker title, e.g. "1920 × 1080 (Full HD)" (blanks around U+00D7, no digit grouping).
std::string title(ExportResolution resolution, CanvasFormat format);

RateRatio ratio(FrameRate rate);

struct ExportSettings {
    ExportCodec codec = ExportCodec::prores422HQ;
    ExportResolution resolution = ExportResolution::hd1080;
    FrameRate frameRate = FrameRate::fps25;
    AlphaMode alphaMode = AlphaMode::straight;

    bool operator==(const ExportSettings&) const = default;

    // Frames of an animation of `duration` seconds: duration × rate rounded half away from zero,
    // at least 1 (zero, negative and NaN durations give 1). Throws std::out_of_range for an
    // infinite duration or one whose count does not fit a signed 64-bit integer.
    std::int64_t frameCount(double duration) const;

    // {"alphaMode", "codec", "frameRate", "resolution"}, each the raw value as a JSON string.
    nlohmann::json toJSON() const;
    // Strict as a whole: all four members must be present, strings and raw values of their
    // enumeration; other members are ignored. Throws ExportSettingsDecodeError otherwise.
    static ExportSettings fromJSON(const nlohmann::json& json);
};

// A stored export-settings value that could not be read; what() says which member in German.
class ExportSettingsDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace kelvaron
