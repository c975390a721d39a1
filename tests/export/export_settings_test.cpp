// Export settings: raw values, frame sizes and titles, frame counts, the strict JSON form, errors.
#include "export/export_error.h"
#include "export/export_settings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace kelvaron;

// The loops take their values from the `all…` lists, so an enumerator added to a list is covered
// without touching this test.
TEST(ExportSettings, RawValuesRoundTripAndRejectNearMisses) {
    for (auto c : allExportCodecs) EXPECT_EQ(exportCodecFromRaw(rawValue(c)), c);
    for (auto r : allExportResolutions) EXPECT_EQ(exportResolutionFromRaw(rawValue(r)), r);
    for (auto f : allFrameRates) EXPECT_EQ(frameRateFromRaw(rawValue(f)), f);
    for (auto a : allAlphaModes) EXPECT_EQ(alphaModeFromRaw(rawValue(a)), a);
    // A round trip still passes if a name changes in both directions at once. These literals pin
    // the spelling itself.
    EXPECT_EQ(rawValue(ExportCodec::prores422HQ), "prores422HQ");
    EXPECT_EQ(rawValue(FrameRate::fps2997), "fps2997");
    EXPECT_EQ(rawValue(AlphaMode::premultiplied), "premultiplied");
    // Each text is a real name apart from case or one space, or is empty. The lookup must neither
    // trim nor fold case, and it answers with nullopt instead of throwing.
    for (const char* text : {"H264", "h264 ", " h264", "", "prores422hq", "ProRes4444"})
        EXPECT_EQ(exportCodecFromRaw(text), std::nullopt) << text;
    EXPECT_EQ(frameRateFromRaw("fps29.97"), std::nullopt);
}

TEST(ExportSettings, ProResDecidesTheContainer) {
    EXPECT_TRUE(isProRes(ExportCodec::prores422HQ));
    EXPECT_TRUE(isProRes(ExportCodec::prores4444));
    EXPECT_FALSE(isProRes(ExportCodec::h264));
    EXPECT_FALSE(isProRes(ExportCodec::hevc));
}

