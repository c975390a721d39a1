// Exports through the model: the codecs offered, the suggested file name, the gate, a real clip read
// back with ffprobe, progress per mille, cancelling, edits while the export runs, and the model going
// away in the middle of one.
#include "app/app_model.h"
#include "app_test_support.h"
#include "export/export_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelvaron;
using namespace kelvaron::testing;

namespace {

// A document of `seconds` length in total.
ChartConfig lasting(ChartConfig c, double build, double hold) {
    // The document is taken by value, so the caller's copy stays as it was. The frame count
    // follows from the total: 1.0 + 1.0 seconds at 25 fps make 50 frames.
    c.buildDuration = build;
    c.holdDuration = hold;
    return c;
}

// Waits for the export's result (the cancel flag and the progress both gone); false when it did not come.
[[nodiscard]] bool waitForResult(AppModel& model) {
    // qWaitFor runs the event loop while it waits, which the progress updates queued by the export
    // need in order to arrive. With no export started both are already gone and this is true at
    // once, so a test checks the start separately where it matters. The limit is two minutes.
    return QTest::qWaitFor([&] { return !model.cancelFlag() && !model.exportProgress(); }, 120000);
}

// One hash per decoded frame, so two clips are compared by their pictures and not by the bytes of
// their containers. Standard error is merged into the result, so a failed ffmpeg run shows its
// reason in the text.
std::string frameHashes(const std::filesystem::path& file) {
    return run("ffmpeg -nostdin -v error -i " + quoted(file) + " -f framemd5 - 2>&1");
}

// Small pictures at a low rate keep the exports short. Tests that need a larger picture or another
// rate spell out their settings.
ExportSettings settings720(ExportCodec codec = ExportCodec::prores422HQ) {
    return {codec, ExportResolution::hd720, FrameRate::fps25, AlphaMode::straight};
}

} // namespace

TEST(Export, SuggestedFileNamesCarryKindFormatSizeRateAndCodec) {
    struct Case {
        ChartKind kind;
        CanvasFormat format;
        BackgroundMode background;
        ExportSettings settings;
        const char* name;
    };
    // The expected names show which parts are optional: "9x16" appears for portrait and nothing
    // for landscape, and "Alpha" appears for a transparent background, not for ProRes 4444 as such
    // (the white area chart has none). Both ProRes codecs give .mov, HEVC and H.264 give .mp4.
    const Case cases[] = {
        {ChartKind::bar, CanvasFormat::landscape, BackgroundMode::black, ExportSettings{},
         "Kelvaron_Balken_1080p25_ProRes422HQ.mov"},
        {ChartKind::column,
         CanvasFormat::portrait,
         BackgroundMode::black,
         {ExportCodec::hevc, ExportResolution::uhd2160, FrameRate::fps2997, AlphaMode::straight},
         "Kelvaron_Saeulen_9x16_2160p2997_HEVC.mp4"},
        {ChartKind::donut,
         CanvasFormat::landscape,
         BackgroundMode::transparent,
         {ExportCodec::prores4444, ExportResolution::hd720, FrameRate::fps60, AlphaMode::straight},
         "Kelvaron_Ring_720p60_ProRes4444_Alpha.mov"},
        {ChartKind::area,
         CanvasFormat::landscape,
         BackgroundMode::white,
         {ExportCodec::prores4444, ExportResolution::qhd1440, FrameRate::fps23976, AlphaMode::straight},
         "Kelvaron_Flaeche_1440p23976_ProRes4444.mov"},
        {ChartKind::line,
         CanvasFormat::portrait,
         BackgroundMode::black,
         {ExportCodec::h264, ExportResolution::hd1080, FrameRate::fps5994, AlphaMode::straight},
         "Kelvaron_Linie_9x16_1080p5994_H264.mp4"},
        {ChartKind::pie,
         CanvasFormat::landscape,
         BackgroundMode::black,
         {ExportCodec::h264, ExportResolution::hd720, FrameRate::fps24, AlphaMode::straight},
         "Kelvaron_Torte_720p24_H264.mp4"},
    };
    for (const Case& k : cases) {
        // New stores for each case, so that a document or settings saved by one case are not
        // loaded by the next model.
        FreshStores stores;
        AppModel model({"kelvaron"});
        model.open(k.kind);
        ChartConfig c = model.config();
        c.background = k.background;
        model.setConfig(c);
        model.setFormat(k.format);
        // The settings go in after kind, background and format, so the name is built from the
        // case's own codec and not from one chosen for an earlier state of the document.
        model.setExportSettings(k.settings);
        EXPECT_EQ(model.suggestedFileName(), k.name);
        EXPECT_EQ(model.availableCodecs().size(), k.background == BackgroundMode::transparent ? 1u : 4u);
    }
}

