// The application model's state: first start, start options, migration, the style list, the change
// handlers, the debounced save and the preview ring, on real settings files in the test's temporary
// configuration folder.
#include "app/app_model.h"
#include "app_test_support.h"
#include "export/export_settings.h"
#include "model/chart_config_json.h"
#include "model/style_file.h"

#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

// Dereferences the result of encode unchecked, so pass only documents that encode. The QByteArray
// type matters as well: storedData gives nothing for a value of another type.
QByteArray documentBytes(const ChartConfig& c) {
    return QByteArray::fromStdString(*ChartConfigJSON::encode(c));
}

// Reads through a fresh QSettings, so it sees what the model has written and not what it holds in
// memory. An absent key, a value that is not a byte array and bytes that do not decode all end as
// nullopt; callers add value_or(ChartConfig()) so that a missing document fails the comparison
// instead of being dereferenced.
std::optional<ChartConfig> storedDocument(const QString& key) {
    auto data = storedData(key);
    if (!data) return std::nullopt;
    return ChartConfigJSON::decode(*data);
}

// Takes the document by value, so the model's own copy stays untouched until the result is passed
// to setConfig.
ChartConfig withHeadline(ChartConfig c, std::string headline) {
    c.headline = std::move(headline);
    return c;
}

} // namespace

TEST(AppModel, FirstStartGivesDefaultsSeedsTheBuiltInStylesAndShowsTheStartPage) {
    // Declared before the model in each test, so it is destroyed after it: a save that the model
    // still writes on its way out is cleared too and cannot reach the next test.
    FreshStores stores;
    AppModel model({"kelvaron"});
    EXPECT_EQ(model.screen(), std::nullopt);
    EXPECT_EQ(model.config().kind, ChartKind::pie);
    // The document being edited and the entry for its kind in the stored map are separate values
    // that have to agree from the start.
    EXPECT_EQ(model.config(), model.stored().at(ChartKind::pie));
    EXPECT_EQ(model.format(), CanvasFormat::landscape);
    EXPECT_EQ(model.exportSettings(), ExportSettings{});
    EXPECT_EQ(model.defaultStyleID(), std::nullopt);
    EXPECT_TRUE(model.validation().parsed.has_value());
    EXPECT_NE(model.renderer(), nullptr);
    EXPECT_TRUE(model.playback().isPlaying());
    EXPECT_DOUBLE_EQ(model.playback().total(), model.config().buildDuration + model.config().holdDuration);
    for (ChartKind kind : allChartKinds) {
        const auto& doc = model.stored().at(kind);
        EXPECT_EQ(doc.kind, kind);
        EXPECT_EQ(doc.segments.size(), isCircular(kind) ? 3u : 4u) << rawValue(kind);
    }

    const auto builtIn = ChartStyle::builtIn();
    ASSERT_EQ(model.styles().size(), builtIn.size());
    QStringList schemes;
    for (const auto& s : builtIn) schemes << QString::fromStdString(*s.scheme);
    // List comparison depends on order, and the seeded names are expected in sorted order whatever
    // order builtIn() uses.
    schemes.sort();
    QVariant seeded = storedValue("kelvaron.styles.builtin.v1");
    // The settings file does not tell a list of one string from a plain string, so a single seeded
    // scheme reads back as a QString. Both shapes are brought to a list before comparing.
    EXPECT_EQ(seeded.typeId() == QMetaType::QString ? QStringList{seeded.toString()} : seeded.toStringList(),
              schemes);
    auto list = StyleFile::decodeList(storedData("kelvaron.styles.v1").value_or(""));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), builtIn.size());
    EXPECT_EQ((*list)[0].id, model.styles()[0].id); // stored with ids
    // Nothing else is written before the user edits.
    EXPECT_FALSE(storedValue("kelvaron.config.v1").isValid());
    EXPECT_FALSE(storedValue("kelvaron.format.v1").isValid());
    EXPECT_FALSE(storedValue("kelvaron.export.v1").isValid());
}

