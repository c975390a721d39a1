// The export sheet on a real application model: its display states, the length line, the pickers
// and captions for opaque and transparent documents, the keyboard roles, and real exports through
// the save dialog (written, failed and then retried, cancelled, and cut off by closing).
#include "app/app_model.h"
#include "export/export_test_support.h"
#include "render/fonts.h"
#include "ui/content_view.h"
#include "ui/editor_view.h"
#include "ui/export_sheet.h"
#include "ui/ui_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

using testing::ScratchDir;

// Runs the event loop until `done` holds or a generous bound passes (a bound, not a timing check).
template <typename F> [[nodiscard]] bool waitFor(F done, int boundMs = 60000) {
    // qWaitFor() keeps processing events between its looks at `done`, so timers and posted results
    // still arrive while a test waits. It returns false when the bound of one minute runs out, and
    // nodiscard keeps a caller from overlooking that.
    return QTest::qWaitFor(done, boundMs);
}

// Answers the next destination dialog from inside its own event loop: with `path`, or cancels it
// when `path` is empty. `seen` receives what the dialog proposed.
struct DialogAnswer {
    // Copied from the dialog before anything is typed into it, so these are its own proposals. If
    // `answered` stays false, no matching dialog was ever seen and the other fields are empty.
    QString proposedName;
    QStringList nameFilters;
    QString defaultSuffix;
    bool answered = false;
};

// Must be called before the action that opens the dialog: the dialog blocks its caller in a nested
// event loop, and only a timer that is already running can act in there. `path` is copied, but
// `seen` is held by reference and has to live until the dialog has been answered.
void answerDestinationDialog(const QString& path, DialogAnswer& seen) {
    // Has no parent and must outlive this function, so it lives on the heap and deletes itself
    // after its one answer.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, path, &seen] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != "exportDestinationDialog")
                continue;
            // Read before the path is typed, as afterwards it would give the answer instead of the
            // proposal. Only the file name is kept, because the folder depends on the machine.
            const QStringList selected = dialog->selectedFiles();
            seen.proposedName = selected.isEmpty() ? QString() : QFileInfo(selected.first()).fileName();
            seen.nameFilters = dialog->nameFilters();
            seen.defaultSuffix = dialog->defaultSuffix();
            seen.answered = true;
            if (path.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name field as a user would; a folder that does not exist
                // stays in the typed path (selectFile would drop it).
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                // Without the field the dialog could not be answered and its nested loop would
                // hold the whole run; ending the process at once is the clearer failure.
                if (!name) std::abort();
                name->setText(path);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides accept()
            }
            // Deleted later and not at once, since the timer is still inside its own signal here.
            // One timer answers one dialog; the next one needs a new call.
            poll->deleteLater();
            return;
        }
    });
    // Looks every 10 ms, because the dialog does not exist yet when the timer starts.
    poll->start(10);
}

// Builds the sheet directly on a model, without the main window. The sheet is mostly not shown, so
// the helpers ask for visibility relative to it and send keys and clicks straight to its children.
class ExportSheetTest : public ::testing::Test {
protected:
    ExportSheetTest() {
        // The comma expression makes a value of the call, so that the static's initialisation
        // registers the fonts once per process and not again for each test.
        static const bool fonts = (Fonts::registerBundled(), true);
        (void)fonts;
        // Cleared before the model is built, so that it does not start from settings that an
        // earlier test stored.
        testing::clearSettings();
        model = std::make_unique<AppModel>(QStringList{"kelvaron"});
        sheet = std::make_unique<ExportSheet>(*model, nullptr);
    }

