// The document's JSON form: what is written, and how the forgiving reader absorbs bad fields.
#include "model/chart_config_json.h"

#include <gtest/gtest.h>

using namespace kelvaron;
using nlohmann::json;

namespace {
// A failed decode is recorded without ending the test, and the default document is returned in its
// place, so callers never dereference an empty optional.
ChartConfig read(const std::string& text) {
    auto config = ChartConfigJSON::decode(text);
    EXPECT_TRUE(config.has_value()) << text;
    return config.value_or(ChartConfig());
}

// Equality with the row ids taken from the other document, for comparisons with fresh defaults.
bool equalButIds(ChartConfig a, const ChartConfig& b) {
    // Checked first because the loop below indexes both row lists with the same i. `a` is a
    // by-value copy, so overwriting its ids leaves the caller's document alone.
    if (a.segments.size() != b.segments.size()) return false;
    for (size_t i = 0; i < a.segments.size(); ++i) a.segments[i].id = b.segments[i].id;
    return a == b;
}

// Needs at least three rows from the column defaults, since rows 0 to 2 are indexed. All four
// optional top-level fields must be set here, because the 39-key count in the writing test depends
// on them.
ChartConfig everyFieldSet() {
    ChartConfig c = ChartConfig::defaults(ChartKind::column);
    c.segments[0].colorOverride = RGBColor{0.1, 0.2, 0.3};
    c.segments[1].value2 = "7,5";
    // Typographic quotes take three bytes each in UTF-8 and the emoji four, so the round trip also
    // covers characters outside the basic plane.
    c.segments[2].label = "Zeile „drei“ … 😀";
    c.showHeadline = true;
    c.headline = "Umfrage\n2024";
    c.showLegend = false;
    c.showSource = true;
    c.source = "Quelle: Amt";
    c.buildMode = BuildMode::base;
    c.buildDuration = 1.25;
    // The sum is 0.30000000000000004, so a writer that rounded to 15 digits would read back as 0.3
    // and fail the exact comparison.
    c.holdDuration = 0.1 + 0.2; // not exactly representable: must survive the round trip bit for bit
    c.background = BackgroundMode::custom;
    c.customBackground = {0.5, 0.25, 1.0 / 3};
    c.gapWidth = 0;
    c.fontFamily = "DejaVu Sans";
    c.fontStyles.headline = "Bold";
    c.fontStyles.source = "";
    c.outline = {true, {1, 1, 1}, 2.5};
    // Positional order is enabled, onPie, onLegend, color, opacity, blur, distance, angle.
    // Swapping two members of the same type in the struct would still compile but change what this
    // sets.
    c.shadow = {true, false, true, {0.2, 0.2, 0.2}, 0.75, 12, 3, -45};
    c.unit = " € ";
    c.showValues = false;
    c.barBuild = BarBuildMode::together;
    c.barGap = 0.1;
    c.barCorner = 0;
    c.showBaseline = false;
    c.barColorMode = BarColorMode::single;
    c.barColor = RGBColor{1, 0, 0};
    c.doubleColumns = true;
    c.showBackValues = true;
    c.frontSeriesName = "2023";
    c.backSeriesName = "2024";
    c.ringWidth = 0.6;
    c.donutCenter = DonutCenter::custom;
    c.centerText = "Mitte";
    c.lineColor = RGBColor{0, 1, 0};
    c.lineWidth = 1e-3;
    c.showPoints = false;
    c.smoothLine = true;
    c.areaOpacity = 1;
    c.palette = std::vector<RGBColor>{{1, 1, 1}, {0, 0, 0}};
    c.paletteScheme = "valmo";
    return c;
}
} // namespace

