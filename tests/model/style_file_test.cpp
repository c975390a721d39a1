// Style records and style files: the limits and checks of every key, the refusal of records with a
// value of the wrong JSON type, what is written, the codec's errors and file names, and the round
// trip of a captured look through a file onto another document.
#include "model/chart_config_json.h"
#include "model/style_file.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace kelvaron;
using nlohmann::json;

namespace {
// Tests the way of a look between a ChartStyle, the StyleFile record and JSON text. Most tests
// build a JSON object, add the format key and send it as text through StyleCodec::decode, then
// compare the result with the default look. Others work on the record itself, which keeps an id
// that the codec replaces and can hold numbers JSON cannot. Two rules run through the cases: an
// unusable value of the right JSON type falls back alone, while a value of the wrong type refuses
// the whole record.
const std::string kFormat = "kelvaron-style";

// Goes through text rather than handing over the object, so the parser and the number formatting
// are tested as well. The file name supplies the fallback name "Test".
ChartStyle decodeJSON(const json& j, const std::string& fileName = "Test.json") {
    return StyleCodec::decode(j.dump(), fileName);
}

// The style a file of these keys gives, with the format key added.
ChartStyle withKeys(json j) {
    // Without this key decode refuses the file, whatever else it holds. The parameter is a copy,
    // so the caller's object stays as it was.
    j["format"] = kFormat;
    return decodeJSON(j);
}

// The look of the default document under the given name and id: what an empty record gives.
ChartStyle defaultLook(const ChartStyle& like) {
    // Name and id are taken over because decode makes a fresh id and may name the style after the
    // file. Comparing whole styles then tests the look alone.
    ChartStyle s(like.name, ChartConfig());
    s.id = like.id;
    return s;
}

std::vector<std::string> hexes(const std::vector<RGBColor>& colors) {
    std::vector<std::string> out;
    for (const RGBColor& c : colors) out.push_back(c.hex());
    return out;
}

// The message a failed decode gives, or "decoded" when it did not fail.
std::string failureOf(std::string_view data, const std::string& fileName = "Test.json") {
    // Only StyleFileError is caught. An exception of another type leaves the helper and fails the
    // calling test.
    try {
        StyleCodec::decode(data, fileName);
        return "decoded";
    } catch (const StyleFileError& e) {
        // Checked here so that each caller tests the kind and the file name along with the
        // message.
        EXPECT_EQ(e.kind(), StyleFileError::Kind::notAStyle);
        EXPECT_EQ(e.fileName(), fileName);
        return e.what();
    }
}
} // namespace

