// AppModel: the one application state (open chart kind, a document per kind, format, export
// settings, style templates, export status, the current renderer and the preview bitmaps) with its
// persistence in the user's settings, its document and style operations and the background export.
// CancelFlag: the flag by which the user stops a running export.
#pragma once

#include "app/playback.h"
#include "app/preview_pipeline.h"
#include "export/export_settings.h"
#include "model/chart_config.h"
#include "model/chart_style.h"
#include "model/validation.h"
#include "render/bitmap.h"
#include "render/font_family.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kelvaron {

class RendererCache;
class SettingsStore;

// One per export. The export sheet sets it from the main thread, the exporter's cancel callback
// reads it from the export thread; the lock is held only for the single read or write.
class CancelFlag {
public:
    bool value() const {
        std::lock_guard guard(lock_);
        return value_;
    }
    void setValue(bool v) {
        std::lock_guard guard(lock_);
        value_ = v;
    }

private:
    mutable std::mutex lock_;
    bool value_ = false;
};

// Lives on the main thread; every member is called there. Each published field `foo` has a getter,
// `setFoo` and the signal `fooChanged`, emitted on every assignment, also of an equal value, after
// the field's change handler (config, format, exportSettings) has run, so an observer always reads a
// consistent state (validation and renderer already match the new document).
//
// Value conventions: ids of rows and styles are the 36-character upper-case UUID texts of the core
// (std::string); texts are UTF-8 std::string; files are std::filesystem::path.
//
// Stores: the application's QSettings("Kelvaron", "Kelvaron") and, read only, the former product's
// QSettings("local.quirn.app"), both in $XDG_CONFIG_HOME (default ~/.config), held in memory by
// SettingsStore. An unreadable value gives its default; a store that cannot be read or written is
// said once in storeMessage (and on standard error), and a failed write keeps the edit in memory for
// the next save. No save makes the main thread wait longer than a moment.
//
// Threads: an export runs on one std::thread of the model, on copies of the document, rows, settings
// and format; it reaches the model only through queued calls. Quitting the application (aboutToQuit)
// and destroying the model cancel a running export and wait for it, so no thread outlives the model.
// The preview pipeline draws on a helper thread of its own with the model's one renderer, never at
// the same time as the main thread; it stops with the model.
class AppModel : public QObject {
    Q_OBJECT
public:
    // Builds the state: migration of former settings, styles with the built-in ones seeded, the
    // default style, one document per kind, "--open", format and "--format", export settings, first
    // rebuild, clock started, save on quit, "--show-export" and "--show-styles" 1 s later.
    // `arguments` is the whole command line (the program name first, as QCoreApplication gives it).
    explicit AppModel(QStringList arguments, QObject* parent = nullptr);
    ~AppModel() override;

    // The command line the model was built with (the views read their own start options from it).
    const QStringList& arguments() const { return arguments_; }

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // ---- Published fields ----------------------------------------------------------------------

    // The chart kind on screen; none is the start page.
    std::optional<ChartKind> screen() const { return screen_; }
    void setScreen(std::optional<ChartKind> value);
    // The open document. The change handler stores it for its kind, cleans face names after a change
    // of family, applies the transparency rule, rebuilds and schedules the save.
    const ChartConfig& config() const { return config_; }
    void setConfig(ChartConfig value);
    // Written to the store at once; rebuilds and restarts the clock.
    CanvasFormat format() const { return format_; }
    void setFormat(CanvasFormat value);
    // Marked for the delayed save when changed.
    const ExportSettings& exportSettings() const { return exportSettings_; }
    void setExportSettings(ExportSettings value);
    // The outcome of validating config; set by rebuild().
    const Validation& validation() const { return validation_; }
    void setValidation(Validation value);
    // Presents the export sheet.
    bool showExport() const { return showExport_; }
    void setShowExport(bool value);
    const std::vector<ChartStyle>& styles() const { return styles_; }
    void setStyles(std::vector<ChartStyle> value);
    const std::optional<std::string>& defaultStyleID() const { return defaultStyleID_; }
    void setDefaultStyleID(std::optional<std::string> value);
    // The style last applied, saved or updated in this run (not stored).
    const std::optional<std::string>& appliedStyleID() const { return appliedStyleID_; }
    void setAppliedStyleID(std::optional<std::string> value);
    // Presents the style manager.
    bool showStyles() const { return showStyles_; }
    void setShowStyles(bool value);
    // Status line of the style operations (an import may give several lines).
    const std::optional<std::string>& styleMessage() const { return styleMessage_; }
    void setStyleMessage(std::optional<std::string> value);
    // None when no export runs; 0 at the start, then the fraction 0 … 1 of frames written.
    std::optional<double> exportProgress() const { return exportProgress_; }
    void setExportProgress(std::optional<double> value);
    // None while an export runs; afterwards "Gespeichert: " + file name, or the error's text.
    const std::optional<std::string>& exportMessage() const { return exportMessage_; }
    void setExportMessage(std::optional<std::string> value);
    // After an export: true for every error except the user's cancellation.
    bool exportFailed() const { return exportFailed_; }
    void setExportFailed(bool value);
    // After a successful export: the written file.
    const std::optional<std::filesystem::path>& lastExportURL() const { return lastExportURL_; }
    void setLastExportURL(std::optional<std::filesystem::path> value);
    // What the settings stores could not do ("Einstellungen können nicht gespeichert werden: …"),
    // for the window; none while reading and writing them works.
    const std::optional<std::string>& storeMessage() const { return storeMessage_; }