TEST(ChartConfigJSON, WritesEveryKeyAndLeavesOutNones) {
    const json j = ChartConfigJSON::toJSON(ChartConfig());
    EXPECT_EQ(j.size(), 35u); // 39 fields less the four optional ones
    for (const char* key : {"barColor", "lineColor", "palette", "paletteScheme"})
        EXPECT_FALSE(j.contains(key)) << key;
    // A row has five fields. With no colour override its key is dropped rather than written as
    // null, which leaves four.
    for (const json& row : j["segments"]) {
        EXPECT_FALSE(row.contains("colorOverride"));
        EXPECT_EQ(row.size(), 4u);
    }
    // With no style chosen the object is empty, but its key is still written and counts towards
    // the 35.
    EXPECT_EQ(j["fontStyles"], json::object());
    EXPECT_EQ(j["kind"], "pie");
    EXPECT_EQ(j["donutCenter"], "first");
    // Compared as exact doubles, so the default colour has to come from the same divisions by 255;
    // a rounded decimal such as 0.11 for 28/255 would not match.
    EXPECT_EQ(j["customBackground"], (json{{"r", 28 / 255.0}, {"g", 58 / 255.0}, {"b", 62 / 255.0}}));
    EXPECT_EQ(j["outline"].size(), 3u);
    EXPECT_EQ(j["shadow"].size(), 8u);

    const json full = ChartConfigJSON::toJSON(everyFieldSet());
    EXPECT_EQ(full.size(), 39u);
    // Only the styles that were set appear; the others leave no key, not even a null.
    EXPECT_EQ(full["fontStyles"], (json{{"headline", "Bold"}, {"source", ""}}));
    EXPECT_EQ(full["segments"][0]["colorOverride"], (json{{"r", 0.1}, {"g", 0.2}, {"b", 0.3}}));
    EXPECT_EQ(full["palette"].size(), 2u);
}

TEST(ChartConfigJSON, RoundTripKeepsEveryField) {
    for (const ChartConfig& original :
         {ChartConfig(), everyFieldSet(), ChartConfig::defaults(ChartKind::area)}) {
        const auto text = ChartConfigJSON::encode(original);
        ASSERT_TRUE(text);
        // Plain equality, not equalButIds: the row ids have to survive the round trip as well.
        EXPECT_EQ(read(*text), original) << *text;
    }
}

TEST(ChartConfigJSON, RowIdsKeepTheirValueAndAreUpperCase) {
    ChartConfig c = read(R"({"segments": [{"id": "3f2504e0-4f89-11d3-9a0c-0305e82c3301", "value": "1"},
                                          {"id": "3F2504E0-4F89-11D3-9A0C-0305E82C3302"}]})");
    EXPECT_EQ(c.segments[0].id, "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(c.segments[1].id, "3F2504E0-4F89-11D3-9A0C-0305E82C3302");
    // An id set in lower case by other code is still written in upper case.
    c.segments[0].id = "3f2504e0-4f89-11d3-9a0c-0305e82c3301";
    EXPECT_EQ(ChartConfigJSON::toJSON(c)["segments"][0]["id"], "3F2504E0-4F89-11D3-9A0C-0305E82C3301");

    // Anything but the 36-character UUID text gives a fresh id.
    const char* bad[] = {R"(null)",
                         R"(5)",
                         R"("")",
                         R"("not-a-uuid")",
                         R"("3F2504E04F8911D39A0C0305E82C3301")",
                         R"("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}")",
                         R"("3F2504E0-4F89-11D3-9A0C-0305E82C330G")",
                         R"("3F2504E0-4F89-11D3-9A0C-0305E82C3301\u0000")"};
    // The near misses each break one rule: 32 digits without hyphens, 38 characters with braces, a
    // G that is no hex digit, and a valid id followed by an escaped NUL. The last has 37
    // characters, but would pass if it were measured as a C string.
    for (const char* id : bad) {
        // The entry is spliced in as raw JSON with its own quotes, so null and 5 reach the reader
        // as non-text values.
        const ChartConfig r = read(std::string(R"({"segments": [{"id": )") + id + "}]}");
        ASSERT_EQ(r.segments.size(), 1u);
        EXPECT_TRUE(ChartConfigJSON::isUUIDText(r.segments[0].id)) << id;
        // Asks for hyphens separately, so the 32-digit form could not slip through even if
        // isUUIDText accepted it.
        EXPECT_NE(r.segments[0].id.find('-'), std::string::npos);
    }
}

TEST(ChartConfigJSON, NotAnObjectFails) {
    // These fail as a whole, unlike a bad field inside an object. 1e400 exceeds the largest
    // double, about 1.8e308, so the parser rejects the document even though nothing reads the key
    // "a". `{} {}` fails because text follows the first complete value.
    for (const char* text :
         {"", "   ", "[]", "[{}]", "\"text\"", "42", "null", "true", "{", "{\"kind\": \"bar\"", "{} {}",
          "{\"a\": 1e400}", "{'kind': 'bar'}", "\xff\xfe{}"})
        EXPECT_EQ(ChartConfigJSON::decode(text), std::nullopt) << text;
    // Enters below the text parser, so the object check must also hold for a value that is already
    // parsed.
    EXPECT_EQ(ChartConfigJSON::fromJSON(json::array()), std::nullopt);
}