TEST(StyleFile, NumbersAreLimitedToTheirRanges) {
    using Field = std::function<double(const ChartStyle&)>;
    // The reader is a function because the places differ: outline and shadow values sit in nested
    // structs, those of pie, bars and line directly in the style.
    struct Case {
        const char* part;
        const char* key;
        Field field;
        double defaultValue, lower, upper;
    };
    const Case cases[] = {
        {"outline", "width", [](const ChartStyle& s) { return s.outline.width; }, 6, 1, 20},
        {"shadow", "opacity", [](const ChartStyle& s) { return s.shadow.opacity; }, 0.5, 0, 1},
        {"shadow", "blur", [](const ChartStyle& s) { return s.shadow.blur; }, 24, 0, 100},
        {"shadow", "distance", [](const ChartStyle& s) { return s.shadow.distance; }, 10, 0, 80},
        {"shadow", "angle", [](const ChartStyle& s) { return s.shadow.angle; }, 90, 0, 360},
        {"pie", "gapWidth", [](const ChartStyle& s) { return s.gapWidth; }, 6, 0, 20},
        {"pie", "ringWidth", [](const ChartStyle& s) { return s.ringWidth; }, 0.45, 0.15, 0.85},
        {"bars", "gap", [](const ChartStyle& s) { return s.barGap; }, 0.35, 0, 0.8},
        {"bars", "corner", [](const ChartStyle& s) { return s.barCorner; }, 6, 0, 40},
        {"line", "width", [](const ChartStyle& s) { return s.lineWidth; }, 8, 1, 40},
        {"line", "areaOpacity", [](const ChartStyle& s) { return s.areaOpacity; }, 0.5, 0, 1},
    };
    for (const Case& c : cases) {
        // A value 30 % into the range has to come through unchanged, for example 1 + 19 * 0.3 =
        // 6.7 for the outline width.
        const double inside = c.lower + (c.upper - c.lower) * 0.3;
        // Values outside are moved to the nearer bound, not refused and not reset to the default.
        // The last entry is an integer above the range: for ringWidth ceil(0.85) + 30 = 31, which
        // gives 0.85.
        const std::pair<json, double> values[] = {
            {c.lower - 1, c.lower},
            {-1e300, c.lower},
            {c.lower, c.lower},
            {inside, inside},
            {c.upper, c.upper},
            {c.upper + 0.001, c.upper},
            {1e300, c.upper},
            {static_cast<int>(std::ceil(c.upper)) + 30, c.upper}, // JSON integers read as numbers too
        };
        for (const auto& [input, expected] : values) {
            const ChartStyle s = withKeys({{c.part, {{c.key, input}}}});
            // An exact comparison of doubles works here because the JSON writer puts out enough
            // digits to read the same double back.
            EXPECT_EQ(c.field(s), expected) << c.part << "." << c.key << " = " << input.dump();
        }
        // Missing and null keep the default look.
        EXPECT_EQ(c.field(withKeys({{c.part, json::object()}})), c.defaultValue) << c.part << "." << c.key;
        // The part is present and only the key inside it is null, which counts as missing and does
        // not refuse the record.
        EXPECT_EQ(c.field(withKeys({{c.part, {{c.key, nullptr}}}})), c.defaultValue)
            << c.part << "." << c.key;
    }
}

TEST(StyleFile, NonFiniteNumbersOfARecordAreRefused) {
    // JSON cannot carry them, but a record made in code can.
    StyleFile record;
    // The fallback is per field: the NaN width becomes the default 6, while the enabled switch
    // beside it is kept.
    record.outline = StyleFile::OutlinePart{true, std::nullopt, std::numeric_limits<double>::quiet_NaN()};
    record.line = StyleFile::LinePart{std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt,
                                      -std::numeric_limits<double>::infinity()};
    const ChartStyle s = record.style("Vorlage");
    EXPECT_TRUE(s.outline.enabled);
    EXPECT_EQ(s.outline.width, 6);
    // Infinity is not moved to a bound as 1e300 is. Limiting would give 40 here and 0 for the
    // opacity below, but both take their defaults, 8 and 0.5.
    EXPECT_EQ(s.lineWidth, 8);
    EXPECT_EQ(s.areaOpacity, 0.5);
}