// A refused start must leave no trace: without a running export the flag and the progress stay
// empty, and with one running its flag stays the same.
TEST(Export, TheGateRefusesRowErrorsAndASecondExport) {
    FreshStores stores;
    ScratchDir dir;
    AppModel model({"kelvaron"});
    ChartConfig c = model.config();
    // "x" is not a number, so the row fails validation. The assertion below makes sure that the
    // refusal has this cause.
    c.segments[0].value = "x";
    model.setConfig(c);
    ASSERT_FALSE(model.validation().errors.empty());
    model.startExport(dir / "fehler.mov");
    EXPECT_EQ(model.cancelFlag(), nullptr);
    EXPECT_EQ(model.exportProgress(), std::nullopt);

    // 2.7 + 2.3 seconds at 25 fps are 125 frames, enough for the first export to be still running
    // when the second is asked for.
    model.setConfig(lasting(ChartConfig::defaults(ChartKind::pie), 2.7, 2.3));
    model.setExportSettings(settings720());
    model.startExport(dir / "erste.mov");
    ASSERT_NE(model.cancelFlag(), nullptr);
    const auto flag = model.cancelFlag();
    model.startExport(dir / "zweite.mov");
    // An unchanged flag shows that the second call neither replaced nor restarted the running
    // export.
    EXPECT_EQ(model.cancelFlag(), flag);
    // Cancelling saves the time of writing all 125 frames; this test does not need the clip.
    flag->setValue(true);
    ASSERT_TRUE(waitForResult(model)) << "Das Ergebnis des Exports kam nicht.";
    EXPECT_FALSE(std::filesystem::exists(dir / "zweite.mov"));
}

TEST(Export, AClipOfFiftyFramesIsWrittenWithFiftyProgressUpdates) {
    FreshStores stores;
    ScratchDir dir;
    AppModel model({"kelvaron"});
    model.setConfig(lasting(model.config(), 1.0, 1.0));
    model.setExportSettings(settings720());
    std::vector<std::optional<double>> progress;
    // Connected before the start, so that the initial 0 is recorded too. The handler stores the
    // value as it is at the signal, which gives the whole sequence and not just its end.
    QObject::connect(&model, &AppModel::exportProgressChanged,
                     [&] { progress.push_back(model.exportProgress()); });
    const auto file = dir / "clip.mov";
    model.startExport(file);
    // Checked before the event loop runs again: startExport itself sets the progress to 0, without
    // waiting for the first frame.
    EXPECT_EQ(model.exportProgress(), 0.0);
    EXPECT_EQ(model.exportMessage(), std::nullopt);
    ASSERT_TRUE(waitForResult(model)) << "Das Ergebnis des Exports kam nicht.";

    EXPECT_EQ(model.exportMessage(), "Gespeichert: clip.mov");
    EXPECT_FALSE(model.exportFailed());
    EXPECT_EQ(model.lastExportURL(), file);
    // The start (0), one update per frame, the end (none).
    ASSERT_EQ(progress.size(), 52u);
    EXPECT_EQ(progress.front(), 0.0);
    // Entry i holds i / 50, so entry 1 is 0.02 and entry 50 is 1.0. One frame is 20 per mille
    // here, so the limit of one update per mille merges none of them.
    EXPECT_EQ(progress[1], 1.0 / 50);
    EXPECT_EQ(progress[50], 1.0);
    EXPECT_EQ(progress.back(), std::nullopt);

    const nlohmann::json info = probe(file);
    ASSERT_TRUE(info.contains("streams")) << info.dump();
    const nlohmann::json& s = info["streams"][0];
    EXPECT_EQ(s["codec_name"], "prores");
    EXPECT_EQ(s["profile"], "HQ");
    EXPECT_EQ(s["width"], 1280);
    EXPECT_EQ(s["height"], 720);
    // ffprobe writes this count as a string in its JSON, hence the quotes, while width and height
    // are numbers.
    EXPECT_EQ(s["nb_read_frames"], "50");
    EXPECT_TRUE(decodesCleanly(file));
}