TEST(ChartConfigJSON, EmptyObjectIsTheDefaultPieDocument) {
    const ChartConfig c = read("{}");
    EXPECT_TRUE(equalButIds(c, ChartConfig()));
    // A UTF-8 byte order mark, surrounding white space and unknown keys are all tolerated.
    EXPECT_TRUE(equalButIds(read("\xEF\xBB\xBF {\"unknown\": [1, 2, {}]} \n"), ChartConfig()));
}

// Each case: a document text, and what the forgiving reader must make of it compared with the
// default pie document (everything not named in `change` stays the default).
TEST(ChartConfigJSON, BadFieldsTakeTheirDefault) {
    // `change` is a plain function pointer, so the lambdas in the table must not capture anything.
    struct Case {
        const char* name;
        const char* text;
        void (*change)(ChartConfig&);
    };
    // An empty lambda expects the pure default document. Where a case also has a valid field, as
    // the grey background has its unit, that field must still be read: one bad value does not
    // spoil its neighbours.
    const Case cases[] = {
        {"unknown kind", R"({"kind": "pyramid"})", [](ChartConfig&) {}},
        {"kind wrong case", R"({"kind": "Bar"})", [](ChartConfig&) {}},
        {"kind as number", R"({"kind": 2})", [](ChartConfig&) {}},
        {"grey background", R"({"background": "grey", "unit": "€"})", [](ChartConfig& c) { c.unit = "€"; }},
        {"null fields", R"({"showLegend": null, "headline": null, "barColor": null, "palette": null})",
         [](ChartConfig&) {}},
        {"wrong JSON types", R"({"showLegend": 0, "buildDuration": "2.7", "headline": 5, "gapWidth": true,
                                 "paletteScheme": 1, "fontFamily": ["x"]})",
         [](ChartConfig&) {}},
        {"integers read as doubles", R"({"buildDuration": 3, "ringWidth": 18446744073709551615})",
         [](ChartConfig& c) {
             c.buildDuration = 3;
             // The input is 2^64 − 1, which fits only an unsigned 64-bit integer. The nearest
             // double is 2^64, and the literal here rounds to the same value, so the comparison is
             // exact.
             c.ringWidth = 18446744073709551615.0;
         }},
        {"colour missing a key", R"({"customBackground": {"r": 1, "g": 1}, "barColor": {"r": 1, "g": 0}})",
         [](ChartConfig&) {}},
        {"colour with a text component", R"({"lineColor": {"r": 1, "g": "0", "b": 0}})", [](ChartConfig&) {}},
        {"colour outside 0 … 1 is kept", R"({"lineColor": {"r": 2, "g": -1, "b": 0.5, "a": 0}})",
         [](ChartConfig& c) {
             // The extra "a" key is ignored, and 2 and −1 are not clamped.
             c.lineColor = RGBColor{2, -1, 0.5};
         }},
        {"palette with one bad colour", R"({"palette": [{"r": 1, "g": 0, "b": 0}, {"r": 1}]})",
         [](ChartConfig&) {}},
        {"palette not an array", R"({"palette": {"r": 1, "g": 0, "b": 0}})", [](ChartConfig&) {}},
        {"empty palette is a palette", R"({"palette": []})",
         [](ChartConfig& c) { c.palette = std::vector<RGBColor>{}; }},
        {"font style of another type", R"({"fontStyles": {"headline": "Bold", "numbers": 5}})",
         [](ChartConfig&) {}},
        {"one font style", R"({"fontStyles": {"headline": "Bold", "labels": null, "other": 1}})",
         [](ChartConfig& c) { c.fontStyles.headline = "Bold"; }},
        {"outline without width", R"({"outline": {"enabled": true, "color": {"r": 1, "g": 1, "b": 1}}})",
         [](ChartConfig&) {}},
        {"outline with a null",
         R"({"outline": {"enabled": true, "color": {"r": 1, "g": 1, "b": 1}, "width": null}})",
         [](ChartConfig&) {}},
        {"outline with a bad colour", R"({"outline": {"enabled": true, "color": {"r": 1}, "width": 2}})",
         [](ChartConfig&) {}},
        {"complete outline",
         R"({"outline": {"enabled": true, "color": {"r": 1, "g": 1, "b": 1}, "width": 2}})",
         [](ChartConfig& c) {
             // An outline is taken whole or not at all: in the three cases before this one, a
             // missing, null or malformed member also discards the valid `enabled: true`.
             c.outline = {true, {1, 1, 1}, 2};
         }},
        {"shadow with seven keys",
         R"({"shadow": {"enabled": true, "onPie": false, "onLegend": false, "color": {"r": 1, "g": 0, "b": 0},
                        "opacity": 1, "blur": 2, "distance": 3}})",
         [](ChartConfig&) {}},
        {"complete shadow",
         R"({"shadow": {"enabled": true, "onPie": false, "onLegend": false, "color": {"r": 1, "g": 0, "b": 0},
                        "opacity": 1, "blur": 2, "distance": 3, "angle": 4}})",
         [](ChartConfig& c) {
             c.shadow = {true, false, false, {1, 0, 0}, 1, 2, 3, 4};
         }},
    };
    for (const Case& c : cases) {
        // Built afresh for each case, so no change carries over to the next; its row ids differ
        // from those read, hence equalButIds.
        ChartConfig expected;
        c.change(expected);
        EXPECT_TRUE(equalButIds(read(c.text), expected)) << c.name;
    }
}