    template <typename T = QWidget> T* child(const char* name) const {
        T* found = sheet->findChild<T*>(QString::fromLatin1(name));
        // The lookup goes by object name, so renaming a widget in the sheet breaks these tests
        // here, with the missing name in the message.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Asks whether the widget would be visible if the sheet were. isVisible() would be false for
    // everything in a sheet that was not shown.
    bool shows(const char* name) const { return child(name)->isVisibleTo(sheet.get()); }
    // The text as read: a long run may carry zero-width break opportunities, which show as nothing.
    QString text(const char* name) const { return child<QLabel>(name)->text().remove(QChar(0x200B)); }
    // The items in their drawn order, so that comparing the lists also checks the order of the
    // choices.
    QStringList options(const char* name) const {
        QStringList items;
        auto* picker = child<QComboBox>(name);
        for (int i = 0; i < picker->count(); ++i) items << picker->itemText(i);
        return items;
    }

    // Changes a copy of the whole config and hands it back through setConfig(), the path on which
    // the sheet hears of changes. The other helpers do the same for their values.
    void setDurations(double build, double hold) {
        ChartConfig config = model->config();
        config.buildDuration = build;
        config.holdDuration = hold;
        model->setConfig(config);
    }
    void setBackground(BackgroundMode background) {
        ChartConfig config = model->config();
        config.background = background;
        model->setConfig(config);
    }
    void setSettings(ExportCodec codec, ExportResolution resolution, FrameRate rate) {
        ExportSettings settings = model->exportSettings();
        settings.codec = codec;
        settings.resolution = resolution;
        settings.frameRate = rate;
        model->setExportSettings(settings);
    }
    // Clicks "Exportieren …" and answers the dialog with `path`.
    DialogAnswer exportTo(const QString& path) {
        DialogAnswer seen;
        // Armed first, as the click below does not return until the dialog has closed. For the
        // same reason `seen` is complete when it is returned, and the timer's reference to it is
        // no longer needed.
        answerDestinationDialog(path, seen);
        QTest::mouseClick(child<QPushButton>("exportButton"), Qt::LeftButton);
        return seen;
    }
    // Progress is empty both before and after an export, so this only means "ended" once one has
    // been started. The tests ask it after exportTo() or startExport().
    bool exportEnded() const { return !model->exportProgress().has_value(); }

    // The sheet works on a reference to the model. Members are destroyed in reverse order, so the
    // sheet declared after the model goes first; keep the two in this order.
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ExportSheet> sheet;
};

// The states are set directly on the model with no export behind them, which makes each
// combination reachable at will, also the short-lived ones.
TEST_F(ExportSheetTest, DisplayStatesShowTheirRowsAndButtons) {
    const std::filesystem::path earlier = "/tmp/Kelvaron_Torte_1080p25_ProRes422HQ.mov";
    struct State {
        const char* name;
        // Having a value at all means running, so 0.0 is the first moment of an export and not the
        // idle state.
        std::optional<double> progress;
        std::optional<std::string> message;
        bool failed;
        std::optional<std::filesystem::path> last;
        // Expected:
        bool formEnabled, progressRow, resultRow, reveal, cancel, closeAndExport;
    };
    const State states[] = {
        {"idle", {}, {}, false, {}, true, false, false, false, false, true},
        {"idle, earlier file", {}, {}, false, earlier, true, false, false, true, false, true},
        {"running", 0.0, {}, false, {}, false, true, false, false, true, false},
        {"finished",
         {},
         "Gespeichert: Kelvaron_Torte_1080p25_ProRes422HQ.mov",
         false,
         earlier,
         true,
         false,
         true,
         true,
         false,
         true},
        {"failed",
         {},
         "Export konnte nicht starten: Datei kann nicht angelegt werden",
         true,
         {},
         true,
         false,
         true,
         false,
         false,
         true},
        {"cancelled", {}, "Export abgebrochen.", false, {}, true, false, true, false, false, true},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        // All four values are set in each pass, so nothing of the previous state is left over. The
        // sheet is read right after the setters without running the event loop, which means it has
        // to follow the model at once.
        model->setExportProgress(s.progress);
        model->setExportMessage(s.message);
        model->setExportFailed(s.failed);
        model->setLastExportURL(s.last);
        EXPECT_EQ(child("exportForm")->isEnabled(), s.formEnabled);
        EXPECT_EQ(shows("progressRow"), s.progressRow);
        EXPECT_EQ(shows("resultRow"), s.resultRow);
        EXPECT_EQ(shows("revealButton"), s.reveal);
        EXPECT_EQ(shows("cancelButton"), s.cancel);
        EXPECT_EQ(shows("closeButton"), s.closeAndExport);
        EXPECT_EQ(shows("exportButton"), s.closeAndExport);
        if (s.message) {
            EXPECT_EQ(text("resultText").toStdString(), *s.message);
            const QColor colour = child("resultText")->palette().color(QPalette::WindowText);
            // Tells the error colour by its red being stronger than its green. The comparison with
            // `failed` works both ways: a grey with equal parts counts as not failed, so a red
            // success message is caught too.
            EXPECT_EQ(colour.red() > colour.green(), s.failed) << colour.name().toStdString();
        }
    }
}

TEST_F(ExportSheetTest, ProgressLabelAndBarFollowTheModel) {
    const std::pair<double, const char*> cases[] = {
        {0.0, "Rendere … 0 %"}, {0.999, "Rendere … 99 %"}, {1.0, "Rendere … 100 %"}};
    // The label rounds down, so 0.999 still reads 99 % and 100 % appears only at the very end.
    for (const auto& [progress, label] : cases) {
        model->setExportProgress(progress);
        EXPECT_EQ(text("progressLabel"), QString::fromUtf8(label));
        // The bar counts in thousandths and rounds to the nearest: 0.999 gives 999.5 before the
        // cut and so 999, while the label's percentage is already cut to 99.
        EXPECT_EQ(child<QProgressBar>("progressBar")->value(), static_cast<int>(progress * 1000 + 0.5));
    }
}

TEST_F(ExportSheetTest, LengthLineForEveryFrameRate) {
    // 2.7 + 2.3 = 5 s. The fractional rates do not divide this evenly and still give whole frames:
    // 5 × 23.976 = 119.88 becomes 120, 5 × 29.97 = 149.85 becomes 150 and 5 × 59.94 = 299.7
    // becomes 300.
    setDurations(2.7, 2.3);
    const std::pair<FrameRate, const char*> cases[] = {
        {FrameRate::fps23976, "5,00 s · 120 Bilder"}, {FrameRate::fps24, "5,00 s · 120 Bilder"},
        {FrameRate::fps25, "5,00 s · 125 Bilder"},    {FrameRate::fps2997, "5,00 s · 150 Bilder"},
        {FrameRate::fps30, "5,00 s · 150 Bilder"},    {FrameRate::fps50, "5,00 s · 250 Bilder"},
        {FrameRate::fps5994, "5,00 s · 300 Bilder"},  {FrameRate::fps60, "5,00 s · 300 Bilder"},
    };
    for (const auto& [rate, line] : cases) {
        setSettings(ExportCodec::prores422HQ, ExportResolution::hd1080, rate);
        EXPECT_EQ(text("lengthValue"), QString::fromUtf8(line));
        // The picker's items carry the rate as their data, so the choice is compared by value and
        // does not depend on its place in the list.
        EXPECT_EQ(child<QComboBox>("frameRatePicker")->currentData().toInt(), static_cast<int>(rate));
    }
    // The rate is still 60 from the loop's last pass: 1.25 + 0.5 = 1.75 s, times 60 makes 105
    // frames.
    setDurations(1.25, 0.5);
    EXPECT_EQ(text("lengthValue"), QString::fromUtf8("1,75 s · 105 Bilder"));
}

TEST_F(ExportSheetTest, OpaqueDocumentOffersAllCodecsAndNeverTheAlphaPicker) {
    // Black stands for an opaque background here. The alpha picker must stay hidden even for
    // ProRes 4444, which could store alpha, because this document has none.
    setBackground(BackgroundMode::black);
    EXPECT_EQ(options("codecPicker"), (QStringList{"ProRes 422 HQ (.mov)", "ProRes 4444 mit Alpha (.mov)",
                                                   "H.264 (.mp4)", "HEVC / H.265 (.mp4)"}));
    const std::pair<ExportCodec, const char*> captions[] = {
        {ExportCodec::prores422HQ, "Schnittformat für Resolve und Premiere, ohne Transparenz."},
        {ExportCodec::prores4444, "Schnittformat mit Alpha-Kanal, z. B. für Overlays."},
        {ExportCodec::h264, "Kleine Datei, läuft überall. Ohne Transparenz."},
        {ExportCodec::hevc, "Kleiner als H.264 bei gleicher Qualität. Ohne Transparenz."},
    };
    for (const auto& [codec, caption] : captions) {
        setSettings(codec, ExportResolution::hd1080, FrameRate::fps25);
        EXPECT_EQ(text("codecCaption"), QString::fromUtf8(caption));
        EXPECT_FALSE(shows("alphaPicker"));
        EXPECT_FALSE(shows("alphaCaption"));
    }
    // A choice in the picker is written to the model as a whole new settings value.
    auto* picker = child<QComboBox>("codecPicker");
    // Starts from the list's first codec with a resolution and rate of its own. Two steps down
    // lead over ProRes 4444 to H.264, and the comparison of the whole value shows that the other
    // fields were kept.
    setSettings(ExportCodec::prores422HQ, ExportResolution::hd720, FrameRate::fps50);
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(model->exportSettings(), (ExportSettings{ExportCodec::h264, ExportResolution::hd720,
                                                       FrameRate::fps50, AlphaMode::straight}));
}

TEST_F(ExportSheetTest, TransparentDocumentOffersOnlyProRes4444WithTheAlphaPicker) {
    setBackground(BackgroundMode::transparent);
    // No codec was chosen here: the change of background alone has to move the setting to the one
    // codec that is left.
    EXPECT_EQ(model->exportSettings().codec, ExportCodec::prores4444);
    EXPECT_EQ(options("codecPicker"), QStringList{"ProRes 4444 mit Alpha (.mov)"});
    EXPECT_EQ(text("codecCaption"),
              QString::fromUtf8("Transparenter Hintergrund: Nur ProRes 4444 speichert den "
                                "Alpha-Kanal so, dass Resolve und Premiere ihn lesen."));
    EXPECT_TRUE(shows("alphaPicker"));
    EXPECT_TRUE(shows("alphaCaption"));
    EXPECT_EQ(options("alphaPicker"), (QStringList{"Straight (empfohlen)", "Premultipliziert"}));

    auto* alpha = child<QComboBox>("alphaPicker");
    alpha->setFocus();
    // One step down from Straight, which is the first item and the value at the start.
    QTest::keyClick(alpha, Qt::Key_Down);
    EXPECT_EQ(model->exportSettings().alphaMode, AlphaMode::premultiplied);
}

TEST_F(ExportSheetTest, ResolutionAndFrameRateChoicesAreWrittenToTheModel) {
    // Each choice is written as a whole new settings value; the other fields stay as they were.
    setSettings(ExportCodec::h264, ExportResolution::hd720, FrameRate::fps24);
    // The cases build on each other and must stay in this order: the first moves 720 to 1080, and
    // the second expects that 1080 beside its own step from 24 to 25.
    const std::pair<const char*, ExportSettings> cases[] = {
        {"resolutionPicker",
         {ExportCodec::h264, ExportResolution::hd1080, FrameRate::fps24, AlphaMode::straight}},
        {"frameRatePicker",
         {ExportCodec::h264, ExportResolution::hd1080, FrameRate::fps25, AlphaMode::straight}},
    };
    for (const auto& [name, expected] : cases) {
        auto* picker = child<QComboBox>(name);
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_Down);
        EXPECT_EQ(model->exportSettings(), expected) << name;
    }
}