TEST(AppModel, StartOptionsOpenAKindAndOverrideTheStoredFormat) {
    // Each row pairs a command line with the expected result. Values must match in case ("Pie"
    // opens nothing), an option at the end without a value is ignored, and the first of a repeated
    // option decides even if its value is invalid: "Landscape" followed by "landscape" leaves the
    // stored portrait in force.
    struct Case {
        QStringList arguments;
        std::optional<ChartKind> screen;
        CanvasFormat format; // the stored format is portrait
    };
    const Case cases[] = {
        {{"kelvaron", "--open", "column", "--format", "landscape"},
         ChartKind::column,
         CanvasFormat::landscape},
        {{"kelvaron", "--format", "portrait", "--open", "area"}, ChartKind::area, CanvasFormat::portrait},
        {{"kelvaron", "--open", "Pie"}, std::nullopt, CanvasFormat::portrait},
        {{"kelvaron", "--open"}, std::nullopt, CanvasFormat::portrait},
        {{"kelvaron", "--open", "donut", "--open", "bar"}, ChartKind::donut, CanvasFormat::portrait},
        {{"kelvaron", "--format", "Landscape", "--format", "landscape"},
         std::nullopt,
         CanvasFormat::portrait},
        {{"kelvaron", "--format"}, std::nullopt, CanvasFormat::portrait},
    };
    for (const Case& k : cases) {
        FreshStores stores;
        // Has to be stored before the model is built, because the constructor is where the format
        // is read.
        setStored("kelvaron.format.v1", "portrait");
        AppModel model(k.arguments);
        const std::string name = k.arguments.join(' ').toStdString();
        EXPECT_EQ(model.screen(), k.screen) << name;
        // Without a start screen the model still holds a document, the pie one.
        EXPECT_EQ(model.config().kind, k.screen.value_or(ChartKind::pie)) << name;
        EXPECT_EQ(model.format(), k.format) << name;
        EXPECT_EQ(storedValue("kelvaron.format.v1").toString(), "portrait") << name; // not written
    }
}

TEST(AppModel, ShowOptionsRaiseTheirFlagsASecondAfterStart) {
    FreshStores stores;
    AppModel model({"kelvaron", "--show-export", "--show-styles"});
    EXPECT_FALSE(model.showExport());
    EXPECT_FALSE(model.showStyles());
    QSignalSpy styles(&model, &AppModel::showStylesChanged);
    // The wait runs the event loop, which the delayed flags need, and returns at the signal; 5000
    // ms is just the upper limit. The export flag is not waited for separately, so it must be up
    // by then too.
    ASSERT_TRUE(styles.wait(5000));
    EXPECT_TRUE(model.showExport());
    EXPECT_TRUE(model.showStyles());
}

TEST(AppModel, FormerSettingsAreCopiedOnlyWhileThereIsNoPieDocument) {
    FreshStores stores;
    ChartConfig former = withHeadline(ChartConfig::defaults(ChartKind::pie), "Alt");
    ExportSettings formerExport{ExportCodec::hevc, ExportResolution::hd720, FrameRate::fps50,
                                AlphaMode::straight};
    // With an empty application name QSettings uses a file named after the organization alone,
    // directly in the configuration folder: local.quirn.app.conf.
    setStored("quirn.config.v1", documentBytes(former), "local.quirn.app", QString());
    setStored("quirn.export.v1", QByteArray::fromStdString(formerExport.toJSON().dump()), "local.quirn.app",
              QString());
    const std::string formerFile = readText(configHome() / "local.quirn.app.conf");
    {
        AppModel model({"kelvaron"});
        EXPECT_EQ(model.config().headline, "Alt");
        EXPECT_EQ(model.exportSettings(), formerExport);
        // This edit gives the application a pie document of its own. It is still pending here and
        // reaches the store when the model is destroyed at the end of the block.
        model.setConfig(withHeadline(model.config(), "Neu"));
    }
    // Once the pie document is the application's own, the former one is no longer read.
    setStored("quirn.config.v1", documentBytes(withHeadline(former, "Anders")), "local.quirn.app", QString());
    AppModel model({"kelvaron"});
    EXPECT_EQ(model.config().headline, "Neu");
    EXPECT_NE(readText(configHome() / "local.quirn.app.conf"), formerFile); // only the test changed it
}

