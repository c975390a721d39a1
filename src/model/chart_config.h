// The chart document ChartConfig with the small value types inside it. Everything here is a plain
// value: copied freely, compared field by field, no threads, files or settings.
#pragma once

#include "model/rgb_color.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvaron {

class Font; // render/font.h

enum class ChartKind { pie, donut, bar, column, line, area };
enum class CanvasFormat { landscape, portrait };
enum class BuildMode { fill, base };
enum class BackgroundMode { black, white, custom, transparent };
enum class BarBuildMode { staggered, together };
enum class BarColorMode { multi, single };
enum class DonutCenter { none, first, custom };
enum class TextRole { headline, numbers, labels, source };

// Raw values (the case names) and the reverse lookup, for every enumeration above.
std::string_view rawValue(ChartKind v);
std::string_view rawValue(CanvasFormat v);
std::string_view rawValue(BuildMode v);
std::string_view rawValue(BackgroundMode v);
std::string_view rawValue(BarBuildMode v);
std::string_view rawValue(BarColorMode v);
std::string_view rawValue(DonutCenter v);
std::string_view rawValue(TextRole v);
template <typename E> std::optional<E> fromRawValue(std::string_view text);

// allCases in their listed order.
inline constexpr std::array<ChartKind, 6> allChartKinds{ChartKind::pie,    ChartKind::donut, ChartKind::bar,
                                                        ChartKind::column, ChartKind::line,  ChartKind::area};
inline constexpr std::array<CanvasFormat, 2> allCanvasFormats{CanvasFormat::landscape,
                                                              CanvasFormat::portrait};

bool isCircular(ChartKind k);
bool isBars(ChartKind k);
bool isLine(ChartKind k);

// German words of a chart kind.
struct ChartKindWords {
    std::string_view title;        // "Tortendiagramm"
    std::string_view itemSingular; // "Segment"
    std::string_view itemPlural;   // "Segmente"
    std::string_view section;      // "Torte"
    std::string_view fileWord;     // "Torte"
};
const ChartKindWords& words(ChartKind k);

// Width-to-height ratio of the design canvas: 1600 / 900 or 900 / 1600.
double aspect(CanvasFormat f);

struct SegmentInput {
    std::string id; // UUID, 36 characters, upper-case hexadecimal
    std::string value;
    std::string label;
    std::optional<RGBColor> colorOverride;
    std::string value2;

    bool operator==(const SegmentInput&) const = default;
    // A row with a fresh UUID and no own colour.
    static SegmentInput make(std::string value, std::string label);
};

// The text roles in the order the document's faces are listed and cleaned.
inline constexpr TextRole kTextRoles[] = {TextRole::headline, TextRole::numbers, TextRole::labels,
                                          TextRole::source};

struct FontStyles {
    std::optional<std::string> headline;
    std::optional<std::string> numbers;
    std::optional<std::string> labels;
    std::optional<std::string> source;

    bool operator==(const FontStyles&) const = default;
    std::optional<std::string>& operator[](TextRole role);
    const std::optional<std::string>& operator[](TextRole role) const;
};

struct OutlineSettings {
    bool enabled = false;
    RGBColor color;
    double width = 6.0;
    bool operator==(const OutlineSettings&) const = default;
};

struct ShadowSettings {
    bool enabled = false;
    bool onPie = true;
    bool onLegend = true;
    RGBColor color{0, 0, 0};
    double opacity = 0.5;
    double blur = 24;
    double distance = 10;
    double angle = 90;
    bool operator==(const ShadowSettings&) const = default;
};

struct Validation;

struct ChartConfig {
    ChartKind kind = ChartKind::pie;
    std::vector<SegmentInput> segments; // ChartConfig() fills the three default rows
    bool showHeadline = false;
    std::string headline;
    bool showLegend = true;
    bool showSource = false;
    std::string source;
    BuildMode buildMode = BuildMode::fill;
    double buildDuration = 2.7;
    double holdDuration = 2.3;
    BackgroundMode background = BackgroundMode::black;
    RGBColor customBackground; // ChartConfig() sets the standard scheme's colour
    double gapWidth = 6.0;
    std::string fontFamily = "Source Sans Pro";
    FontStyles fontStyles;
    OutlineSettings outline; // ChartConfig() sets the standard scheme's outline colour
    ShadowSettings shadow;
    std::string unit = "%";
    bool showValues = true;
    BarBuildMode barBuild = BarBuildMode::staggered;
    double barGap = 0.35;
    double barCorner = 6.0;
    bool showBaseline = true;
    BarColorMode barColorMode = BarColorMode::multi;
    std::optional<RGBColor> barColor;
    bool doubleColumns = false;
    bool showBackValues = false;
    std::string frontSeriesName;
    std::string backSeriesName;
    double ringWidth = 0.45;
    DonutCenter donutCenter = DonutCenter::first;
    std::string centerText;
    std::optional<RGBColor> lineColor;
    double lineWidth = 8.0;
    bool showPoints = true;
    bool smoothLine = false;
    double areaOpacity = 0.5;
    std::optional<std::vector<RGBColor>> palette;
    std::optional<std::string> paletteScheme;

    // The default document (three new row ids on every call).
    ChartConfig();
    bool operator==(const ChartConfig&) const = default;

    static ChartConfig defaults(ChartKind kind);

    // The value text with the document's unit ("%" for pie and donut), joined by U+202F.
    std::string valueText(std::string_view text) const;
    bool isSingleColorBars() const;
    bool hasCustomColors() const;
    bool isLightBackground() const;
    // The whole animation in seconds: build plus hold.
    double totalDuration() const { return buildDuration + holdDuration; }

    Validation validate() const;

    RGBColor baseColor(int at, int count) const;
    RGBColor seriesColor() const;

    // The font of a text role at a size, from the document's family and face names. Never fails.
    Font font(TextRole role, double size) const;
    // Drops face names that the document's family lacks on this machine.
    void sanitizeFontStyles();
};

} // namespace kelvaron