TEST_F(ExportSheetTest, FormatChangesResolutionTitlesAndFormatRowButNotTheResolution) {
    // The third of four resolutions, neither the first nor the last, so that a picker which falls
    // back to its first item when its titles are rebuilt would be noticed.
    setSettings(ExportCodec::prores422HQ, ExportResolution::qhd1440, FrameRate::fps25);
    model->setFormat(CanvasFormat::landscape);
    EXPECT_EQ(
        options("resolutionPicker"),
        QString::fromUtf8("1280 × 720 (HD)|1920 × 1080 (Full HD)|2560 × 1440 (QHD)|3840 × 2160 (4K UHD)")
            .split('|'));
    EXPECT_EQ(text("formatValue"), "Querformat 16:9");
    model->setFormat(CanvasFormat::portrait);
    EXPECT_EQ(
        options("resolutionPicker"),
        QString::fromUtf8("720 × 1280 (HD)|1080 × 1920 (Full HD)|1440 × 2560 (QHD)|2160 × 3840 (4K UHD)")
            .split('|'));
    EXPECT_EQ(text("formatValue"), "Hochformat 9:16");
    // The items were replaced by the portrait titles, yet the chosen place is the same, as is the
    // model's resolution: a change of format swaps the sides only.
    EXPECT_EQ(child<QComboBox>("resolutionPicker")->currentIndex(), 2);
    EXPECT_EQ(model->exportSettings().resolution, ExportResolution::qhd1440);
}