TEST(AppModel, ADeletedBuiltInStyleStaysDeletedAndANameClashGetsTheProductName) {
    FreshStores stores;
    std::string valmoID;
    {
        AppModel model({"kelvaron"});
        ASSERT_FALSE(model.styles().empty());
        valmoID = model.styles()[0].id;
        model.deleteStyle(valmoID);
    }
    {
        AppModel model({"kelvaron"});
        // An empty list after deleting one id also means that builtIn() yields a single style. A
        // second built-in style would break this check and the count of two below.
        EXPECT_TRUE(model.styles().empty());
    }
    // A list of the user's own with a style named like the built-in one, before it was seeded.
    FreshStores::clear();
    const std::string builtInName = ChartStyle::builtIn()[0].name;
    ChartStyle own(builtInName, ChartConfig());
    // The list is stored without the key that records seeded styles, so the model finds the user's
    // styles but still has the built-in one to add.
    setStored("kelvaron.styles.v1",
              QByteArray::fromStdString(*StyleFile::encodeList({StyleFile(own, true)})));
    AppModel model({"kelvaron"});
    ASSERT_EQ(model.styles().size(), 2u);
    // The user's style keeps its place, id and name; the built-in one comes after it and is the
    // one renamed.
    EXPECT_EQ(model.styles()[0].id, own.id);
    EXPECT_EQ(model.styles()[1].name, builtInName + " (Kelvaron)");
}

TEST(AppModel, TheDefaultStyleIsRestoredAndLaidOverDocumentsWithoutStoredData) {
    ChartStyle style("Blau", ChartConfig());
    style.background = BackgroundMode::white;
    style.lineWidth = 3;
    struct Case {
        std::string storedID;
        bool restored;
    };
    std::string lower = style.id;
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // can hold.
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    // The stored id is matched without regard to case, yet the model reports the style's own
    // spelling. The last two cases are a text that is no UUID and a well-formed one that belongs
    // to no style in the list; both leave no default.
    for (const Case& k : {Case{style.id, true}, Case{lower, true}, Case{"nicht-eine-uuid", false},
                          Case{"00000000-0000-4000-8000-000000000000", false}}) {
        FreshStores stores;
        setStored("kelvaron.styles.builtin.v1", QStringList{"valmo"});
        setStored("kelvaron.styles.v1",
                  QByteArray::fromStdString(*StyleFile::encodeList({StyleFile(style, true)})));
        setStored("kelvaron.styles.default.v1", QString::fromStdString(k.storedID));
        // Line gets a stored document and bar does not, so one model shows both outcomes: with the
        // default restored, bar turns white while line stays black.
        setStored("kelvaron.config.line.v1", documentBytes(ChartConfig::defaults(ChartKind::line)));
        AppModel model({"kelvaron"});
        EXPECT_EQ(model.defaultStyleID(), k.restored ? std::optional(style.id) : std::nullopt) << k.storedID;
        EXPECT_EQ(model.stored().at(ChartKind::bar).background,
                  k.restored ? BackgroundMode::white : BackgroundMode::black)
            << k.storedID;
        // A stored document keeps its own look.
        EXPECT_EQ(model.stored().at(ChartKind::line).background, BackgroundMode::black) << k.storedID;
    }
}

TEST(AppModel, AnEqualDocumentNotifiesButChangesNothing) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    QSignalSpy config(&model, &AppModel::configChanged), validation(&model, &AppModel::validationChanged);
    // Kept to compare addresses: the same pointer after the assignment shows that the renderer was
    // not rebuilt.
    const FrameRenderer* renderer = model.renderer();
    model.setConfig(model.config());
    EXPECT_EQ(config.count(), 1);
    EXPECT_EQ(validation.count(), 0);
    EXPECT_EQ(model.renderer(), renderer);
    EXPECT_FALSE(model.isSavePending());
}