// Calls the reporting step directly, without an export, so the number of updates depends on the
// steps alone and not on the speed of an encoder.
TEST(Export, ProgressCrossesToTheMainThreadOncePerMilleAndNeverAfterTheResult) {
    FreshStores stores;
    AppModel model({"kelvaron"});
    int updates = 0;
    QObject::connect(&model, &AppModel::exportProgressChanged, [&] { ++updates; });
    // Puts the model into the state of a running export. The signal this sends is not part of the
    // measurement, so the counter is set back afterwards.
    model.setExportProgress(0.0);
    updates = 0;
    int last = -1;
    // Five calls fall on each per mille step. The values run from 1/5000 to 1, which touches the
    // steps 0 to 1000, at most 1001 updates; starting `last` at -1 lets step 0 count as new.
    for (int i = 0; i < 5000; ++i) model.reportExportProgress(double(i + 1) / 5000, last);
    QCoreApplication::processEvents();
    EXPECT_LE(updates, 1001);
    EXPECT_GE(updates, 1000);
    EXPECT_EQ(model.exportProgress(), 1.0);

    // An update still queued when the result arrives is dropped.
    last = -1;
    // With `last` back at -1 the value 0.5 counts as new and is queued. The progress is then
    // cleared, as a result does, before the event loop delivers it; a late 0.5 would make a
    // finished export look like a running one.
    model.reportExportProgress(0.5, last);
    model.setExportProgress(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.exportProgress(), std::nullopt);
}