TEST_F(ExportSheetTest, InvalidRowsDisableTheExportButton) {
    // Checked first, so that the disabled button at the end is the effect of the bad row and not
    // its state from the start.
    EXPECT_TRUE(child("exportButton")->isEnabled());
    ChartConfig config = model->config();
    config.segments[0].value = "abc";
    model->setConfig(config);
    ASSERT_FALSE(model->validation().errors.empty());
    EXPECT_FALSE(child("exportButton")->isEnabled());
}

TEST_F(ExportSheetTest, EscapeClosesExceptWhileRunningAndReturnAsksForTheDestination) {
    model->setShowExport(true);
    // This test looks at the sheet's own visibility, so it has to be really shown, unlike in most
    // tests of this fixture.
    sheet->show();
    model->setExportProgress(0.5);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(model->showExport());

    model->setExportProgress(std::nullopt);
    DialogAnswer seen;
    answerDestinationDialog({}, seen);
    // Return is sent to the picker and not to the export button, so the sheet itself has to pass
    // it on to its default action. The call returns after the dialog was cancelled, which is why
    // `answered` can be read without waiting.
    QTest::keyClick(child("codecPicker"), Qt::Key_Return);
    EXPECT_TRUE(seen.answered);
    EXPECT_FALSE(model->exportMessage().has_value()); // the cancelled dialog started nothing
    // The model has a cancel flag while an export runs; none here means that the cancelled dialog
    // did not start one.
    EXPECT_FALSE(model->cancelFlag());

    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(model->showExport());
}

