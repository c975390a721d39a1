// Bar and column frames, checked by sampling pixels where the layout and the timeline decide the
// colour, and by comparing value texts with the same text drawn on its own at its expected place.
#include "render/bar_renderer.h"
#include "render/chart_factory.h"
#include "render/text_shaper.h"
#include "support/test_fonts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace kelvaron {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// 1600 × 900 pixels: one pixel per design unit in landscape.
constexpr int W = 1600, H = 900;

// Rows are pairs of typed value text and label, in that order. An empty list keeps the default
// segments of the kind, and tests below count on at least four of those: they index items 0 to 3
// and write a second value into segments 0 to 3.
ChartConfig document(ChartKind kind, const Rows& rows = {}) {
    ChartConfig c = ChartConfig::defaults(kind);
    if (!rows.empty()) {
        c.segments.clear();
        for (const auto& [v, l] : rows) c.segments.push_back(SegmentInput::make(v, l));
    }
    return c;
}

// The layout is made from the same config and format as the renderer, so positions read from
// layout() belong to the frame being sampled. A config changed after this call needs a new
// renderer.
std::unique_ptr<BarRenderer> rendererFor(const ChartConfig& c,
                                         CanvasFormat format = CanvasFormat::landscape) {
    auto v = c.validate();
    // A failed validation is recorded without stopping, because gtest's fatal assertions can't be
    // used in a function that returns a value. The empty list below lets the helper still return a
    // renderer.
    EXPECT_TRUE(v.parsed.has_value());
    auto parsed = v.parsed.value_or(std::vector<ParsedSegment>{});
    return std::make_unique<BarRenderer>(c, format, BarLayoutEngine::make(c, parsed, format));
}

// Time is in seconds. At the default size layout coordinates can be used directly as pixel
// coordinates; a test that asks for a smaller bitmap has to scale them itself.
Bitmap frameAt(BarRenderer& r, double time, bool preview = false, int w = W, int h = H) {
    Bitmap bmp(w, h);
    r.render(bmp, w, h, time, preview);
    return bmp;
}

// Straight (unpremultiplied) colour of a pixel, 0 … 1, and its alpha.
struct Sample {
    double r, g, b, a;
};

// Pixels hold alpha in the top byte, then red, green and blue already multiplied by alpha, so
// dividing by alpha restores the plain colour. 0x80800000 gives a = 128/255 = 0.502 and r =
// 0.502/0.502 = 1. The point is floored to the pixel that contains it and isn't clamped to the
// bitmap.
Sample sampleAt(const Bitmap& bmp, double x, double y) {
    const std::uint32_t v = bmp.pixel(int(std::floor(x)), int(std::floor(y)));
    const double a = (v >> 24) / 255.0;
    // With zero alpha the division below would have no meaning, so the colour is reported as zero.
    if (a == 0) return {0, 0, 0, 0};
    return {((v >> 16) & 255) / 255.0 / a, ((v >> 8) & 255) / 255.0 / a, (v & 255) / 255.0 / a, a};
}