    // ---- Plain state -----------------------------------------------------------------------------

    Playback& playback() { return *playback_; }
    const Playback& playback() const { return *playback_; }
    // The flag of the running export (cancelExport() sets it); null when none runs.
    const std::shared_ptr<CancelFlag>& cancelFlag() const { return cancelFlag_; }
    // The stored document of every kind (always all six).
    const std::map<ChartKind, ChartConfig>& stored() const { return stored_; }
    // The current renderer; null when the document has no parsed rows.
    const FrameRenderer* renderer() const { return preview_->renderer(); }
    // The preview's renderer and bitmaps: the window asks it for the frames the helper thread draws.
    PreviewPipeline& preview() { return *preview_; }

    // ---- Rebuild, persistence, preview -------------------------------------------------------

    // Validation, parsed rows and renderer of config and format; the clock's length.
    void rebuild();
    // (Re)starts the 0.5 s delay after which saveNow() runs.
    void scheduleSave();
    // Writes the documents and export settings marked for saving (and whatever an earlier save could
    // not write), and cancels the delayed save. Waits at most `wait` for the store.
    void saveNow();
    void saveNow(std::chrono::milliseconds wait);
    // Writes the style list and the default style at once.
    void saveStyles();
    // Whether a delayed save is pending.
    bool isSavePending() const { return saveTimer_.isActive(); }
    // Copies the former product's pie document and export settings into `store` when it holds no pie
    // document yet. Gives the message when the former store is there but cannot be read.
    static std::optional<std::string> migrateFromQuirn(SettingsStore& store);

    // Draws the frame at `time` seconds into the next bitmap of the preview ring (PreviewPipeline::
    // draw) and returns it: Cairo ARGB32 premultiplied pixels (bytes B, G, R, A), which the window
    // wraps in a QImage of Format_ARGB32_Premultiplied without copying. None without a renderer, for a
    // size below 1 × 1, or when the frame could not be drawn completely.
    const Bitmap* previewImage(int width, int height, double time);

    // ---- Document operations (each assigns config once) -----------------------------------------

    // Opens a chart kind: its stored document becomes config, the screen shows it, the clock restarts.
    void open(ChartKind kind);
    // Appends "10" / "Teil n"; nothing at 10 rows.
    void addSegment();
    // Removes the rows with that id; nothing below 3 rows.
    void removeSegment(const std::string& id);
    // Swaps the row with the one `by` places away; nothing past either end.
    void moveSegment(const std::string& id, int by);
    void resetColor(const std::string& id);
    // Clears every own colour and the bar colour, line colour, palette and scheme.
    void resetAllColors();
    RGBColor defaultColor(int at) const;
    // The row's own colour, else its default; white beyond the last row.
    RGBColor effectiveColor(int at) const;
    // The value that makes the rows sum to 100, as typed text; none when nothing is to balance.
    std::optional<std::string> balancedLastValue() const;
    void balanceLast();
    // The kind's default document (with the default style), default export settings, clock restarted.
    void resetAll();

    // ---- Style operations ------------------------------------------------------------------------

    std::optional<ChartStyle> appliedStyle() const;
    void applyStyle(const ChartStyle& style);
    void saveCurrentStyle(const std::string& name);
    // `name` (or "Vorlage" when blank), made unique with " (2)", " (3)", … among the style names.
    std::string uniqueStyleName(const std::string& name) const;
    void updateStyle(const std::string& id);
    void renameStyle(const std::string& id, const std::string& to);
    void deleteStyle(const std::string& id);
    void moveStyle(const std::string& id, int by);
    // Writes the style file aside and renames it into place; reports in styleMessage.
    void exportStyle(const std::string& id, const std::filesystem::path& to);
    // Adds the styles of the files under unique names; reports in styleMessage, one line per failure.
    void importStyles(const std::vector<std::filesystem::path>& from);

    // ---- Fonts (the one font service of the process; any thread) ----------------------------------