TEST_F(ExportSheetTest, DialogProposesTheSuggestedNameAndOnlyTheCodecsFileType) {
    struct Case {
        ExportCodec codec;
        const char* filter;
        const char* suffix;
    };
    const Case cases[] = {{ExportCodec::prores4444, "QuickTime-Film (*.mov)", "mov"},
                          {ExportCodec::hevc, "MPEG-4-Film (*.mp4)", "mp4"}};
    for (const Case& c : cases) {
        setSettings(c.codec, ExportResolution::uhd2160, FrameRate::fps2997);
        // The empty path cancels the dialog, so this loop reads the proposals and writes nothing.
        const DialogAnswer seen = exportTo({});
        ASSERT_TRUE(seen.answered);
        EXPECT_EQ(seen.proposedName.toStdString(), model->suggestedFileName());
        EXPECT_EQ(seen.nameFilters, QStringList{c.filter});
        EXPECT_EQ(seen.defaultSuffix, c.suffix);
    }
    // A stored codec that a transparent document cannot use: the dialog already proposes the
    // ProRes 4444 file that the export will write.
    setBackground(BackgroundMode::transparent);
    // The order matters: the change of background has already corrected the codec, so H.264 is put
    // back afterwards to get the stored choice that does not fit the document.
    setSettings(ExportCodec::h264, ExportResolution::hd720, FrameRate::fps60);
    const DialogAnswer seen = exportTo({});
    ASSERT_TRUE(seen.answered);
    EXPECT_EQ(seen.proposedName, "Kelvaron_Torte_720p60_ProRes4444_Alpha.mov");
    EXPECT_EQ(seen.nameFilters, QStringList{"QuickTime-Film (*.mov)"});
    EXPECT_EQ(model->exportSettings().codec, ExportCodec::prores4444);
}