::testing::AssertionResult colourIs(const Bitmap& bmp, double x, double y, RGBColor c, double alpha = 1,
                                    double tol = 0.02) {
    const Sample s = sampleAt(bmp, x, y);
    // Dividing an 8-bit level by a small alpha magnifies its rounding, so the colour tolerance
    // grows as alpha falls: 0.02 + 0.01 = 0.03 at alpha 1, but 0.02 + 0.01/0.45 = 0.042 at alpha
    // 0.45. With an expected alpha of 0 the colour is ignored.
    const bool ok =
        std::abs(s.a - alpha) <= tol && (alpha == 0 || (std::abs(s.r - c.r) <= tol + 0.01 / alpha &&
                                                        std::abs(s.g - c.g) <= tol + 0.01 / alpha &&
                                                        std::abs(s.b - c.b) <= tol + 0.01 / alpha));
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at (" << x << ", " << y << ") rgba (" << s.r << ", " << s.g << ", " << s.b << ", " << s.a
           << "), expected (" << c.r << ", " << c.g << ", " << c.b << ", " << alpha << ")";
}

// Expected wherever only the background shows. Tests that compare with it rely on the default
// background being opaque black.
RGBColor black{0, 0, 0};

class BarRendererTest : public ::testing::Test {
protected:
    // Runs before each test, so the texts shaped here for reference and those shaped by the
    // renderer use the same fonts.
    void SetUp() override { testing::useTestFonts(); }

    // The text drawn alone at (x, baseline) over black, compared with the frame around the text's
    // bounds (one pixel per design unit): every pixel within 6 levels, and the text really inked.
    static ::testing::AssertionResult textAt(const Bitmap& frame, const ChartConfig& c, std::string_view text,
                                             TextRole role, double size, double x, double baseline,
                                             Color color) {
        const TextShape s = TextShaper::shape(text, c.font(role, size));
        // The reference has the frame's size, so the same pixel index means the same place in
        // both. The inner scope ends the canvas before the reference pixels are read.
        Bitmap ref(frame.width(), frame.height());
        {
            Canvas rc(ref);
            // Opaque black makes the reference match a frame on a black background, also for a
            // half-transparent text colour, which blends with black in both. Over another
            // background this comparison would fail.
            rc.setFillColor({0, 0, 0, 1});
            rc.fillRect({0, 0, double(frame.width()), double(frame.height())});
            rc.setFillColor(color);
            rc.fillPath(s.path, Affine::translation(x, baseline));
        }
        // A negative inset widens the bounds by 3 pixels on each side, so soft glyph edges and
        // stray marks right beside the text are compared too.
        const Rect b = s.bounds.offsetBy(x, baseline).insetBy(-3, -3);
        int differing = 0, inked = 0;
        // The range is clipped to the frame. A text wholly outside it leaves nothing to loop over,
        // and the ink count of 0 then makes the check fail.
        for (int py = std::max(0, int(b.minY())); py < std::min(frame.height(), int(b.maxY()) + 1); ++py) {
            for (int px = std::max(0, int(b.minX())); px < std::min(frame.width(), int(b.maxX()) + 1); ++px) {
                const std::uint32_t u = frame.pixel(px, py), v = ref.pixel(px, py);
                // The four bytes are compared one by one, and the break counts a pixel once
                // however many of its channels differ.
                for (int shift = 0; shift < 32; shift += 8) {
                    if (std::abs(int((u >> shift) & 255) - int((v >> shift) & 255)) > 6) {
                        ++differing;
                        break;
                    }
                }
                // Ink is counted in the reference, not in the frame. The mask drops the alpha
                // byte, which is set on the black ground as well.
                if ((v & 0xFFFFFF) != 0) ++inked;
            }
        }
        // Without the ink condition an empty or invisible text would pass by matching plain
        // background.
        if (differing == 0 && inked > 20) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << baseline
                                             << "): " << differing << " pixels differ, " << inked << " inked";
    }
};

TEST_F(BarRendererTest, NothingButTheBackgroundAtTimeZero) {
    ChartConfig c = document(ChartKind::column);
    // Many optional parts are switched on together, so that one showing too early at time 0
    // changes at least one pixel.
    c.doubleColumns = true;
    c.showBackValues = true;
    for (auto& s : c.segments) s.value2 = "30";
    c.frontSeriesName = "2026";
    c.showHeadline = true;
    c.headline = "Überschrift";
    c.showSource = true;
    c.source = "Quelle";
    c.outline.enabled = true;
    c.shadow.enabled = true;
    for (BackgroundMode mode : {BackgroundMode::black, BackgroundMode::transparent}) {
        c.background = mode;
        auto r = rendererFor(c);
        const Bitmap bmp = frameAt(*r, 0, false, 400, 225);
        const std::uint32_t expected = mode == BackgroundMode::black ? 0xFF000000u : 0u;
        // Pixels are compared exactly, with no tolerance. Counting the mismatches yields one
        // message instead of up to 400 × 225 = 90,000.
        int other = 0;
        for (int y = 0; y < bmp.height(); ++y)
            for (int x = 0; x < bmp.width(); ++x) other += bmp.pixel(x, y) != expected;
        EXPECT_EQ(other, 0) << int(mode);
    }
}

TEST_F(BarRendererTest, BarsGrowTogetherOrOneAfterAnother) {
    ChartConfig c = document(ChartKind::bar);
    // Samples are taken close to the bars' base, where the baseline would mix into the colour.
    c.showBaseline = false;
    c.barBuild = BarBuildMode::together;
    auto together = rendererFor(c);
    const BarChartLayout& l = together->layout();

    // 1.3 s: phase 0.5 of the 300 … 2300 ms growth, and easeInOutCubic(0.5) = 0.5.
    const Bitmap half = frameAt(*together, 1.3);
    for (const BarItem& item : l.items) {
        // The two samples lie 8 units before and after the moving end, so the bar must stop within
        // a window of 16 units around half its width.
        EXPECT_TRUE(colourIs(half, item.rect.minX() + 0.5 * item.rect.width - 8, item.center, item.color));
        EXPECT_TRUE(colourIs(half, item.rect.minX() + 0.5 * item.rect.width + 8, item.center, black));
    }
    // At the end every bar is complete, and the room between bar end and value text is empty.
    const Bitmap end = frameAt(*together, 5.0);
    for (const BarItem& item : l.items) {
        EXPECT_TRUE(colourIs(end, item.rect.maxX() - 2, item.center, item.color));
        EXPECT_TRUE(colourIs(end, item.rect.maxX() + 8, item.center, black));
    }

    // Staggered, four items: starts 250 ms apart, each growing for 2000 − 3 × 250 ms with easeOutCubic.
    c.barBuild = BarBuildMode::staggered;
    // The loops below still use the layout of the first renderer, so they also depend on the build
    // mode leaving bar positions and colours unchanged.
    auto staggered = rendererFor(c);
    const Bitmap early = frameAt(*staggered, 0.8);
    for (std::size_t i = 0; i < 4; ++i) {
        const BarItem& item = l.items[i];
        // At 800 ms the items have p = 0.4, 0.2, 0 and, after clamping, 0 again, so grow is 1 −
        // 0.6³ = 0.784, then 0.488, 0 and 0. Both branches below are thus taken: two bars are
        // growing and two haven't started.
        const double p = std::clamp((800 - (300 + 250.0 * double(i))) / 1250, 0.0, 1.0);
        const double grow = 1 - std::pow(1 - p, 3);
        if (grow > 0) {
            EXPECT_TRUE(
                colourIs(early, item.rect.minX() + grow * item.rect.width - 8, item.center, item.color))
                << i;
            EXPECT_TRUE(colourIs(early, item.rect.minX() + grow * item.rect.width + 8, item.center, black))
                << i;
        } else {
            EXPECT_TRUE(colourIs(early, item.rect.minX() + 2, item.center, black)) << i;
        }
    }
    // The last of the four starts at 300 + 3 × 250 = 1050 ms and needs 1250 ms, so 2300 ms is the
    // first moment at which the whole row is complete.
    const Bitmap done = frameAt(*staggered, 2.3);
    for (const BarItem& item : l.items)
        EXPECT_TRUE(colourIs(done, item.rect.maxX() - 2, item.center, item.color));

    // Columns grow upwards from the baseline.
    ChartConfig col = document(ChartKind::column);
    col.showBaseline = false;
    col.barBuild = BarBuildMode::together;
    auto columns = rendererFor(col);
    const Bitmap colHalf = frameAt(*columns, 1.3);
    // Y runs downwards, so the height grown so far is measured up from maxY. The samples at 45 %
    // and 55 % of the height enclose the expected edge at 50 %.
    for (const BarItem& item : columns->layout().items) {
        EXPECT_TRUE(
            colourIs(colHalf, item.rect.midX(), item.rect.maxY() - 0.45 * item.rect.height, item.color));
        EXPECT_TRUE(colourIs(colHalf, item.rect.midX(), item.rect.maxY() - 0.55 * item.rect.height, black));
    }
}

TEST_F(BarRendererTest, OnlyTheFarEndIsRounded) {
    struct Case {
        double radius;
        bool farCornerFilled; // the pixel 1 unit inside the far corners
    };
    for (ChartKind kind : {ChartKind::bar, ChartKind::column}) {
        // The radii cover no rounding, one far below a pixel, an ordinary one, and one much larger
        // than the bar can hold. At radius 6 the sampled corner point is 5 units from the arc's
        // centre on both axes, a distance of 7.07, and so lies outside the arc.
        for (const Case& k : {Case{0, true}, Case{0.01, true}, Case{6, false}, Case{1000, false}}) {
            ChartConfig c = document(kind);
            c.showBaseline = false;
            c.barCorner = k.radius;
            auto r = rendererFor(c);
            const Bitmap bmp = frameAt(*r, 5.0);
            const BarItem& item = r->layout().items[0];
            const Rect& q = item.rect;
            const RGBColor col = item.color;
            const std::string what = std::string(rawValue(kind)) + " radius " + std::to_string(k.radius);
            // Far corners: right end of a bar, top of a column.
            const Point far1 = kind == ChartKind::bar ? Point{q.maxX() - 1.0, q.minY() + 1.0}
                                                      : Point{q.minX() + 1.0, q.minY() + 1.0};
            const Point far2 = kind == ChartKind::bar ? Point{q.maxX() - 1.0, q.maxY() - 1.0}
                                                      : Point{q.maxX() - 1.0, q.minY() + 1.0};
            const Point base1 = kind == ChartKind::bar ? Point{q.minX() + 1.0, q.minY() + 1.0}
                                                       : Point{q.minX() + 1.0, q.maxY() - 1.0};
            const Point base2 = kind == ChartKind::bar ? Point{q.minX() + 1.0, q.maxY() - 1.0}
                                                       : Point{q.maxX() - 1.0, q.maxY() - 1.0};
            // An emptied corner is checked against a quarter of the bar's summed channels and not
            // against pure black, because smoothing of the curved edge may leave a little colour
            // in the pixel.
            for (Point p : {far1, far2}) {
                if (k.farCornerFilled)
                    EXPECT_TRUE(colourIs(bmp, p.x, p.y, col)) << what;
                else
                    EXPECT_LT(sampleAt(bmp, p.x, p.y).r + sampleAt(bmp, p.x, p.y).g +
                                  sampleAt(bmp, p.x, p.y).b,
                              0.25 * (col.r + col.g + col.b))
                        << what;
            }
            for (Point p : {base1, base2})
                EXPECT_TRUE(colourIs(bmp, p.x, p.y, col)) << what << " base stays square";
            // The middle of the far end is always reached.
            const Point tip =
                kind == ChartKind::bar ? Point{q.maxX() - 1.5, q.midY()} : Point{q.midX(), q.minY() + 1.5};
            // This catches a large radius that would shorten the bar: even at 1000 the tip must
            // still reach the full length.
            EXPECT_TRUE(colourIs(bmp, tip.x, tip.y, col)) << what;
        }
    }

    // A column lower than its radius is rounded with its own height.
    ChartConfig c = document(ChartKind::column, {{"42", "A"}, {"1", "B"}});
    c.showBaseline = false;
    c.barCorner = 40;
    auto r = rendererFor(c);
    const Bitmap bmp = frameAt(*r, 5.0);
    const BarItem& low = r->layout().items[1];
    // If the layout made this column 40 units high or more, the checks below would no longer cover
    // the case, so the test stops here.
    ASSERT_LT(low.rect.height, 40);
    // The first check shows that the column keeps its full height in the middle, the second that
    // its corner is still cut away.
    EXPECT_TRUE(colourIs(bmp, low.rect.midX(), low.rect.minY() + 1.5, low.color));
    EXPECT_TRUE(colourIs(bmp, low.rect.minX() + 2.5, low.rect.minY() + 2.5, black));
}

TEST_F(BarRendererTest, ZeroValuesDrawTheirTextsButNoBar) {
    ChartConfig c = document(ChartKind::bar, {{"0", "Null"}, {"10", "Zehn"}});
    c.showBaseline = false;
    auto r = rendererFor(c);
    const Bitmap bmp = frameAt(*r, 5.0);
    const BarChartLayout& l = r->layout();
    const BarItem& zero = l.items[0];
    EXPECT_TRUE(colourIs(bmp, zero.rect.minX() + 2, zero.center, black));
    const Color text = l.textColor.cgColor();
    // With zero width the value starts just 20 units right of the bar's base. The text expects the
    // default unit, joined to the number by a narrow no-break space. The value's place is
    // calculated here, whereas the label's is read from the layout, so the label check covers
    // drawing and not placement.
    EXPECT_TRUE(textAt(bmp, c, "0\u202F%", TextRole::numbers, l.valueSize, zero.rect.minX() + 20,
                       zero.center + 0.34 * l.valueSize, text));
    EXPECT_TRUE(textAt(bmp, c, "Null", TextRole::labels, l.labelSize, zero.labelLines[0].x,
                       zero.labelLines[0].baseline, text));
}

TEST_F(BarRendererTest, ValuesCountUpWithTheirDecimalsAndUnit) {
    ChartConfig c = document(ChartKind::bar, {{"24,70", "Erdgas"}, {"17,4", "Kohle"}, {"6", "Wind"}});
    c.barBuild = BarBuildMode::together;
    c.unit = "Mio. €";
    auto r = rendererFor(c);
    const BarChartLayout& l = r->layout();
    const Color text = l.textColor.cgColor();
    // The value travels with the growing end and stays 20 units ahead of it, so its x depends on
    // the growth: at 0.5 it stands at minX + half the width + 20.
    auto valueX = [&](const BarItem& item, double grow) {
        return item.rect.minX() + grow * item.rect.width + 20;
    };
    auto valueBaseline = [&](const BarItem& item) { return item.center + 0.34 * l.valueSize; };

    // Half grown at 1.3 s: half of each value with the typed decimals, then the unit.
    const Bitmap half = frameAt(*r, 1.3);
    // The number of decimals follows the typed text, not the halved number: 24,70 counts with two
    // and shows 12,35, 17,4 with one and shows 8,7, and 6 with none and shows 3.
    const char* halves[] = {"12,35\u202FMio. €", "8,7\u202FMio. €", "3\u202FMio. €"};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(textAt(half, c, halves[i], TextRole::numbers, l.valueSize, valueX(l.items[i], 0.5),
                           valueBaseline(l.items[i]), text));
    // A counter-check at the same place with the wrong text. If it matched, the tolerance in
    // textAt would be too loose for the other checks to mean anything.
    EXPECT_FALSE(textAt(half, c, "24,70\u202FMio. €", TextRole::numbers, l.valueSize, valueX(l.items[0], 0.5),
                        valueBaseline(l.items[0]), text))
        << "the comparison tells texts apart";

    // Full grown: exactly the typed text.
    const Bitmap end = frameAt(*r, 2.3);
    for (const BarItem& item : l.items)
        EXPECT_TRUE(textAt(end, c, item.finalText, TextRole::numbers, l.valueSize, valueX(item, 1),
                           valueBaseline(item), text));

    // Without a unit the number stands alone; with the outline the text keeps its width away.
    c.unit = "";
    c.outline.enabled = true;
    // A black outline leaves no visible mark on the black background, so the reference, drawn
    // without an outline, still fits. Only the shift by the outline's width of 6 remains to be
    // seen.
    c.outline.color = {0, 0, 0};
    c.outline.width = 6;
    auto plain = rendererFor(c);
    const Bitmap outlined = frameAt(*plain, 1.3);
    const BarItem& first = plain->layout().items[0];
    EXPECT_TRUE(textAt(outlined, c, "12,35", TextRole::numbers, plain->layout().valueSize,
                       first.rect.minX() + 0.5 * first.rect.width + 20 + 6,
                       first.center + 0.34 * plain->layout().valueSize, text));
}

// Shared setup for the tests with two series. The four back values match the four default
// segments, and both series are named because the legend shows the names.
ChartConfig doubleColumns() {
    ChartConfig c = document(ChartKind::column);
    c.doubleColumns = true;
    c.showBackValues = true;
    const char* backs[] = {"38", "40", "19", "12"};
    for (std::size_t i = 0; i < 4; ++i) c.segments[i].value2 = backs[i];
    c.frontSeriesName = "2026";
    c.backSeriesName = "2025";
    c.showBaseline = false;
    return c;
}

TEST_F(BarRendererTest, BackColumnsAndTheirValues) {
    ChartConfig c = doubleColumns();
    auto r = rendererFor(c);
    const BarChartLayout& l = r->layout();
    const Bitmap bmp = frameAt(*r, 5.0);
    const Color text = l.textColor.cgColor();
    for (const BarItem& item : l.items) {
        // The dereference relies on every segment having been given a second value in
        // doubleColumns().
        const BackBar& back = *item.back;
        // The visible left part of the back column in its colour mixed toward black, the front opaque.
        EXPECT_TRUE(
            colourIs(bmp, back.rect.minX() + 0.2 * back.rect.width, back.rect.maxY() - 10, back.color));
        EXPECT_TRUE(colourIs(bmp, item.rect.midX(), item.rect.maxY() - 10, item.color));

        // The front value stands above the higher of the two tops.
        const std::string& ft = item.finalText;
        const double fw = TextShaper::width(ft, c.font(TextRole::numbers, l.valueSize));
        // The smaller y is the higher top. The front value therefore clears the back column even
        // when that is the taller one.
        const double top = std::min(item.rect.minY(), back.rect.minY());
        const double fx = item.center - fw / 2, fb = top - 0.35 * l.valueSize;
        EXPECT_TRUE(textAt(bmp, c, ft, TextRole::numbers, l.valueSize, fx, fb, text)) << ft;

        // The back value, at alpha 0.6, is lifted off the front value where they would meet.
        const double bw = TextShaper::width(back.finalText, c.font(TextRole::numbers, l.backValueSize));
        // The back value is centred on its own column, which is offset from the front one, so the
        // two texts can overlap sideways. They count as meeting when less than 8 units lie between
        // them.
        const double bx = back.rect.midX() - bw / 2;
        double bb = back.rect.minY() - 0.35 * l.backValueSize;
        const bool overlaps = bx < fx + fw + 8 && bx + bw > fx - 8;
        // Makes sure that the lifted case is really exercised, since otherwise the adjustment
        // below would be skipped unnoticed.
        EXPECT_TRUE(overlaps) << "the sample's values are close enough to meet";
        // The smaller y wins, so a back value that already stands high enough stays put. With fb =
        // 300 and a value size of 40 the limit is 300 − 32 − 6 = 262: a baseline of 280 moves up
        // to 262, while one of 250 is kept.
        if (overlaps) bb = std::min(bb, fb - 0.8 * l.valueSize - 6);
        EXPECT_TRUE(textAt(bmp, c, back.finalText, TextRole::numbers, l.backValueSize, bx, bb,
                           l.textColor.cgColor(0.6)))
            << back.finalText;
    }

    // The series legend: swatches in the series colours, names in the text colour.
    for (const SeriesLegendEntry& e : l.seriesLegend) {
        EXPECT_TRUE(colourIs(bmp, e.swatch.midX(), e.swatch.midY(), e.color));
        EXPECT_TRUE(textAt(bmp, c, e.text, TextRole::labels, l.seriesLegendSize, e.x, e.baseline, text));
    }
}

TEST_F(BarRendererTest, BackColumnsOverTransparencyAndWithOutline) {
    ChartConfig c = doubleColumns();
    c.background = BackgroundMode::transparent;
    auto r = rendererFor(c);
    const Bitmap bmp = frameAt(*r, 5.0);
    for (const BarItem& item : r->layout().items) {
        const Rect& b = item.back->rect;
        EXPECT_EQ(item.back->alpha, 0.45);
        // On transparency the back column is the front's colour at alpha 0.45 instead of an opaque
        // mix toward black. The sample has alpha divided out, so the unmixed item colour is
        // expected.
        EXPECT_TRUE(colourIs(bmp, b.minX() + 0.2 * b.width, b.maxY() - 10, item.color, 0.45));
        EXPECT_TRUE(colourIs(bmp, item.rect.midX(), item.rect.maxY() - 10, item.color, 1));
    }
    EXPECT_EQ(bmp.pixel(5, 5), 0u) << "transparent outside the chart without preview";

    // The front's outline halo lies over its back column and parts the two.
    c.background = BackgroundMode::black;
    c.outline.enabled = true;
    c.outline.color = {1, 1, 1};
    c.outline.width = 6;
    auto outlined = rendererFor(c);
    const Bitmap o = frameAt(*outlined, 5.0);
    for (const BarItem& item : outlined->layout().items) {
        // One height near the base serves the four samples, as both columns of a pair pass through
        // it.
        const double y = item.rect.maxY() - 10;
        // Three units out is the middle of the 6-unit outline. This point also lies over the back
        // column, so white here means that the front's halo was drawn after the back.
        EXPECT_TRUE(colourIs(o, item.rect.minX() - 3, y, {1, 1, 1})) << "halo between back and front";
        EXPECT_TRUE(colourIs(o, item.back->rect.minX() - 3, y, {1, 1, 1})) << "halo round the back";
        EXPECT_TRUE(colourIs(o, item.back->rect.minX() + 0.2 * item.back->rect.width, y, item.back->color));
        EXPECT_TRUE(colourIs(o, item.rect.midX(), y, item.color));
    }
}

TEST_F(BarRendererTest, BaselineLiesOverTheBarsAndFadesIn) {
    ChartConfig c = document(ChartKind::column);
    auto r = rendererFor(c);
    const BarChartLayout& l = r->layout();
    const BarItem& item = l.items[0];
    // White at alpha 0.55 over the column's bottom edge.
    const Bitmap end = frameAt(*r, 5.0);
    const RGBColor ic = item.color;
    // White at 0.55 covers that share of the distance from each channel to 1: a channel of 0.2
    // becomes 0.2 + 0.8 × 0.55 = 0.64.
    const RGBColor over{ic.r + (1 - ic.r) * 0.55, ic.g + (1 - ic.g) * 0.55, ic.b + (1 - ic.b) * 0.55};
    EXPECT_TRUE(colourIs(end, item.rect.midX(), l.axis - 0.5, over, 1, 0.03));
    // Midway between two columns the line lies on black alone, which gives a grey of 0.55 and
    // shows that it runs on across the gap.
    EXPECT_TRUE(colourIs(end, (l.items[0].rect.maxX() + l.items[1].rect.minX()) / 2, l.axis - 0.5,
                         {0.55, 0.55, 0.55}, 1, 0.03));
    // At 0.2 s (f = 0.5) the baseline shows at half its alpha; no column has started.
    const Bitmap early = frameAt(*r, 0.2);
    // Half of 0.55 is 0.275. The plain grey at the column's centre also shows that no column
    // colour lies beneath the line yet.
    EXPECT_TRUE(colourIs(early, item.rect.midX(), l.axis - 0.5, {0.275, 0.275, 0.275}, 1, 0.03));
}

TEST_F(BarRendererTest, ShadowFallsUnderTheBarsAndTheirTexts) {
    ChartConfig c = document(ChartKind::bar);
    c.background = BackgroundMode::white;
    c.showBaseline = false;
    c.shadow.enabled = true; // 10 units straight down, blur 24, black at 50 %
    // Exactly one of the two switches is on in each pass, so a shadow that follows the wrong
    // switch fails in both. Despite its name, onPie governs the bars here.
    for (bool onPie : {true, false}) {
        c.shadow.onPie = onPie;
        c.shadow.onLegend = !onPie;
        auto r = rendererFor(c);
        const Bitmap bmp = frameAt(*r, 5.0);
        const BarItem& item = r->layout().items[0];
        // The point is 6 units below the bar, inside the reach of a shadow moved down by 10. Red
        // alone is enough, because a black shadow on white gives a neutral grey.
        const Sample below = sampleAt(bmp, item.rect.midX(), item.rect.maxY() + 6);
        if (onPie)
            EXPECT_LT(below.r, 0.85) << "shadow under the bar";
        else
            EXPECT_GT(below.r, 0.98) << "no shadow under the bar";
        // The bar itself keeps its colour over its own shadow.
        EXPECT_TRUE(colourIs(bmp, item.rect.midX(), item.center, item.color));
        // Under the label: the texts' shadow only with onLegend.
        const LabelLine& line = item.labelLines[0];
        const Sample underLabel = sampleAt(bmp, line.x + 10, line.baseline + 8);
        if (onPie)
            EXPECT_GT(underLabel.r, 0.98);
        else
            EXPECT_LT(underLabel.r, 0.95);
    }
}

TEST_F(BarRendererTest, SettledShadowedGroupsDrawnAgainLookTheSame) {
    ChartConfig c = doubleColumns();
    c.background = BackgroundMode::white;
    c.outline.enabled = true;
    c.shadow.enabled = true;
    c.showHeadline = true;
    c.headline = "Schatten";
    // One time lies within the growth and one well after it, so a renderer is tested both while
    // bars still move and once they have settled.
    for (double t : {1.2, 5.0}) {
        auto fresh = rendererFor(c);
        const Bitmap first = frameAt(*fresh, t, false, 800, 450);
        auto used = rendererFor(c);
        // Later frames are drawn first, so for t = 1.2 the renderer has to step back in time.
        // Anything kept from the settled frames must not show up in the earlier one.
        for (double earlier : {5.0, 3.0, t}) frameAt(*used, earlier, false, 800, 450); // keeps pictures
        const Bitmap again = frameAt(*used, t, false, 800, 450);
        int worst = 0;
        for (int y = 0; y < 450; ++y)
            for (int x = 0; x < 800; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(int((first.pixel(x, y) >> shift) & 255) -
                                                     int((again.pixel(x, y) >> shift) & 255)));
        // One level out of 255 is allowed for rounding when a kept picture is drawn again.
        EXPECT_LE(worst, 1) << "t " << t;

        // Every item's own texts stand at their own place (dark ink on white under each label).
        const BarChartLayout& l = used->layout();
        for (const BarItem& item : l.items) {
            const LabelLine& line = item.labelLines[0];
            const double w = TextShaper::width(line.text, c.font(TextRole::labels, l.labelSize));
            // The loops step through design units while the bitmap is half that size, hence the
            // division by 2. Each pixel is visited about four times, so a count above 20 stands
            // for only some five dark pixels.
            int ink = 0;
            for (double x = line.x; x < line.x + w; x += 1)
                for (double y = line.baseline - 0.6 * l.labelSize; y < line.baseline; y += 1)
                    ink += sampleAt(again, x / 2, y / 2).r < 0.5;
            EXPECT_GT(ink, 20) << line.text << " at t " << t;
        }
    }
}

TEST_F(BarRendererTest, FactoryMakesBarRenderersForBarsAndColumns) {
    for (ChartKind kind : {ChartKind::bar, ChartKind::column}) {
        const ChartConfig c = document(kind);
        const auto parsed = c.validate().parsed.value();
        // Portrait differs from the helper's default format, so a factory that ignored its format
        // argument would be noticed.
        auto a = ChartFactory::renderer(c, parsed, CanvasFormat::portrait);
        auto b = ChartFactory::renderer(c, parsed, CanvasFormat::portrait);
        auto* bars = dynamic_cast<BarRenderer*>(a.get());
        // The cast gives null for any other renderer type, and the test must stop before the
        // pointer is used below.
        ASSERT_NE(bars, nullptr) << rawValue(kind);
        // Two calls must give two objects, so that what one renderer keeps between frames isn't
        // shared with another.
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(bars->layout().horizontal, kind == ChartKind::bar);
        EXPECT_EQ(bars->layout(), BarLayoutEngine::make(c, parsed, CanvasFormat::portrait));
        EXPECT_EQ(bars->format(), CanvasFormat::portrait);
    }
}

} // namespace
} // namespace kelvaron