TEST(ChartConfigJSON, RowsReadForgivinglyButTheListFailsWhole) {
    // A bar document with one row that is not an object keeps its other fields and the pie rows.
    const ChartConfig bar =
        read(R"({"kind": "bar", "unit": "€", "segments": [{"value": "1"}, 7, {"value": "2"}]})");
    EXPECT_EQ(bar.kind, ChartKind::bar);
    EXPECT_EQ(bar.unit, "€");
    // The input list also has three entries, so the count alone proves nothing; the values below
    // show that "1" and "2" were dropped along with the 7.
    ASSERT_EQ(bar.segments.size(), 3u);
    EXPECT_EQ(bar.segments[0].value, "60");
    EXPECT_EQ(bar.segments[1].value, "30");
    EXPECT_EQ(bar.segments[2].value, "10");

    const ChartConfig rows = read(R"({"segments": [{}, {"value": 5, "label": null, "value2": "3",
                                     "colorOverride": {"r": 1}}, {"colorOverride": {"r": 0, "g": 0.5, "b": 1}}]})");
    ASSERT_EQ(rows.segments.size(), 3u);
    for (const auto& row : rows.segments) EXPECT_TRUE(ChartConfigJSON::isUUIDText(row.id));
    // Rows without an id must each get their own, even within one document.
    EXPECT_NE(rows.segments[0].id, rows.segments[1].id);
    EXPECT_EQ(rows.segments[0], (SegmentInput{rows.segments[0].id, "", "", std::nullopt, ""}));
    // The number 5 is not turned into the text "5", and a colour with only "r" counts as none, yet
    // the valid value2 of the same row is kept.
    EXPECT_EQ(rows.segments[1], (SegmentInput{rows.segments[1].id, "", "", std::nullopt, "3"}));
    EXPECT_EQ(rows.segments[2].colorOverride, (RGBColor{0, 0.5, 1}));

    EXPECT_TRUE(read(R"({"segments": []})").segments.empty()); // any number of rows can be stored
}

TEST(ChartConfigJSON, EncodeRefusesNumbersJSONCannotCarry) {
    // JSON has no spelling for NaN or infinity, and nlohmann's dump would write null, which would
    // lose the value silently on reading.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ChartConfig c;
        c.shadow.blur = bad;
        EXPECT_EQ(ChartConfigJSON::encode(c), std::nullopt);
        // Clears the bad blur, so that the second refusal can come only from the palette. The two
        // places show that numbers nested in objects and in arrays are both checked.
        c = ChartConfig();
        c.palette = std::vector<RGBColor>{{0, -bad, 0}};
        EXPECT_EQ(ChartConfigJSON::encode(c), std::nullopt);
    }
    // Text that is not UTF-8 is written with replacement characters rather than failing.
    ChartConfig c;
    // The byte 0xFF never occurs in valid UTF-8. The literal is split because `\xffb` would be
    // read as one longer hex escape.
    c.headline = "a\xff"
                 "b";
    const auto text = ChartConfigJSON::encode(c);
    ASSERT_TRUE(text);
    // The text does not come back unchanged: the single bad byte returns as U+FFFD, with its
    // neighbours a and b intact.
    EXPECT_EQ(read(*text).headline, "a\uFFFD"
                                    "b");
}