TEST(ExportSettings, FrameSizesAndTitles) {
    struct Case {
        ExportResolution resolution;
        const char* landscape;
        const char* portrait;
    };
    const Case cases[] = {
        {ExportResolution::hd720, "1280 × 720 (HD)", "720 × 1280 (HD)"},
        {ExportResolution::hd1080, "1920 × 1080 (Full HD)", "1080 × 1920 (Full HD)"},
        {ExportResolution::qhd1440, "2560 × 1440 (QHD)", "1440 × 2560 (QHD)"},
        {ExportResolution::uhd2160, "3840 × 2160 (4K UHD)", "2160 × 3840 (4K UHD)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(title(c.resolution, CanvasFormat::landscape), c.landscape);
        EXPECT_EQ(title(c.resolution, CanvasFormat::portrait), c.portrait);
        const FrameSize l = frameSize(c.resolution, CanvasFormat::landscape);
        // This ties portrait to landscape only by swapping the sides, so a wrong pair of numbers
        // would pass. The 1920 × 1080 check after the loop anchors one size absolutely.
        EXPECT_EQ(frameSize(c.resolution, CanvasFormat::portrait), (FrameSize{l.height, l.width}));
    }
    EXPECT_EQ(frameSize(ExportResolution::hd1080, CanvasFormat::landscape), (FrameSize{1920, 1080}));
}

TEST(ExportSettings, RatesAreExactRatios) {
    EXPECT_EQ(ratio(FrameRate::fps23976), (RateRatio{24000, 1001}));
    EXPECT_EQ(ratio(FrameRate::fps2997), (RateRatio{30000, 1001}));
    EXPECT_EQ(ratio(FrameRate::fps5994), (RateRatio{60000, 1001}));
    EXPECT_EQ(ratio(FrameRate::fps50), (RateRatio{50, 1}));
    // Exact comparison of doubles works here: 30000 and 1001 are both representable and divided
    // once. A rounded 29.97 would fail, as the quotient is about 29.97003.
    EXPECT_EQ(ratio(FrameRate::fps2997).value(), 30000.0 / 1001.0);
}

TEST(ExportSettings, FrameCount) {
    struct Case {
        FrameRate rate;
        double duration;
        std::int64_t frames;
    };
    // The expected count is duration times rate, rounded to the nearest whole with halves upwards,
    // and at least 1. At 25 fps, 0.5 s gives 12.5 and so 13, while 0.019 s gives 0.475, which
    // rounds to 0 and is raised to 1. At 30000/1001, 60 s gives 1798.2 and so 1798, which rules
    // out rounding up throughout.
    const Case cases[] = {
        {FrameRate::fps23976, 5.0, 120}, {FrameRate::fps24, 5.0, 120}, {FrameRate::fps25, 5.0, 125},
        {FrameRate::fps2997, 5.0, 150},  {FrameRate::fps30, 5.0, 150}, {FrameRate::fps50, 5.0, 250},
        {FrameRate::fps5994, 5.0, 300},  {FrameRate::fps60, 5.0, 300}, {FrameRate::fps25, 0.5, 13},
        {FrameRate::fps25, 0.0, 1},      {FrameRate::fps25, 0.019, 1}, {FrameRate::fps25, -3.0, 1},
        {FrameRate::fps60, 0.0083, 1},   {FrameRate::fps25, 0.06, 2},  {FrameRate::fps2997, 60.0, 1798},
    };
    for (const Case& c : cases) {
        ExportSettings s;
        s.frameRate = c.rate;
        EXPECT_EQ(s.frameCount(c.duration), c.frames) << rawValue(c.rate) << " " << c.duration;
    }
    ExportSettings s;
    // NaN counts as one frame, like zero and negative durations. Infinity and 1e300 must throw
    // instead, because their product with the rate fits no 64-bit integer.
    EXPECT_EQ(s.frameCount(std::nan("")), 1);
    EXPECT_THROW(s.frameCount(std::numeric_limits<double>::infinity()), std::out_of_range);
    EXPECT_THROW(s.frameCount(1e300), std::out_of_range);
}

TEST(ExportSettings, EqualityIsFieldByField) {
    ExportSettings a, b;
    EXPECT_EQ(a, b);
    b.alphaMode = AlphaMode::premultiplied;
    EXPECT_NE(a, b);
    // Spells out the defaults, which the frame count checks on an unchanged `ExportSettings` also
    // use.
    EXPECT_EQ(a, (ExportSettings{ExportCodec::prores422HQ, ExportResolution::hd1080, FrameRate::fps25,
                                 AlphaMode::straight}));
}

TEST(ExportSettings, JsonRoundTripAndDefaultForm) {
    const ExportSettings defaults;
    // Parsed values are compared, not text, so key order and white space don't matter.
    EXPECT_EQ(defaults.toJSON(), nlohmann::json::parse(R"({"codec":"prores422HQ","resolution":"hd1080",
        "frameRate":"fps25","alphaMode":"straight"})"));
    for (auto c : allExportCodecs)
        for (auto f : allFrameRates) {
            // Resolution and alpha mode differ from the defaults, so a decoder that skipped either
            // key and kept its default would be caught.
            const ExportSettings s{c, ExportResolution::uhd2160, f, AlphaMode::premultiplied};
            EXPECT_EQ(ExportSettings::fromJSON(nlohmann::json::parse(s.toJSON().dump())), s);
        }
    // An unknown key is ignored; strictness applies to the four known ones.
    const auto extra = nlohmann::json::parse(
        R"({"codec":"hevc","resolution":"hd720","frameRate":"fps60","alphaMode":"straight","x":[1]})");
    EXPECT_EQ(ExportSettings::fromJSON(extra), (ExportSettings{ExportCodec::hevc, ExportResolution::hd720,
                                                               FrameRate::fps60, AlphaMode::straight}));
}

TEST(ExportSettings, JsonDecodingIsStrictAsAWhole) {
    // Every entry is well-formed JSON, so the refusal has to come from `fromJSON` and not from the
    // parser. One bad field rejects the whole object; no default stands in for it.
    const char* refused[] = {
        R"({"codec":"h264","resolution":"hd720","frameRate":"fps60"})",
        R"({"codec":"H264","resolution":"hd720","frameRate":"fps60","alphaMode":"straight"})",
        R"({"codec":"h264","resolution":"hd720","frameRate":60,"alphaMode":"straight"})",
        R"({"codec":"h264","resolution":null,"frameRate":"fps60","alphaMode":"straight"})",
        R"({"codec":"h264","resolution":"hd720","frameRate":"fps60","alphaMode":" straight"})",
        R"(["h264","hd720","fps60","straight"])",
        R"("prores422HQ")",
        R"({})",
    };
    for (const char* text : refused)
        EXPECT_THROW(ExportSettings::fromJSON(nlohmann::json::parse(text)), ExportSettingsDecodeError)
            << text;
    try {
        // Relies on the first entry being the one without `alphaMode`. The loop already demands
        // the throw, so only the wording is checked here.
        ExportSettings::fromJSON(nlohmann::json::parse(refused[0]));
    } catch (const ExportSettingsDecodeError& e) {
        EXPECT_STREQ(e.what(), "Exporteinstellungen: „alphaMode“ fehlt.");
    }
}

TEST(ExportError, Descriptions) {
    EXPECT_STREQ(ExportError::cancelled().what(), "Export abgebrochen.");
    EXPECT_EQ(ExportError::cancelled().errorDescription(), "Export abgebrochen.");
    EXPECT_EQ(ExportError::setup("x").errorDescription(), "Export konnte nicht starten: x");
    EXPECT_EQ(ExportError::failed("Schreibfehler").errorDescription(),
              "Export fehlgeschlagen: Schreibfehler");
    EXPECT_EQ(ExportError::failed("Schreibfehler").kind(), ExportError::Kind::failed);
    // `message()` is the bare detail without the German prefix that `errorDescription()` puts
    // before it; a cancelled export has none.
    EXPECT_EQ(ExportError::setup("x").message(), "x");
    EXPECT_TRUE(ExportError::cancelled().message().empty());
}