// The name that is checked for an existing file must be the corrected one. "clip.mp4" alone does
// not exist, but with the codec's ending it becomes "clip.mp4.mov", which does.
TEST_F(ExportSheetTest, ReplacingTheFileOfTheCorrectedNameIsAskedFirst) {
    ScratchDir dir;
    // The stream is a temporary that is closed at the end of the statement, so the text is on disk
    // before the dialog looks for the file.
    std::ofstream(dir / "clip.mp4.mov") << "alt";
    setSettings(ExportCodec::prores422HQ, ExportResolution::hd720, FrameRate::fps25);

    // Types "clip.mp4" for a ProRes export, refuses to replace the existing "clip.mp4.mov", then
    // closes the dialog.
    // Two timers: Qt never runs a timer's handler again while that handler waits in a nested
    // event loop, and the question waits in one inside the dialog's accept().
    int step = 0;
    QString question;
    bool stillOpen = false;
    // `step` hands over between the two handlers: 0 waits for the dialog, 1 waits for the
    // question, 2 means it was answered and 3 that the dialog was closed. Both timers keep firing
    // until the test ends, and `step` keeps them from acting twice.
    QTimer answerDialog, answerQuestion;
    QObject::connect(&answerDialog, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            if (step != 0 || !dialog || !dialog->isVisible()) continue;
            // Set before accept(), as that call does not return while the question is open. The
            // other timer acts only on 1 and would otherwise wait for good.
            step = 1;
            dialog->findChild<QLineEdit*>("fileNameEdit")
                ->setText(QString::fromStdString((dir / "clip.mp4").string()));
            static_cast<QDialog*>(dialog)->accept();
            // Read after the refusal and before reject() closes the dialog. It shows that a No
            // leads back to the dialog and its typed name instead of ending it.
            stillOpen = dialog->isVisible();
            dialog->reject();
            step = 3;
            return;
        }
    });
    QObject::connect(&answerQuestion, &QTimer::timeout, [&] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(window);
            if (step != 1 || !box || !box->isVisible()) continue;
            step = 2;
            question = box->text();
            box->button(QMessageBox::No)->click();
            return;
        }
    });
    answerDialog.start(10);
    answerQuestion.start(10);
    QTest::mouseClick(child<QPushButton>("exportButton"), Qt::LeftButton);
    // 3 is reached only if accept() came back and the dialog was closed, so this proves that the
    // whole exchange took place and in its order.
    EXPECT_EQ(step, 3);
    EXPECT_TRUE(question.contains("clip.mp4.mov")) << question.toStdString();
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(model->cancelFlag()); // nothing started
    std::ifstream kept(dir / "clip.mp4.mov");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "alt");
}