    // Registers the program's font files (the resource folder "Fonts" and the user fonts folder) for
    // this process; once at start, before any batch mode or window.
    static void registerFonts();
    // Every family the documents can use, in the catalogue's order. Takes the font service's lock.
    static std::vector<FontFamily> fontCatalog();
    // The family of exactly that name, or none when this machine lacks it.
    static std::optional<FontFamily> fontFamily(std::string_view name);
    // The face a text role takes in `family` when the document names none; none without faces.
    static std::optional<FontFace> automaticFace(TextRole role, const FontFamily& family);
    // Copies a font file into the user fonts folder and registers it for the process; returns the
    // family names it holds, sorted. Throws an exception whose what() is the German reason when the
    // file holds no readable font (nothing is copied) or cannot be copied.
    static std::vector<std::string> importFont(const std::filesystem::path& from);
    // The program's own font files (the resource folder "Fonts" and the user fonts folder), which the
    // window's font database also needs to show each family in its own face.
    static std::vector<std::filesystem::path> fontFiles();

    // ---- Export ------------------------------------------------------------------------------------

    // Only ProRes 4444 for a transparent background, else all four codecs.
    std::vector<ExportCodec> availableCodecs() const;
    // Replaces a codec that the document cannot be exported in (any other than ProRes 4444 with a
    // transparent background) by the first available one, keeping the other settings. Runs after
    // every edit of the document and before every export; the export sheet also runs it before it
    // proposes a file name, so that the name, the file type and the written container agree.
    void applyCodecRule();
    // E.g. "Kelvaron_Balken_1080p25_ProRes422HQ.mov".
    std::string suggestedFileName() const;
    // Starts the export to `to` on a background thread and returns at once. Does nothing without
    // parsed rows, with validation errors or while an export runs.
    void startExport(const std::filesystem::path& to);
    // The progress callback of an export, called on the export thread with the fraction p of frames
    // written; `last` is the export's own last per mille. Only a new per mille crosses to the main
    // thread (at most 1001 updates per export), where it is shown unless the result came first.
    void reportExportProgress(double p, int& last);
    // Sets the running export's cancel flag; the export then ends with "Export abgebrochen.", handed
    // back through the event loop. Nothing when no export runs.
    void cancelExport();
    // cancelExport() and then waits until the export's thread has ended (its result is still handed
    // back through the event loop). For quitting.
    void cancelAndWaitForExport();

signals:
    void screenChanged();
    void configChanged();
    void formatChanged();
    void exportSettingsChanged();
    void validationChanged();
    void showExportChanged();
    void stylesChanged();
    void defaultStyleIDChanged();
    void appliedStyleIDChanged();
    void showStylesChanged();
    void styleMessageChanged();
    void exportProgressChanged();
    void exportMessageChanged();
    void exportFailedChanged();
    void lastExportURLChanged();
    void storeMessageChanged();

private:
    // The export thread's messages to the main thread. They travel in this mailbox under its lock
    // rather than inside queued functors, so that the hand-over is one the thread checkers can see;
    // only a wake-up call crosses through Qt's event queue. Each export gets a mailbox of its own.
    struct ExportResult {
        std::filesystem::path url;
        std::exception_ptr error;
    };
    struct ExportNews {
        std::mutex lock;
        std::vector<double> progress;
        std::optional<ExportResult> result;
    };

    void configDidChange(const ChartConfig& previous);
    void loadStyles();
    void loadDocuments();
    void applyArguments();
    void showStoreProblem();
    void finishExport(const std::filesystem::path& url, std::exception_ptr error);
    // Takes what the export thread has left in the mailbox and applies it in order: the progress
    // updates, then the result. Queued by name from the export thread.
    Q_INVOKABLE void deliverExportNews();
    void report(ExportNews& news, double p, int& last);

    QStringList arguments_;
    std::unique_ptr<SettingsStore> store_;
    std::optional<std::string> formerStoreProblem_;
    std::optional<std::string> storeMessage_;

    std::optional<ChartKind> screen_;
    ChartConfig config_;
    CanvasFormat format_ = CanvasFormat::landscape;
    ExportSettings exportSettings_;
    Validation validation_;
    bool showExport_ = false;
    std::vector<ChartStyle> styles_;
    std::optional<std::string> defaultStyleID_;
    std::optional<std::string> appliedStyleID_;
    bool showStyles_ = false;
    std::optional<std::string> styleMessage_;
    std::optional<double> exportProgress_;
    std::optional<std::string> exportMessage_;
    bool exportFailed_ = false;
    std::optional<std::filesystem::path> lastExportURL_;

    std::shared_ptr<CancelFlag> cancelFlag_;
    Playback* playback_ = nullptr; // child of the model
    std::map<ChartKind, ChartConfig> stored_;
    std::optional<std::vector<ParsedSegment>> parsed_;
    std::unique_ptr<PreviewPipeline> preview_ = std::make_unique<PreviewPipeline>();
    // Handed from each preview renderer to the next, so that an edit redraws only what it changed.
    std::shared_ptr<RendererCache> previewCache_;
    std::set<ChartKind> dirtyKinds_;
    bool exportDirty_ = false;
    QTimer saveTimer_;
    std::thread exportThread_;

    std::shared_ptr<ExportNews> exportNews_ = std::make_shared<ExportNews>();
};

} // namespace kelvaron