TEST(AppModel, AnEditStoresTheDocumentForItsKindRebuildsAndSavesHalfASecondAfterTheLastEdit) {
    FreshStores stores;
    AppModel model({"kelvaron", "--open", "bar"});
    QSignalSpy validation(&model, &AppModel::validationChanged);
    // The loop never returns to the event loop, so a timer cannot fire between the edits.
    // Validation runs ten times, once per edit, while the store is still empty afterwards.
    for (int i = 1; i <= 10; ++i) model.setConfig(withHeadline(model.config(), "Stand " + std::to_string(i)));
    EXPECT_EQ(validation.count(), 10);
    EXPECT_EQ(model.stored().at(ChartKind::bar).headline, "Stand 10");
    EXPECT_TRUE(model.isSavePending());
    EXPECT_FALSE(storedValue("kelvaron.config.bar.v1").isValid());
    // qWaitFor processes events, without which the delayed save would not run. The 10000 ms are a
    // limit for slow machines, not the expected delay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isSavePending(); }, 10000));
    EXPECT_EQ(storedDocument("kelvaron.config.bar.v1").value_or(ChartConfig()).headline, "Stand 10");
    EXPECT_FALSE(storedValue("kelvaron.config.v1").isValid()); // the pie document was not edited
}

// The program's model goes after the application's aboutToQuit, which saves the same way.
TEST(AppModel, APendingSaveIsWrittenWhenTheModelGoes) {
    FreshStores stores;
    {
        // The inner block ends the model's life with both a document and export settings unsaved,
        // so its destruction has to write the two. The second model then loads them from the
        // store.
        AppModel model({"kelvaron"});
        model.setConfig(withHeadline(model.config(), "Zuletzt"));
        ExportSettings settings = model.exportSettings();
        settings.frameRate = FrameRate::fps60;
        model.setExportSettings(settings);
        EXPECT_TRUE(model.isSavePending());
    }
    EXPECT_EQ(storedDocument("kelvaron.config.v1").value_or(ChartConfig()).headline, "Zuletzt");
    AppModel model({"kelvaron"});
    EXPECT_EQ(model.config().headline, "Zuletzt");
    EXPECT_EQ(model.exportSettings().frameRate, FrameRate::fps60);
}

TEST(AppModel, ANewFontFamilyClearsTheFacesItLacksAndRunsTheHandlerAgain) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    ChartConfig c = model.config();
    c.fontStyles.headline = "Semibold"; // the family stays: nothing is cleaned
    c.fontStyles.labels = "Book";
    model.setConfig(c);
    EXPECT_EQ(model.config().fontStyles.labels, "Book");

    c = model.config();
    c.fontFamily = "DejaVu Sans"; // has "Book", lacks "Semibold"
    // Created after the first setConfig, so that assignment is not part of the count.
    QSignalSpy config(&model, &AppModel::configChanged);
    model.setConfig(c);
    EXPECT_EQ(config.count(), 2); // once for the assignment, once for the cleaned document
    EXPECT_EQ(model.config().fontStyles.headline, std::nullopt);
    EXPECT_EQ(model.config().fontStyles.labels, "Book");
    // The stored map must hold the cleaned document, not the one that was assigned.
    EXPECT_EQ(model.stored().at(ChartKind::pie), model.config());
    model.saveNow();
    EXPECT_EQ(storedDocument("kelvaron.config.v1").value_or(ChartConfig()).fontStyles.headline, std::nullopt);
}