TEST_F(ExportSheetTest, FailedExportLeavesTheSheetReadyForAnotherTry) {
    ScratchDir dir;
    // 1.5 s at 25 frames per second, short enough to be written for real at the end of the test.
    setDurations(1.0, 0.5);
    setSettings(ExportCodec::prores422HQ, ExportResolution::hd720, FrameRate::fps25);

    // Through the dialog: a folder that does not exist.
    exportTo(QString::fromStdString((dir / "fehlt").string() + "/clip.mov"));
    // The failure is reported after the dialog has closed, so the test waits for the progress to
    // go away before it reads the message.
    ASSERT_TRUE(waitFor([&] { return exportEnded(); }));
    EXPECT_TRUE(model->exportFailed());
    EXPECT_TRUE(text("resultText").startsWith("Export konnte nicht starten: "))
        << text("resultText").toStdString();
    // The export must not create the missing folder on its own.
    EXPECT_FALSE(std::filesystem::exists(dir / "fehlt"));

    // Destinations the dialog itself would not hand over, started directly: a folder, and a path
    // through a file.
    std::filesystem::create_directory(dir / "ordner.mov");
    // A plain file in the place of a folder, so that "datei/clip.mov" cannot be created.
    std::ofstream(dir / "datei") << "x";
    for (const std::filesystem::path& destination : {dir / "ordner.mov", dir / "datei" / "clip.mov"}) {
        SCOPED_TRACE(destination.string());
        model->startExport(destination);
        ASSERT_TRUE(waitFor([&] { return exportEnded(); }));
        EXPECT_TRUE(model->exportFailed());
        EXPECT_TRUE(text("resultText").startsWith("Export konnte nicht starten: "))
            << text("resultText").toStdString();
        const QColor colour = child("resultText")->palette().color(QPalette::WindowText);
        EXPECT_GT(colour.red(), colour.green());
        // After a failure the form and the export button must be usable again; the successful
        // export further down relies on that with the same sheet.
        EXPECT_TRUE(child("exportForm")->isEnabled());
        EXPECT_TRUE(shows("exportButton") && child("exportButton")->isEnabled());
        EXPECT_FALSE(shows("revealButton"));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "ordner.mov"));
    // Two entries, the folder and the file made above: a temporary or partial file left by one of
    // the failed tries would be a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2); // nothing beside them

    // Typed without its extension: the file gets the codec's.
    exportTo(QString::fromStdString((dir / "clip").string()));
    // Read before the event loop runs again, so the sheet shows the running state as soon as the
    // export has been started.
    EXPECT_TRUE(shows("progressRow"));
    EXPECT_FALSE(child("exportForm")->isEnabled());
    ASSERT_TRUE(waitFor([&] { return exportEnded(); }));
    const std::filesystem::path written = dir / "clip.mov";
    EXPECT_FALSE(model->exportFailed());
    EXPECT_EQ(text("resultText"), "Gespeichert: clip.mov");
    EXPECT_EQ(model->lastExportURL(), written);
    EXPECT_TRUE(shows("revealButton"));

    const nlohmann::json info = testing::probe(written);
    // Probing may yield no object if the file cannot be read; without this stop the accesses by
    // key below would have nothing to work on.
    ASSERT_TRUE(info.is_object());
    const nlohmann::json& stream = info["streams"][0];
    EXPECT_EQ(stream["codec_name"], "prores");
    EXPECT_EQ(stream["width"], 1280);
    EXPECT_EQ(stream["height"], 720);
    // The probe gives this number as text. 1.5 s × 25 = 37.5, which counts as 38 frames.
    EXPECT_EQ(stream["nb_read_frames"], "38");
    EXPECT_TRUE(testing::decodesCleanly(written));
}

