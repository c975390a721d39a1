// A renderer that takes over the cache of the renderers before it (shaped texts, kept pictures,
// canvas memory) draws exactly the frames of a renderer with empty caches: through a chain of
// edits, one of every field the settings form edits (and the format), at several times, each
// drawn by the renderer before the edit and then by the one after it.
#include "model/validation.h"
#include "render/chart_factory.h"
#include "render/renderer_cache.h"
#include "support/documents.h"
#include "support/pixels.h"
#include "support/test_fonts.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvaron {
namespace {

// One step of an edit chain. Steps accumulate: each changes the document and format that the steps
// before it left behind, and none is undone before the next one runs.
struct Edit {
    // Used only in the failure message, to name the edit after which two frames differed.
    const char* field;
    // Changes the field of the document (or the format) to another value than it has.
    std::function<void(ChartConfig&, CanvasFormat&)> change;
};

// Goes to b from a, and to a from anything else, so a call changes the value as long as a and b
// differ. A value that starts as neither goes to a, then to b, and does not return to its start. T
// is deduced from all three arguments, which is why callers wrap literals in std::string or
// std::optional.
template <typename T> void toggle(T& value, const T& a, const T& b) {
    value = value == a ? b : a;
}

// A family no machine has, made from the bundled light face, so that a change of family shows.
const char* probeFamily() {
    // A static local, so the font is written and imported once per process, on the first call.
    // That call comes when the fontFamily edit is first applied, not when the table is built.
    static const bool imported = [] {
        const auto file = testing::scratchDirectory() / "probe" / "ProbeSans-Light.otf";
        // The file must exist before the import below, and the family name given here must equal
        // the string this function returns, or documents would ask for a family that was not
        // imported.
        testing::writeRenamedFont("SourceSansPro-Light.otf", file, "Probe Sans Test", "ProbeSansTest");
        Fonts::importFont(file);
        return true;
    }();
    (void)imported;
    return "Probe Sans Test";
}

// The table of edits in the order they are applied. The functions keep no state of their own: what
// an edit does next depends only on the document and format passed in, so the table can be built
// anew for every pass.
std::vector<Edit> edits() {
    using C = ChartConfig;
    using F = CanvasFormat;
    // Leaves the document alone when the row does not exist. The entry that uses this helper
    // captures it by copy, since the returned functions outlive this scope.
    auto value = [](C& c, std::size_t row, const char* a, const char* b) {
        if (c.segments.size() > row) toggle(c.segments[row].value, std::string(a), std::string(b));
    };
    return {
        {"segment value", [=](C& c, F&) { value(c, 1, "17", "23,5"); }},
        {"segment label",
         [](C& c, F&) { toggle(c.segments[0].label, std::string("Wind"), std::string("Sonne und Wind")); }},
        {"segment colour",
         [](C& c, F&) {
             // Switches between a set and an empty optional: a segment without an override gets
             // the colour in the first pass and loses it in the second, so both directions are
             // tried.
             toggle(c.segments[0].colorOverride, std::optional(RGBColor::fromHex("#D04A2F")),
                    std::optional<RGBColor>());
         }},
        {"segment second value",
         [](C& c, F&) { toggle(c.segments[0].value2, std::string("12"), std::string("31")); }},
        {"rows",
         [](C& c, F&) {
             // Four rows become three in the first pass and four again in the second. Rows are
             // removed only while there are more than three, so the edits that index segments[0]
             // without a check keep a row to work on.
             if (c.segments.size() > 3) {
                 c.segments.pop_back();
             } else {
                 c.segments.push_back(SegmentInput::make("9", "Neu"));
             }
         }},
        {"showHeadline", [](C& c, F&) { c.showHeadline = !c.showHeadline; }},
        {"headline",
         [](C& c, F&) { toggle(c.headline, std::string("Strommix 2026"), std::string("Anteile")); }},
        {"showLegend", [](C& c, F&) { c.showLegend = !c.showLegend; }},
        {"showSource", [](C& c, F&) { c.showSource = !c.showSource; }},
        {"source",
         [](C& c, F&) {
             toggle(c.source, std::string("Quelle: Beispieldaten"), std::string("Quelle: Amt"));
         }},
        {"buildMode", [](C& c, F&) { toggle(c.buildMode, BuildMode::fill, BuildMode::base); }},
        {"buildDuration", [](C& c, F&) { toggle(c.buildDuration, 2.7, 3.6); }},
        {"holdDuration", [](C& c, F&) { toggle(c.holdDuration, 2.3, 4.0); }},
        {"background",
         [](C& c, F&) {
             // A cycle of four modes, custom to white to transparent to black and back to custom.
             // Two passes take two steps of it: from black it reaches custom, then white, and does
             // not come back to black.
             c.background = c.background == BackgroundMode::custom        ? BackgroundMode::white
                            : c.background == BackgroundMode::white       ? BackgroundMode::transparent
                            : c.background == BackgroundMode::transparent ? BackgroundMode::black
                                                                          : BackgroundMode::custom;
         }},
        {"customBackground",
         [](C& c, F&) {
             toggle(c.customBackground, RGBColor::fromHex("#3A4A5E"), RGBColor::fromHex("#E8E2D0"));
         }},
        {"gapWidth", [](C& c, F&) { toggle(c.gapWidth, 6.0, 2.5); }},
        {"fontFamily",
         [](C& c, F&) { toggle(c.fontFamily, std::string("Source Sans Pro"), std::string(probeFamily())); }},
        {"headline face",
         [](C& c, F&) {
             toggle(c.fontStyles.headline, std::optional<std::string>(), std::optional<std::string>("Black"));
         }},
        {"numbers face",
         [](C& c, F&) {
             toggle(c.fontStyles.numbers, std::optional<std::string>(), std::optional<std::string>("Light"));
         }},
        {"outline.enabled", [](C& c, F&) { c.outline.enabled = !c.outline.enabled; }},
        {"outline.color",
         [](C& c, F&) {
             toggle(c.outline.color, RGBColor::fromHex("#FFFFFF"), RGBColor::fromHex("#203040"));
         }},
        {"outline.width", [](C& c, F&) { toggle(c.outline.width, 6.0, 9.0); }},
        {"shadow.enabled", [](C& c, F&) { c.shadow.enabled = !c.shadow.enabled; }},
        {"shadow.onPie", [](C& c, F&) { c.shadow.onPie = !c.shadow.onPie; }},
        {"shadow.onLegend", [](C& c, F&) { c.shadow.onLegend = !c.shadow.onLegend; }},
        {"shadow.color",
         [](C& c, F&) {
             toggle(c.shadow.color, RGBColor::fromHex("#000000"), RGBColor::fromHex("#802010"));
         }},
        {"shadow.opacity", [](C& c, F&) { toggle(c.shadow.opacity, 0.5, 0.8); }},
        {"shadow.blur", [](C& c, F&) { toggle(c.shadow.blur, 24.0, 7.0); }},
        {"shadow.distance", [](C& c, F&) { toggle(c.shadow.distance, 10.0, 18.0); }},
        {"shadow.angle", [](C& c, F&) { toggle(c.shadow.angle, 90.0, 35.0); }},
        {"unit", [](C& c, F&) { toggle(c.unit, std::string("%"), std::string("TWh")); }},
        {"showValues", [](C& c, F&) { c.showValues = !c.showValues; }},
        {"barBuild", [](C& c, F&) { toggle(c.barBuild, BarBuildMode::staggered, BarBuildMode::together); }},
        {"barGap", [](C& c, F&) { toggle(c.barGap, 0.35, 0.6); }},
        {"barCorner", [](C& c, F&) { toggle(c.barCorner, 6.0, 14.0); }},
        {"showBaseline", [](C& c, F&) { c.showBaseline = !c.showBaseline; }},
        {"barColorMode", [](C& c, F&) { toggle(c.barColorMode, BarColorMode::multi, BarColorMode::single); }},
        {"barColor",
         [](C& c, F&) {
             toggle(c.barColor, std::optional(RGBColor::fromHex("#2F8FD0")), std::optional<RGBColor>());
         }},
        {"doubleColumns", [](C& c, F&) { c.doubleColumns = !c.doubleColumns; }},
        {"showBackValues", [](C& c, F&) { c.showBackValues = !c.showBackValues; }},
        {"frontSeriesName",
         [](C& c, F&) { toggle(c.frontSeriesName, std::string("2025"), std::string("Vorjahr")); }},
        {"backSeriesName",
         [](C& c, F&) { toggle(c.backSeriesName, std::string("2026"), std::string("Plan")); }},
        {"ringWidth", [](C& c, F&) { toggle(c.ringWidth, 0.45, 0.3); }},
        {"donutCenter",
         [](C& c, F&) {
             // A cycle of three, first to custom to none and back to first; starting at first, the
             // two passes try custom and then none.
             c.donutCenter = c.donutCenter == DonutCenter::first    ? DonutCenter::custom
                             : c.donutCenter == DonutCenter::custom ? DonutCenter::none
                                                                    : DonutCenter::first;
         }},
        {"centerText", [](C& c, F&) { toggle(c.centerText, std::string("2026"), std::string("Mix")); }},
        {"lineColor",
         [](C& c, F&) {
             toggle(c.lineColor, std::optional(RGBColor::fromHex("#E0A020")), std::optional<RGBColor>());
         }},
        {"lineWidth", [](C& c, F&) { toggle(c.lineWidth, 8.0, 5.5); }},
        {"showPoints", [](C& c, F&) { c.showPoints = !c.showPoints; }},
        {"smoothLine", [](C& c, F&) { c.smoothLine = !c.smoothLine; }},
        {"areaOpacity", [](C& c, F&) { toggle(c.areaOpacity, 0.5, 0.8); }},
        {"palette",
         [](C& c, F&) {
             // Set and cleared in place: GCC's sanitizer builds warn of an empty optional temporary.
             if (c.palette)
                 c.palette.reset();
             else
                 c.palette = std::vector{RGBColor::fromHex("#1B9E77"), RGBColor::fromHex("#D95F02"),
                                         RGBColor::fromHex("#7570B3")};
         }},
        {"format", [](C&, F& f) { toggle(f, CanvasFormat::landscape, CanvasFormat::portrait); }},
        // Last: the rest of the chain (its second pass) goes on with the next chart kind.
        {"kind",
         [](C& c, F&) {
             // Indexed by the integer value of the current kind, so the order of the entries
             // depends on the enumerator values of ChartKind. A value above 5 would read past the
             // end; a new kind needs its own entry.
             const ChartKind next[] = {ChartKind::donut, ChartKind::bar,  ChartKind::column,
                                       ChartKind::line,  ChartKind::area, ChartKind::pie};
             c.kind = next[int(c.kind)];
         }},
    };
}

// Documents whose groups are kept and shared the most, with a centre text for the donut.
ChartConfig documentOf(ChartKind kind) {
    ChartConfig c = ChartConfig::defaults(kind);
    testing::outlineEverything(c, true);
    // The first of the two values the centerText edit switches between, so that edit gives "Mix"
    // in the first pass and "2026" again in the second.
    c.centerText = "2026";
    return c;
}

// Returns null when the document does not validate into parsed data, so callers must check unless
// the same document has just given a renderer. A null cache asks for a renderer that shares
// nothing with the others.
std::unique_ptr<FrameRenderer> rendererFor(const ChartConfig& config, CanvasFormat format,
                                           std::shared_ptr<RendererCache> cache) {
    const Validation v = config.validate();
    if (!v.parsed) return nullptr;
    return ChartFactory::renderer(config, *v.parsed, format, std::move(cache));
}

TEST(RendererCache, RenderersAfterEditsDrawTheFramesOfFreshOnes) {
    testing::useTestFonts();
    // Coming in, counting up, the source fading in, everything settled.
    const double times[] = {0.9, 1.6, 2.5, 4.0};
    // Each starting kind gets its own document, format, cache and first renderer, so no chain
    // inherits anything from the one before.
    for (ChartKind kind :
         {ChartKind::pie, ChartKind::donut, ChartKind::column, ChartKind::line, ChartKind::area}) {
        ChartConfig config = documentOf(kind);
        CanvasFormat format = CanvasFormat::landscape;
        // One cache for the whole chain. This pointer keeps it alive while the renderers that
        // share it are replaced.
        auto cache = std::make_shared<RendererCache>();
        // May be null if the starting document does not validate, hence the check before it draws.
        std::unique_ptr<FrameRenderer> previous = rendererFor(config, format, cache);
        // Twice through the table: every field changes and changes back.
        for (int pass = 0; pass < 2; ++pass) {
            for (const Edit& edit : edits()) {
                edit.change(config, format);
                // Built before the previous renderer draws below, so both are alive on the same
                // cache and the old one still fills it with content of the document before the
                // edit.
                auto inherited = rendererFor(config, format, cache);
                // An edit that leaves the document invalid stays applied, and later edits build on
                // it; the last valid renderer remains the previous one. A failure after such a gap
                // names only the latest edit, though an earlier skipped one also lies between the
                // two renderers.
                if (!inherited) continue;
                // As in the preview: the edit comes while the frame of a time is shown, and the new
                // renderer's first frame is of that time.
                for (double t : times) {
                    // Bitmap a is drawn twice, first by the previous renderer and then by the
                    // inheriting one, while b is drawn once. Equality therefore also requires that
                    // the second drawing leaves no pixels of the first, even on a transparent
                    // background.
                    Bitmap a(400, 400), b(400, 400);
                    if (previous) previous->render(a, 400, 400, t, true);
                    inherited->render(a, 400, 400, t, true);
                    // Made anew for every time, so the reference frame cannot depend on frames
                    // drawn earlier. It needs no null check, because the same document and format
                    // have just given a renderer.
                    rendererFor(config, format, nullptr)->render(b, 400, 400, t, true);
                    // No tolerance: reused content must give the same pixels as newly drawn
                    // content. The assertion ends the whole test at the first difference, as later
                    // steps would go on with the same cache.
                    ASSERT_EQ(testing::largestDifference(a, b), 0)
                        << words(kind).title << ", pass " << pass << ", after " << edit.field << ", at " << t;
                }
                // Only after all four times does the new renderer become the predecessor for the
                // next edit. The old one is released here, but what it put into the shared cache
                // stays.
                previous = std::move(inherited);
            }
        }
    }
}

} // namespace
} // namespace kelvaron