// 2.7 + 7.3 seconds at 25 fps are 250 frames in 1080p, so the cancel arrives well before the end.
TEST(Export, CancellingEndsWithTheMessageAndWithoutAFile) {
    FreshStores stores;
    ScratchDir dir;
    AppModel model({"kelvaron"});
    model.setConfig(lasting(model.config(), 2.7, 7.3));
    model.setExportSettings(
        {ExportCodec::prores422HQ, ExportResolution::hd1080, FrameRate::fps25, AlphaMode::straight});
    const auto file = dir / "abbruch.mov";
    model.startExport(file);
    // A missing progress counts as 1 here, so an export that ended early stops the wait at once
    // and fails the next assertion instead of using up the minute. Normally the wait ends at frame
    // 6 of 250, as 6 / 250 = 0.024.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.exportProgress().value_or(1) > 0.02; }, 60000));
    ASSERT_LT(model.exportProgress().value_or(1), 1.0);
    model.cancelFlag()->setValue(true);
    ASSERT_TRUE(waitForResult(model)) << "Das Ergebnis des Exports kam nicht.";
    EXPECT_EQ(model.exportMessage(), "Export abgebrochen.");
    // A cancel is an outcome of its own: it has a message, but it is not flagged as a failure and
    // sets no last file.
    EXPECT_FALSE(model.exportFailed());
    EXPECT_EQ(model.lastExportURL(), std::nullopt);
    EXPECT_EQ(model.exportProgress(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Three clips are compared: a.mov is edited while it is written, b.mov holds the untouched
// document and c.mov the edited one. a must equal b and differ from c.
TEST(Export, EditsWhileAnExportRunsDoNotReachTheFile) {
    FreshStores stores;
    ScratchDir dir;
    AppModel model({"kelvaron"});
    const ChartConfig original = lasting(model.config(), 1.0, 1.0);
    model.setConfig(original);
    model.setExportSettings(settings720());
    model.startExport(dir / "a.mov");
    ChartConfig edited = original;
    edited.background = BackgroundMode::white;
    edited.segments[0].value = "70";
    model.setConfig(edited);
    model.setFormat(CanvasFormat::portrait);
    ASSERT_TRUE(waitForResult(model)) << "Das Ergebnis des Exports kam nicht.";

    // Format and document both go back, since both were changed during the first export. The
    // format then stays landscape for c.mov, so that clip differs by its background and value and
    // not by its picture size.
    model.setFormat(CanvasFormat::landscape);
    model.setConfig(original);
    model.startExport(dir / "b.mov");
    ASSERT_TRUE(waitForResult(model)) << "Das Ergebnis des Exports kam nicht.";
    model.setConfig(edited);
    model.startExport(dir / "c.mov");
    ASSERT_TRUE(waitForResult(model)) << "Das Ergebnis des Exports kam nicht.";

    const std::string a = frameHashes(dir / "a.mov");
    // Frame lines of framemd5 start with the stream index, "0,". Without this check two identical
    // error texts could pass as equal clips.
    ASSERT_NE(a.find("0,"), std::string::npos) << a;
    EXPECT_EQ(a, frameHashes(dir / "b.mov"));
    // Shows that the edit does change the pictures; otherwise the equality of a and b would prove
    // nothing.
    EXPECT_NE(a, frameHashes(dir / "c.mov"));
}

TEST(Export, ATransparentDocumentIsWrittenAsProRes4444WhateverCodecWasSet) {
    FreshStores stores;
    ScratchDir dir;
    AppModel model({"kelvaron"});
    ChartConfig c = lasting(model.config(), 0.5, 0.5);
    c.background = BackgroundMode::transparent;
    model.setConfig(c);
    // Stored settings, or a reset of the document, can hold another codec.
    model.setExportSettings(settings720(ExportCodec::h264));
    // Confirms the starting point: a transparent document together with a codec that has no alpha
    // channel.
    ASSERT_EQ(model.exportSettings().codec, ExportCodec::h264);
    model.startExport(dir / "alpha.mov");
    // The switch is visible as soon as startExport returns, in the settings themselves and not
    // just in the written file.
    EXPECT_EQ(model.exportSettings().codec, ExportCodec::prores4444);
    ASSERT_TRUE(waitForResult(model)) << "Das Ergebnis des Exports kam nicht.";
    EXPECT_FALSE(model.exportFailed()) << model.exportMessage().value_or("");
    const nlohmann::json info = probe(dir / "alpha.mov");
    ASSERT_TRUE(info.contains("streams")) << info.dump();
    EXPECT_EQ(info["streams"][0]["profile"], "4444");
    // The "a" in the pixel format is the alpha plane, so the transparency did reach the file.
    EXPECT_EQ(info["streams"][0]["pix_fmt"], "yuva444p12le");
}

TEST(Export, AFailureIsReportedAndFlagged) {
    FreshStores stores;
    ScratchDir dir;
    AppModel model({"kelvaron"});
    model.setConfig(lasting(model.config(), 0.5, 0.5));
    model.setExportSettings(settings720());
    // The folder "fehlt" is not created, so the output file cannot be opened. The failure still
    // ends like any other result, with flag and progress cleared, which is why waitForResult works
    // here.
    model.startExport(dir / "fehlt" / "clip.mov");
    ASSERT_TRUE(waitForResult(model)) << "Das Ergebnis des Exports kam nicht.";
    EXPECT_TRUE(model.exportFailed());
    ASSERT_TRUE(model.exportMessage());
    // rfind with position 0 tests for a prefix. The text after it gives the cause and is left
    // open.
    EXPECT_EQ(model.exportMessage()->rfind("Export konnte nicht starten: ", 0), 0u) << *model.exportMessage();
    EXPECT_EQ(model.lastExportURL(), std::nullopt);
}

TEST(Export, QuittingCancelsTheExportRemovesItsFileAndWritesThePendingSave) {
    FreshStores stores;
    ScratchDir dir;
    const auto file = dir / "beenden.mov";
    // Quitting would end the event loop of the whole test run, so it happens in a second process:
    // this same program in the mode that runs runQuitWhileExporting.
    ChildProcess child(QCoreApplication::applicationFilePath().toStdString(), "quit-while-exporting",
                       {{"KELVARON_APP_TEST_FILE", file.string()}});
    ASSERT_TRUE(child.started());
    child.readAll(120000);
    const int status = child.wait();
    EXPECT_TRUE(WIFEXITED(status));
    // The child exits with 3 if the file is still there when its event loop returns. It looks
    // before its model is destroyed, so 0 means that the quit itself removed the file.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    // A new model loads what the child left in the shared folders. The child never calls saveNow,
    // so the headline can be there only if its pending save was written on the way out.
    AppModel model({"kelvaron"});
    EXPECT_EQ(model.config().headline, "Beim Beenden");
}

TEST(Export, TheModelGoingAwayCancelsAndWaitsForItsExport) {
    FreshStores stores;
    ScratchDir dir;
    const auto file = dir / "ende.mov";
    {
        AppModel model({"kelvaron"});
        model.setConfig(lasting(model.config(), 2.7, 7.3));
        model.setExportSettings(settings720());
        model.startExport(file);
        // Leaves the block only after the first frame, so the model is destroyed while the export
        // is at work. A missing progress counts as 0 here, so an export that had already ended
        // would fail the wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.exportProgress().value_or(0) > 0; }, 60000));
    }
    // The thread has ended (ThreadSanitizer and the leak check see no thread outliving the model),
    // and the partial file is gone.
    EXPECT_FALSE(std::filesystem::exists(file));
    QCoreApplication::processEvents(); // the dropped result reaches nobody
}