TEST_F(ExportSheetTest, CancelledExportLeavesNoFileAndTheWindowStaysLive) {
    ScratchDir dir;
    // 20 s at 60 frames per second are 1200 frames in the largest size, so the export is still
    // running when the test presses cancel. The closing test below uses the same length.
    setDurations(10.0, 10.0);
    setSettings(ExportCodec::prores4444, ExportResolution::uhd2160, FrameRate::fps60);
    exportTo(QString::fromStdString((dir / "lang.mov").string()));
    ASSERT_TRUE(model->cancelFlag());
    // The window stays live while the export runs: the preview clock goes on.
    ASSERT_TRUE(model->playback().isPlaying());
    const double before = model->playback().time();
    // waitFor() runs the event loop, in which the clock can only move if the export does not block
    // this thread. Any difference counts, so a clock that starts over at the end of the chart
    // passes as well.
    EXPECT_TRUE(waitFor([&] { return model->playback().time() != before; }));
    EXPECT_TRUE(model->cancelFlag());
    QTest::mouseClick(child<QPushButton>("cancelButton"), Qt::LeftButton);
    // The click is only a request. The button stays until the export has seen the flag and ended,
    // which the next line waits for.
    EXPECT_TRUE(shows("cancelButton")); // still running until the export has noticed
    ASSERT_TRUE(waitFor([&] { return exportEnded(); }));
    EXPECT_EQ(text("resultText"), "Export abgebrochen.");
    // A cancelled export has its own message but is no failure, so the sheet does not show it as
    // one.
    EXPECT_FALSE(model->exportFailed());
    EXPECT_FALSE(shows("revealButton"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ExportSheetTest, ClosingTheWindowDuringAnExportCancelsItAndRemovesThePartialFile) {
    ScratchDir dir;
    setDurations(10.0, 10.0);
    setSettings(ExportCodec::h264, ExportResolution::uhd2160, FrameRate::fps60);
    exportTo(QString::fromStdString((dir / "lang.mp4").string()));
    // Waits for real progress, so that the export is well under way when it is cut off, and not
    // only announced. An export that ended early would count as 0 and run into the bound.
    ASSERT_TRUE(waitFor([&] { return model->exportProgress().value_or(0) > 0; }));
    // The sheet refers to the model and has to go first.
    sheet.reset();
    model.reset(); // what quitting does: the model cancels the export and waits for it
    // No waiting here: when the model's destructor has returned, the partial file must already be
    // gone.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Uses the full window and not the fixture above, since it is the editor that creates and removes
// the sheet in answer to the model's flag.
TEST(ExportSheetInEditor, LeavingTheEditorClosesTheSheetWhileTheExportRunsOn) {
    testing::WindowFixture f;
    f.model->open(ChartKind::pie);
    f.model->setShowExport(true);
    testing::WindowFixture::settle();
    ExportSheet* sheet = f.window->content()->editor()->exportSheet();
    ASSERT_NE(sheet, nullptr);

    ScratchDir dir;
    ChartConfig config = f.model->config();
    config.buildDuration = 10;
    config.holdDuration = 10;
    f.model->setConfig(config);
    f.model->setExportSettings(
        {ExportCodec::h264, ExportResolution::uhd2160, FrameRate::fps60, AlphaMode::straight});
    DialogAnswer seen;
    answerDestinationDialog(QString::fromStdString((dir / "lang.mp4").string()), seen);
    // Blocks until the prepared answer has closed the dialog, so the export has been started when
    // the next line asks for its flag.
    sheet->chooseDestination();
    ASSERT_TRUE(f.model->cancelFlag());

    QTest::keyClick(sheet, Qt::Key_Escape); // refused while running
    testing::WindowFixture::settle();
    EXPECT_TRUE(f.model->showExport());
    // The same pointer as before: the sheet was neither closed nor built anew by the refused key.
    EXPECT_EQ(f.window->content()->editor()->exportSheet(), sheet);

    f.model->setShowExport(false); // as the way back to the start page does
    // Once events have run the sheet is gone and the local pointer to it must not be used any
    // more; the check asks the editor again instead.
    testing::WindowFixture::settle();
    EXPECT_EQ(f.window->content()->editor()->exportSheet(), nullptr);
    EXPECT_TRUE(f.model->cancelFlag()); // the export runs on

    // With the sheet its cancel button is gone too, so the export is stopped through the model's
    // flag. That keeps the scratch folder from being removed while the export still writes into
    // it.
    f.model->cancelFlag()->setValue(true);
    ASSERT_TRUE(waitFor([&] { return !f.model->exportProgress(); }));
    EXPECT_EQ(f.model->exportMessage(), "Export abgebrochen.");
}

} // namespace
} // namespace kelvaron