// Each case holds the keys of one file and a check. The check gets the decoded style and the
// default look under the same name and id, so it can compare single fields or the whole style.
TEST(StyleFile, EveryOtherValueIsCheckedOnItsOwn) {
    struct Case {
        const char* what;
        json keys;
        std::function<void(const ChartStyle& s, const ChartStyle& defaults)> check;
    };
    std::vector<std::string> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("#0000" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    // Twelve valid colours, #000000 to #000011, with two invalid ones put in at positions 1 and 4.
    // The first ten entries hold only eight valid colours, so getting ten back, up to #000009,
    // shows that bad entries are dropped before the list is cut.
    json fourteen = twelve;
    fourteen.insert(fourteen.begin() + 1, "#GGGGGG");
    fourteen.insert(fourteen.begin() + 4, "#12345");

    const Case cases[] = {
        {"blank name keeps the fallback",
         {{"name", " \n\t\u00A0"}},
         [](auto& s, auto&) { EXPECT_EQ(s.name, "Test"); }},
        {"name trimmed of blanks and line breaks",
         {{"name", "\u2028 Blau\r\n\t"}},
         [](auto& s, auto&) { EXPECT_EQ(s.name, "Blau"); }},
        {"name of 100 characters cut to 80",
         {{"name", std::string(100, 'x')}},
         [](auto& s, auto&) { EXPECT_EQ(s.name, std::string(80, 'x')); }},
        {"the cut counts user-perceived characters",
         {{"name",
           [] {
               std::string n;
               for (int i = 0; i < 81; ++i) n += "e\u0301👩‍👧";
               return n;
           }()}},
         [](auto& s, auto&) {
             std::string n;
             // The input has 81 pairs, which is 162 characters, and the limit of 80 leaves 40
             // pairs. An accented e is two code points and the joined emoji three, so a cut by
             // bytes or code points would end elsewhere.
             for (int i = 0; i < 40; ++i) n += "e\u0301👩‍👧";
             EXPECT_EQ(s.name, n);
         }},
        {"the first ten valid colours",
         {{"colors", fourteen}},
         [&](auto& s, auto&) {
             // ASSERT_TRUE leaves only this lambda, but that is enough to keep the next line from
             // dereferencing an empty optional.
             ASSERT_TRUE(s.colors);
             EXPECT_EQ(hexes(*s.colors), std::vector<std::string>(twelve.begin(), twelve.begin() + 10));
         }},
        {"colours trimmed, # optional, either case",
         {{"colors", {" #ff8000\t", "00Ff00"}}},
         [](auto& s, auto&) {
             ASSERT_TRUE(s.colors);
             EXPECT_EQ(hexes(*s.colors), (std::vector<std::string>{"#FF8000", "#00FF00"}));
         }},
        {"no valid colour gives none",
         {{"colors", {"red"}}},
         [](auto& s, auto&) { EXPECT_EQ(s.colors, std::nullopt); }},
        {"an empty colour list gives none",
         {{"colors", json::array()}},
         [](auto& s, auto&) { EXPECT_EQ(s.colors, std::nullopt); }},
        {"scheme id in the wrong case",
         {{"palette", "Valmo"}},
         [](auto& s, auto&) { EXPECT_EQ(s.scheme, std::nullopt); }},
        {"scheme id", {{"palette", "valmo"}}, [](auto& s, auto&) { EXPECT_EQ(s.scheme, "valmo"); }},
        {"line colour",
         {{"lineColor", "#102030"}},
         [](auto& s, auto&) { EXPECT_EQ(s.lineColor, RGBColor::fromHex("#102030")); }},
        {"unreadable line colour",
         {{"lineColor", "#10203"}},
         [](auto& s, auto&) { EXPECT_EQ(s.lineColor, std::nullopt); }},
        {"empty family keeps the default",
         {{"font", {{"family", ""}, {"numbers", "Bold"}}}},
         [](auto& s, auto&) {
             // An empty family counts as missing, yet the face given beside it is still taken.
             EXPECT_EQ(s.fontFamily, "Source Sans Pro");
             EXPECT_EQ(s.fontStyles, (FontStyles{std::nullopt, "Bold", std::nullopt, std::nullopt}));
         }},
        {"family and faces taken exactly",
         {{"font", {{"family", " Georgia "}, {"headline", " bold "}, {"source", ""}}}},
         [](auto& s, auto&) {
             EXPECT_EQ(s.fontFamily, " Georgia ");
             // Unlike names and colours, faces are not trimmed, and an empty face stays an empty
             // string instead of becoming unset. Decoding does not compare them with the faces the
             // family has.
             EXPECT_EQ(s.fontStyles, (FontStyles{" bold ", std::nullopt, std::nullopt, ""}));
         }},
        {"outline width 0: width 1, still off, default colour",
         {{"outline", {{"width", 0}}}},
         [](auto& s, auto& d) {
             // A width of 0 is raised to the lower bound 1 and does not act as a switch. The
             // outline is off because "enabled" is missing.
             EXPECT_EQ(s.outline, (OutlineSettings{false, d.outline.color, 1}));
             EXPECT_EQ(s.outline.color.hex(), "#0A2226");
         }},
        {"outline on with an unreadable colour",
         {{"outline", {{"enabled", true}, {"color", "blau"}}}},
         [](auto& s, auto& d) {
             EXPECT_EQ(s.outline, (OutlineSettings{true, d.outline.color, 6}));
         }},
        {"shadow switches under their file names",
         {{"shadow", {{"enabled", true}, {"onChart", false}, {"onTexts", false}, {"color", "#FFFFFF"}}}},
         [](auto& s, auto&) {
             // The file calls these switches onChart and onTexts, the struct onPie and onLegend.
             // Renaming the fields must not change the keys.
             EXPECT_TRUE(s.shadow.enabled);
             EXPECT_FALSE(s.shadow.onPie);
             EXPECT_FALSE(s.shadow.onLegend);
             EXPECT_EQ(s.shadow.color, (RGBColor{1, 1, 1}));
         }},
        {"background mode and colour",
         {{"background", {{"mode", "transparent"}, {"color", "F0F0F0"}}}},
         [](auto& s, auto&) {
             EXPECT_EQ(s.background, BackgroundMode::transparent);
             EXPECT_EQ(s.customBackground.hex(), "#F0F0F0");
         }},
        {"unknown background mode",
         {{"background", {{"mode", "White"}, {"color", "#F0F0F"}}}},
         [](auto& s, auto& d) {
             // Modes are matched by exact case, so "White" is unknown and gives the default black,
             // not white.
             EXPECT_EQ(s.background, BackgroundMode::black);
             EXPECT_EQ(s.customBackground, d.customBackground);
         }},
        {"bars: unknown colour mode keeps multi, five digits give no colour",
         {{"bars", {{"colorMode", "rainbow"}, {"color", "#ABCDE"}, {"baseline", false}}}},
         [](auto& s, auto&) {
             EXPECT_EQ(s.barColorMode, BarColorMode::multi);
             EXPECT_EQ(s.barColor, std::nullopt);
             EXPECT_FALSE(s.showBaseline);
         }},
        {"bars: single with a colour",
         {{"bars", {{"colorMode", "single"}, {"color", "#ABCDEF"}}}},
         [](auto& s, auto&) {
             EXPECT_EQ(s.barColorMode, BarColorMode::single);
             EXPECT_EQ(s.barColor, RGBColor::fromHex("#ABCDEF"));
         }},
        {"line switches",
         {{"line", {{"points", false}, {"smooth", true}}}},
         [](auto& s, auto&) {
             EXPECT_FALSE(s.showPoints);
             EXPECT_TRUE(s.smoothLine);
         }},
        {"version is not checked", {{"version", 7}}, [](auto& s, auto& d) { EXPECT_EQ(s, d); }},
        {"every key null",
         {{"version", nullptr},
          {"id", nullptr},
          {"name", nullptr},
          {"colors", nullptr},
          {"palette", nullptr},
          {"lineColor", nullptr},
          {"font", nullptr},
          {"outline", nullptr},
          {"shadow", nullptr},
          {"background", nullptr},
          {"pie", nullptr},
          {"bars", nullptr},
          {"line", nullptr},
          {"unknown", {1, 2}}},
         [](auto& s, auto& d) { EXPECT_EQ(s, d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Decoding happens inside the loop, so SCOPED_TRACE names the case in a failure of the
        // decode as well as of its check.
        const ChartStyle s = withKeys(c.keys);
        c.check(s, defaultLook(s));
    }
}

TEST(StyleFile, AValueOfTheWrongTypeRefusesTheWholeRecord) {
    // Each record has one bad value. A null inside the colour list refuses the record, although
    // null for a whole key counts as absent. An id must be a complete UUID: the second one is a
    // digit short. A version may be any integer, but not 1.5 or 1e30.
    const char* records[] = {
        R"({"version": "1"})",
        R"({"version": 1.5})",
        R"({"version": 1e30})",
        R"({"version": true})",
        R"({"id": "not-a-uuid"})",
        R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964F"})",
        R"({"id": 5})",
        R"({"name": 5})",
        R"({"name": ["Blau"]})",
        R"({"colors": "#FFFFFF"})",
        R"({"colors": ["#FFFFFF", null]})",
        R"({"colors": ["#FFFFFF", 16777215]})",
        R"({"palette": 1})",
        R"({"lineColor": {"r": 1, "g": 0, "b": 0}})",
        R"({"font": "Georgia"})",
        R"({"font": {"family": 5}})",
        R"({"font": {"labels": false}})",
        R"({"outline": {"width": "5"}})",
        R"({"outline": {"enabled": 1}})",
        R"({"outline": true})",
        R"({"shadow": []})",
        R"({"shadow": {"onChart": "yes"}})",
        R"({"shadow": {"angle": "90"}})",
        R"({"background": {"mode": true}})",
        R"({"background": "black"})",
        R"({"pie": {"ringWidth": false}})",
        R"({"bars": {"colorMode": 1}})",
        R"({"bars": {"color": ["#FFFFFF"]}})",
        R"({"line": {"points": "true"}})",
        R"({"line": 8})",
    };
    for (const char* keys : records) {
        json j = json::parse(keys);
        j["format"] = kFormat;
        // The two entry points report the same refusal differently: fromJSON returns nullopt, the
        // codec throws an error with the file's name.
        EXPECT_EQ(StyleFile::fromJSON(j), std::nullopt) << keys;
        EXPECT_EQ(failureOf(j.dump()), "„Test.json“ ist keine Kelvaron-Vorlage.") << keys;
    }
}

TEST(StyleCodec, RefusesWhatIsNoStyleFile) {
    // The format must be exactly this string in an object at the top level; a trailing blank or
    // another case is refused. The last file has the right format, but 1e400 does not fit a
    // double, so it is refused instead of being limited to 20 like 1e300.
    const char* files[] = {
        "",
        "kein JSON",
        R"({"format": "kelvaron-style")",
        R"([{"format": "kelvaron-style"}])",
        R"("kelvaron-style")",
        R"({})",
        R"({"format": null})",
        R"({"format": "kelvaron-style "})",
        R"({"format": "Kelvaron-Style"})",
        R"({"format": 1})",
        R"({"format": "kelvaron-style", "version": 1, "pie": {"gapWidth": 1e400}})",
    };
    for (const char* file : files)
        EXPECT_EQ(failureOf(file, "Blau.json"), "„Blau.json“ ist keine Kelvaron-Vorlage.") << file;
    // The bytes FF FE are not valid UTF-8. The file name goes into the message unchanged, with its
    // slash and its own quotation marks.
    EXPECT_EQ(failureOf("\xFF\xFE{", "a/b “c”.json"), "„a/b “c”.json“ ist keine Kelvaron-Vorlage.");
}

TEST(StyleCodec, DecodesAFormatOnlyFileToTheDefaultLookNamedAfterTheFile) {
    // Only one final ".json" is taken off, so "Mein.Look.json" keeps its inner dot and "Ende." its
    // last one. ".json" stays whole, as nothing would be left of it.
    const std::pair<std::string, std::string> names[] = {
        {"Blau.json", "Blau"}, {"Mein.Look.json", "Mein.Look"},
        {"ohne", "ohne"},      {".json", ".json"},
        {"Ende.", "Ende."},    {"", ""},
    };
    for (const auto& [fileName, name] : names) {
        const ChartStyle s = StyleCodec::decode(R"({"format": "kelvaron-style"})", fileName);
        EXPECT_EQ(s.name, name) << fileName;
        EXPECT_EQ(s, defaultLook(s)) << fileName;
        EXPECT_TRUE(ChartConfigJSON::isUUIDText(s.id));
    }
    // A UTF-8 byte order mark before the object is fine.
    EXPECT_EQ(
        StyleCodec::decode("\xEF\xBB\xBF{\"format\": \"kelvaron-style\", \"name\": \"Grün\"}", "x.json").name,
        "Grün");
}

TEST(StyleCodec, AnImportedStyleAlwaysGetsAFreshId) {
    const std::string id = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
    const json file{{"format", kFormat}, {"id", "6f9619ff-8b86-d011-b42d-00c04fc964ff"}};
    const ChartStyle first = decodeJSON(file);
    const ChartStyle second = decodeJSON(file);
    EXPECT_NE(first.id, id);
    // This line catches a copied id in whatever case: both results would then be equal. The line
    // above alone would miss a copy left in lower case.
    EXPECT_NE(first.id, second.id);
    // The stored list, which reads records on their own, keeps the id (in upper case).
    const auto record = StyleFile::fromJSON(file);
    ASSERT_TRUE(record);
    // The record has no name, so style() is given one to fall back on. Unlike decode, it takes the
    // id from the record.
    EXPECT_EQ(record->style("Vorlage").id, id);
}

TEST(StyleCodec, WritesPrettySortedKeysWithoutIdOrAbsentValues) {
    const ChartStyle s("Beispiel", ChartConfig());
    // The whole text is compared, so indentation, key order and the final line break are all
    // fixed. Measures are doubles and show as 6.0, while the version is an integer. Colours,
    // palette, line colour, bar colour and faces are unset here and leave no key behind.
    EXPECT_EQ(StyleCodec::encode(s), R"({
  "background": {
    "color": "#1C3A3E",
    "mode": "black"
  },
  "bars": {
    "baseline": true,
    "colorMode": "multi",
    "corner": 6.0,
    "gap": 0.35
  },
  "font": {
    "family": "Source Sans Pro"
  },
  "format": "kelvaron-style",
  "line": {
    "areaOpacity": 0.5,
    "points": true,
    "smooth": false,
    "width": 8.0
  },
  "name": "Beispiel",
  "outline": {
    "color": "#0A2226",
    "enabled": false,
    "width": 6.0
  },
  "pie": {
    "gapWidth": 6.0,
    "ringWidth": 0.45
  },
  "shadow": {
    "angle": 90.0,
    "blur": 24.0,
    "color": "#000000",
    "distance": 10.0,
    "enabled": false,
    "onChart": true,
    "onTexts": true,
    "opacity": 0.5
  },
  "version": 1
}
)");
}

TEST(StyleCodec, WritesOwnColoursFacesAndNamesAsTheyAre) {
    ChartStyle s("Blau/Grün „neu“ \\ 1", ChartConfig());
    // An empty list differs from an unset one when writing, but reading turns it into none, so it
    // does not survive the way through a file.
    s.colors = std::vector<RGBColor>{};
    s.scheme = "valmo";
    s.lineColor = RGBColor{1, 0.5, 0};
    s.barColor = RGBColor{0, 0, 1};
    s.fontStyles.numbers = "Bold";
    const std::string text = StyleCodec::encode(s);
    // In this raw string the two backslashes are the JSON escape of the single one in the name.
    // The slash and the characters outside ASCII are written unescaped.
    EXPECT_NE(text.find(R"("name": "Blau/Grün „neu“ \\ 1")"), std::string::npos) << text;
    EXPECT_EQ(text.find("null"), std::string::npos);

    const json j = json::parse(text);
    EXPECT_EQ(j["colors"], json::array()); // an empty list is written, not left out
    EXPECT_EQ(j["palette"], "valmo");
    // The green part 0.5 is 127.5 of 255 and rounds up to 128, hex 80.
    EXPECT_EQ(j["lineColor"], "#FF8000");
    EXPECT_EQ(j["bars"]["color"], "#0000FF");
    EXPECT_EQ(j["font"], (json{{"family", "Source Sans Pro"}, {"numbers", "Bold"}}));
    EXPECT_FALSE(j.contains("id"));

    // The caller decides about the id: the stored list needs it to recognise its styles, a file
    // for exchange goes without.
    EXPECT_EQ(StyleFile(s, /*includeID=*/true).toJSON()["id"], s.id);
    EXPECT_FALSE(StyleFile(s, /*includeID=*/false).toJSON().contains("id"));
    // Unset fields are left out, not written as null or as defaults, so an empty record gives an
    // empty object.
    EXPECT_EQ(StyleFile().toJSON(), json::object());
}

TEST(StyleCodec, RefusesToWriteNumbersJSONCannotCarry) {
    // The JSON library would write such numbers as null without complaint, and null reads back as
    // the default, so the value would change unnoticed. encode throws instead and encodeList
    // returns nullopt.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        ChartStyle s("Kaputt", ChartConfig());
        s.shadow.blur = bad;
        EXPECT_THROW(StyleCodec::encode(s), StyleCodec::EncodingError);
        EXPECT_EQ(StyleFile::encodeList({StyleFile(s, true)}), std::nullopt);
    }
    try {
        ChartStyle s("Kaputt", ChartConfig());
        s.lineWidth = std::numeric_limits<double>::quiet_NaN();
        StyleCodec::encode(s);
        // Reached only when encode does not throw; without it the test would pass in that case.
        FAIL();
    } catch (const StyleCodec::EncodingError& e) {
        EXPECT_STREQ(e.what(),
                     "Die Vorlage enthält einen Zahlenwert, der sich nicht als JSON schreiben lässt.");
    }
}

TEST(StyleCodec, SuggestedFileNames) {
    // Each character that is replaced gives one dash, so the six in the fourth case give six.
    // Blanks at the ends go, a line break inside the name stays, and a name with nothing left
    // becomes "Vorlage".
    const std::pair<std::string, std::string> cases[] = {
        {"A/B: C?", "A-B- C-.json"},
        {"  ", "Vorlage.json"},
        {"", "Vorlage.json"},
        {"\\*\"<>|", "------.json"},
        {" \tGrün „hell“\u00A0", "Grün „hell“.json"},
        {"Zeile\nzwei", "Zeile\nzwei.json"},
    };
    for (const auto& [name, file] : cases)
        EXPECT_EQ(StyleCodec::fileName(ChartStyle(name, ChartConfig())), file);
}

TEST(StyleFile, StoredListKeepsIdsAndFailsAsAWhole) {
    ChartStyle a("Erste", ChartConfig::defaults(ChartKind::bar));
    a.colors = std::vector<RGBColor>{{1, 0, 0}};
    const auto builtIn = ChartStyle::builtIn();
    // The ids must be included: the comparisons with a and builtIn[0] below cover the whole style,
    // id and all.
    const std::vector<StyleFile> records{StyleFile(a, true), StyleFile(builtIn[0], true)};
    const auto text = StyleFile::encodeList(records);
    ASSERT_TRUE(text);
    const auto read = StyleFile::decodeList(*text);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, records);
    EXPECT_EQ((*read)[0].style("Vorlage"), a);
    EXPECT_EQ((*read)[1].style("Vorlage"), builtIn[0]);

    // An empty list is a valid result and must stay distinct from nullopt, which means unreadable.
    EXPECT_EQ(StyleFile::decodeList("[]"), std::vector<StyleFile>{});
    // One bad record makes the whole list unreadable; the good records are not returned on their
    // own.
    EXPECT_EQ(StyleFile::decodeList(R"([{"name": "gut"}, {"name": 1}])"), std::nullopt);
    EXPECT_EQ(StyleFile::decodeList(R"([{"name": "gut"}, 5])"), std::nullopt);
    EXPECT_EQ(StyleFile::decodeList(R"({"name": "gut"})"), std::nullopt);
    EXPECT_EQ(StyleFile::decodeList("[{"), std::nullopt);
}

namespace {
// A document of a random kind with a random look inside the file's limits and colours of whole
// 8-bit steps (what a hex text can carry), some rows with own colours.
ChartConfig randomDocument(std::mt19937& rng) {
    // All helpers draw from the one generator, so adding, removing or moving a draw changes every
    // document after it.
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
    auto color = [&] {
        auto byte = [&] { return std::uniform_int_distribution<int>(0, 255)(rng) / 255.0; };
        return RGBColor{byte(), byte(), byte()};
    };
    // Both bounds are inclusive, so allChartKinds must have at least six entries.
    ChartConfig c = ChartConfig::defaults(allChartKinds[std::uniform_int_distribution<size_t>(0, 5)(rng)]);
    // Cuts the default rows or adds copies of a simple one, giving 2 to 10 rows.
    c.segments.resize(std::uniform_int_distribution<size_t>(2, 10)(rng), SegmentInput::make("1", "x"));
    for (SegmentInput& row : c.segments)
        if (chance(0.3)) row.colorOverride = color();
    // Either unset or 1 to 10 colours. An empty list would come back as none and an eleventh
    // colour would be cut, and both would break the comparison after decoding.
    if (chance(0.5)) {
        c.palette.emplace();
        for (int i = std::uniform_int_distribution<int>(1, 10)(rng); i > 0; --i)
            c.palette->push_back(color());
    }
    if (chance(0.5)) c.paletteScheme = chance(0.5) ? "valmo" : "petrol";
    if (chance(0.5)) c.lineColor = color();
    c.fontFamily = chance(0.5) ? "Source Sans Pro" : "DejaVu Sans";
    // This and the ranges below are the limits the decoder applies. A value outside would come
    // back moved to a bound and no longer equal the captured one.
    c.outline = {chance(0.5), color(), uniform(1, 20)};
    // Braced initialisers are evaluated from left to right, so the draws happen in the written
    // order.
    c.shadow = {chance(0.5),   chance(0.5),     chance(0.5),    color(),
                uniform(0, 1), uniform(0, 100), uniform(0, 80), uniform(0, 360)};
    c.background = std::array{BackgroundMode::black, BackgroundMode::white, BackgroundMode::custom,
                              BackgroundMode::transparent}[std::uniform_int_distribution<int>(0, 3)(rng)];
    c.customBackground = color();
    c.gapWidth = uniform(0, 20);
    c.ringWidth = uniform(0.15, 0.85);
    c.barGap = uniform(0, 0.8);
    c.barCorner = uniform(0, 40);
    c.showBaseline = chance(0.5);
    c.barColorMode = chance(0.5) ? BarColorMode::single : BarColorMode::multi;
    if (chance(0.5)) c.barColor = color();
    c.lineWidth = uniform(1, 40);
    c.showPoints = chance(0.5);
    c.smoothLine = chance(0.5);
    c.areaOpacity = uniform(0, 1);
    return c;
}
} // namespace

TEST(StyleCodec, ACapturedLookSurvivesTheFileOntoAnyDocument) {
    std::mt19937 rng(20240611); // fixed seed: the same documents on every run
    for (int round = 0; round < 200; ++round) {
        const ChartConfig source = randomDocument(rng);
        const ChartStyle captured("Look " + std::to_string(round), source);
        // The file carries the style's own name, so the name "egal" from the file name must not
        // appear in the result.
        const ChartStyle decoded = StyleCodec::decode(StyleCodec::encode(captured), "egal.json");

        ChartStyle sameId = decoded;
        // The fresh id is the one difference allowed. With it evened out, every other field must
        // be equal, doubles to the last bit.
        sameId.id = captured.id;
        EXPECT_EQ(sameId, captured) << "round " << round;

        for (ChartKind kind : allChartKinds) {
            ChartConfig target = ChartConfig::defaults(kind);
            // One row has its own colour, so apply also meets a document with such a row. The grey
            // 0.5 is no whole 8-bit step, but it belongs to the target and does not pass through
            // the file.
            target.segments[1].colorOverride = RGBColor{0.5, 0.5, 0.5};
            ChartConfig viaFile = target;
            ChartConfig direct = target;
            // Both copies start equal, so a difference after the two calls can come only from the
            // way through the file.
            decoded.apply(viaFile);
            captured.apply(direct);
            EXPECT_EQ(viaFile, direct) << "round " << round << ", " << rawValue(kind);
        }
    }
}