TEST(AppModel, ATransparentBackgroundSwitchesTheCodecToProRes4444) {
    // From every codec but ProRes 4444, ProRes 422 HQ among them (not just "any ProRes"); the other
    // three settings stay as they were.
    for (ExportCodec codec : {ExportCodec::h264, ExportCodec::hevc, ExportCodec::prores422HQ}) {
        SCOPED_TRACE(std::string(rawValue(codec)));
        FreshStores stores;
        AppModel model({"kelvaron"});
        const ExportSettings settings{codec, ExportResolution::qhd1440, FrameRate::fps50,
                                      AlphaMode::premultiplied};
        model.setExportSettings(settings);
        // Saving the old codec first makes the later check meaningful: the store then holds a
        // value that the switch has to replace.
        model.saveNow();
        ChartConfig c = model.config();
        c.background = BackgroundMode::transparent;
        model.setConfig(c);
        ExportSettings expected = settings;
        expected.codec = ExportCodec::prores4444;
        EXPECT_EQ(model.exportSettings(), expected);
        EXPECT_EQ(model.availableCodecs(), std::vector{ExportCodec::prores4444});
        model.saveNow();
        const auto stored =
            ExportSettings::fromJSON(nlohmann::json::parse(storedData("kelvaron.export.v1").value()));
        EXPECT_EQ(stored, expected);
    }
}

TEST(AppModel, AFormatChangeIsWrittenAtOnceRebuildsAndRestartsTheClock) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    // Moves the clock away from zero, so that a time of 0 after the format change proves a
    // restart.
    model.playback().seek(2.0);
    QSignalSpy validation(&model, &AppModel::validationChanged);
    model.setFormat(CanvasFormat::portrait);
    EXPECT_EQ(storedValue("kelvaron.format.v1").toString(), "portrait");
    EXPECT_EQ(validation.count(), 1);
    auto frame = model.previewImage(90, 160, 4.0);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(model.playback().isPlaying());
    // Exact comparison works because the test has not returned to the event loop since the change,
    // even though a frame was drawn.
    EXPECT_EQ(model.playback().time(), 0);
    EXPECT_FALSE(model.isSavePending());
}

TEST(AppModel, PreviewFramesStayUntilTwoMoreAreDrawnAndNoneWithoutRows) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    EXPECT_EQ(model.previewImage(0, 100, 1.0), nullptr);
    EXPECT_EQ(model.previewImage(100, 0, 1.0), nullptr);

    auto first = model.previewImage(160, 90, 4.0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width(), 160);
    EXPECT_EQ(first->height(), 90);
    // A pixel takes 4 bytes, so a row needs at least 640; it may be longer. Offsets and sizes
    // below therefore use the stride and not the width.
    EXPECT_GE(first->stride(), 160 * 4);
    const size_t bytes = size_t(first->stride()) * 90;
    // A copy of the pixels to compare with later, since the frame's own memory is what further
    // draws might overwrite.
    std::vector<std::uint8_t> copy(first->data(), first->data() + bytes);
    // The middle of a finished pie is drawn (not the empty bitmap).
    const std::uint8_t* centre = first->data() + 45 * first->stride() + 80 * 4;
    EXPECT_GT(centre[3], 0);
    // Drawn at time 0 rather than 4, so writing into the first frame's memory would show up as
    // changed bytes.
    auto second = model.previewImage(160, 90, 0.0);
    auto third = model.previewImage(160, 90, 0.0);
    EXPECT_EQ(std::memcmp(first->data(), copy.data(), bytes), 0);
    EXPECT_NE(second->data(), first->data());
    EXPECT_NE(third->data(), first->data());
    EXPECT_NE(third->data(), second->data());
    // Three bitmaps take turns, so the fourth frame reuses the memory of the first. From here on
    // `first` no longer holds its old picture.
    EXPECT_EQ(model.previewImage(160, 90, 0.0)->data(), first->data()); // the ring comes round

    auto resized = model.previewImage(320, 180, 4.0);
    ASSERT_TRUE(resized);
    EXPECT_EQ(resized->width(), 320);

    ChartConfig c = model.config();
    // No value parses as a number now, which leaves no rows: the renderer goes, and previewImage
    // gives null even for a valid size.
    for (auto& row : c.segments) row.value = "x";
    model.setConfig(c);
    EXPECT_EQ(model.validation().parsed, std::nullopt);
    EXPECT_EQ(model.renderer(), nullptr);
    EXPECT_EQ(model.previewImage(160, 90, 1.0), nullptr);
    // The length comes from the document's two durations, so it remains defined when there is
    // nothing to draw.
    EXPECT_DOUBLE_EQ(model.playback().total(), c.buildDuration + c.holdDuration);
}
