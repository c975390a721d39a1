// The application model's state: its published fields, the initializer, the change handlers of the
// document, format and export settings, the rebuild of validation and renderer, the persistence in
// the user's settings and the preview frames drawn at once.
#include "app/app_model.h"

#include "app/settings_store.h"
#include "model/chart_config_json.h"
#include "model/style_file.h"
#include "render/chart_factory.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace kelvaron {

namespace {

// These strings are the names of values already in users' settings. Changing one makes the value
// stored under the old name invisible to the next start.
const QString formatKey = QStringLiteral("kelvaron.format.v1");
const QString exportKey = QStringLiteral("kelvaron.export.v1");
const QString stylesKey = QStringLiteral("kelvaron.styles.v1");
const QString builtinKey = QStringLiteral("kelvaron.styles.builtin.v1");
const QString defaultStyleKey = QStringLiteral("kelvaron.styles.default.v1");
const QString configKey = QStringLiteral("kelvaron.config.v1");
// The two former keys are looked up only in the former store, by migrateFromQuirn().
const QString formerConfigKey = QStringLiteral("quirn.config.v1");
const QString formerExportKey = QStringLiteral("quirn.export.v1");

// The pie document keeps the key of the first version; the other kinds carry their raw value.
QString documentKey(ChartKind kind) {
    if (kind == ChartKind::pie) return configKey;
    return QStringLiteral("kelvaron.config.") +
           QString::fromUtf8(rawValue(kind).data(), qsizetype(rawValue(kind).size())) + QStringLiteral(".v1");
}

// Works byte by byte, which is enough for the hexadecimal digits of a UUID. The unsigned char
// parameter matters, since std::toupper is undefined for negative values.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

// ---- Initializer -------------------------------------------------------------------------------

AppModel::AppModel(QStringList arguments, QObject* parent)
    : QObject(parent), arguments_(std::move(arguments)), playback_(new Playback(this)) {
    // Each scheduleSave() starts the wait afresh, so a burst of edits ends in one save: changes at
    // 0, 200 and 400 ms are written at about 900 ms.
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(500);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { saveNow(); });

    // The order of the following steps matters. Migration fills the store before anything is read
    // from it, the styles must be there before loadDocuments() looks for the default style, and
    // applyArguments() picks its document from those just loaded.
    store_ = SettingsStore::openApplicationStore();
    connect(store_.get(), &SettingsStore::problemChanged, this, &AppModel::showStoreProblem);
    formerStoreProblem_ = migrateFromQuirn(*store_);
    // The signal was connected only after the store had been opened, so a problem found while
    // opening is fetched here by hand.
    showStoreProblem();
    loadStyles();
    loadDocuments();
    applyArguments();

    if (auto data = store_->data(exportKey)) {
        try {
            // Assigned directly, not through setExportSettings(), so that loading does not count
            // as a change to be saved.
            exportSettings_ = ExportSettings::fromJSON(nlohmann::json::parse(data->toStdString()));
        } catch (...) {
            // Unreadable stored settings fall back to the defaults instead of letting the
            // exception end the constructor.
            exportSettings_ = ExportSettings{};
        }
    }

    // Passes the document's duration to the playback, so it has to come before the restart.
    rebuild();
    playback_->restart();

    if (auto* app = QCoreApplication::instance()) {
        // A quit while an export runs ends it first (its partial file is removed), then the pending
        // save is written.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            cancelAndWaitForExport();
            saveNow(SettingsStore::quitWait);
        });
    }
    if (arguments_.contains(QStringLiteral("--show-export")))
        QTimer::singleShot(1000, this, [this] { setShowExport(true); });
    if (arguments_.contains(QStringLiteral("--show-styles")))
        QTimer::singleShot(1000, this, [this] { setShowStyles(true); });
}

AppModel::~AppModel() {
    cancelAndWaitForExport();
    // Covers a model destroyed without aboutToQuit, and changes that the save at quitting could
    // not write. With nothing pending, the store is left alone.
    if (!dirtyKinds_.empty() || exportDirty_ || store_->hasUnsavedChanges()) saveNow(SettingsStore::quitWait);
}

std::optional<std::string> AppModel::migrateFromQuirn(SettingsStore& store) {
    // A pie document under the new key means there is nothing to take over, and keeps the former
    // document from replacing it.
    if (store.data(configKey)) return std::nullopt;
    auto former = SettingsStore::openFormerStore();
    // The text is returned, not shown here; the constructor keeps it for showStoreProblem().
    if (former->problem()) return former->problem();
    bool wrote = false;
    if (auto data = former->data(formerConfigKey)) {
        store.setValue(configKey, *data);
        wrote = true;
    }
    if (auto data = former->data(formerExportKey)) {
        store.setValue(exportKey, *data);
        wrote = true;
    }
    if (wrote) store.save();
    return std::nullopt;
}

void AppModel::showStoreProblem() {
    // A problem of the current store takes precedence; the one from the migration shows only while
    // the current store has none.
    std::optional<std::string> message = store_->problem() ? store_->problem() : formerStoreProblem_;
    // The store may report the same state repeatedly; only a different text is printed and
    // signalled.
    if (message == storeMessage_) return;
    // Also on standard error, for a program started from a terminal or a session log.
    if (message) std::fprintf(stderr, "%s\n", message->c_str());
    storeMessage_ = std::move(message);
    emit storeMessageChanged();
}

void AppModel::loadStyles() {
    std::vector<ChartStyle> list;
    if (auto data = store_->data(stylesKey)) {
        if (auto records = StyleFile::decodeList(std::string_view(data->constData(), size_t(data->size()))))
            for (const StyleFile& record : *records) list.push_back(record.style("Vorlage"));
    }

    // Remembers which built-in styles were ever added, by scheme. One that the user has deleted is
    // therefore not added again, while a built-in style with a new scheme still is.
    QStringList seeded = store_->textList(builtinKey).value_or(QStringList{});
    bool added = false;
    for (ChartStyle style : ChartStyle::builtIn()) {
        const QString schemeID = QString::fromStdString(style.scheme.value_or(""));
        if (seeded.contains(schemeID)) continue;
        // A built-in style whose name is already in the list gets a suffix, so the two can be told
        // apart.
        if (std::any_of(list.begin(), list.end(), [&](const ChartStyle& s) { return s.name == style.name; }))
            style.name += " (Kelvaron)";
        list.push_back(std::move(style));
        seeded.append(schemeID);
        added = true;
    }
    styles_ = std::move(list);
    // Both the list and the record of added schemes go into one save. A start that adds nothing
    // writes nothing here.
    if (added) {
        seeded.sort();
        store_->setValue(builtinKey, seeded);
        std::vector<StyleFile> records;
        for (const ChartStyle& s : styles_) records.emplace_back(s, true);
        if (auto encoded = StyleFile::encodeList(records))
            store_->setValue(stylesKey, QByteArray::fromStdString(*encoded));
        store_->save();
    }

    // UUIDs compare by value: a stored id in lower case names the same style.
    if (auto text = store_->text(defaultStyleKey)) {
        const std::string id = upper(text->toStdString());
        auto it = std::find_if(styles_.begin(), styles_.end(),
                               [&](const ChartStyle& s) { return upper(s.id) == id; });
        // Keeps the id as the list spells it, because loadDocuments() compares ids exactly. An id
        // that matches no style leaves no default.
        if (ChartConfigJSON::isUUIDText(id) && it != styles_.end()) defaultStyleID_ = it->id;
    }
}

void AppModel::loadDocuments() {
    // Points into styles_, which must not change while the loop below runs.
    const ChartStyle* defaultStyle = nullptr;
    for (const ChartStyle& s : styles_)
        if (defaultStyleID_ && s.id == *defaultStyleID_) defaultStyle = &s;
    // Every kind gets an entry, whether read or newly made, so applyArguments() can use at() on
    // the map without a check.
    for (ChartKind kind : allChartKinds) {
        std::optional<ChartConfig> document;
        if (auto data = store_->data(documentKey(kind)))
            document = ChartConfigJSON::decode(std::string_view(data->constData(), size_t(data->size())));
        if (document) {
            // A document stored under another kind's key (a hand-edited store) would otherwise replace
            // that kind's own document the first time it is opened.
            document->kind = kind;
        } else {
            // The default style shapes new documents only; a stored one keeps its own look. The
            // new document is not marked as changed, so it reaches the store only after an edit.
            document = ChartConfig::defaults(kind);
            if (defaultStyle) defaultStyle->apply(*document);
        }
        stored_[kind] = std::move(*document);
    }
}

void AppModel::applyArguments() {
    // An unknown kind leaves the screen empty and the pie document current. The option as the last
    // argument, without a value, is ignored.
    const qsizetype open = arguments_.indexOf(QStringLiteral("--open"));
    if (open >= 0 && open + 1 < arguments_.size())
        screen_ = fromRawValue<ChartKind>(arguments_.at(open + 1).toStdString());
    config_ = stored_.at(screen_.value_or(ChartKind::pie));

    if (auto text = store_->text(formatKey))
        format_ = fromRawValue<CanvasFormat>(text->toStdString()).value_or(CanvasFormat::landscape);
    // The argument wins over the stored format, but is set directly and not stored, so it holds
    // for this run unless the format is set again.
    const qsizetype format = arguments_.indexOf(QStringLiteral("--format"));
    if (format >= 0 && format + 1 < arguments_.size())
        if (auto f = fromRawValue<CanvasFormat>(arguments_.at(format + 1).toStdString())) format_ = *f;
}

// ---- Published fields ----------------------------------------------------------------------------

void AppModel::setScreen(std::optional<ChartKind> value) {
    screen_ = value;
    emit screenChanged();
}

void AppModel::setConfig(ChartConfig value) {
    // The old document is kept for comparison. The signal follows the rebuild, so listeners find
    // validation and renderer already matching the new document.
    ChartConfig previous = std::exchange(config_, std::move(value));
    configDidChange(previous);
    emit configChanged();
}

void AppModel::configDidChange(const ChartConfig& previous) {
    if (config_ == previous) return;
    // Saving reads from this map and not from config_, so switching to another kind before the
    // timer fires loses no edit.
    stored_[config_.kind] = config_;
    dirtyKinds_.insert(config_.kind);
    if (config_.fontFamily != previous.fontFamily) {
        ChartConfig cleaned = config_;
        cleaned.sanitizeFontStyles();
        // Calls back into configDidChange(). If cleaning altered nothing, the inner call returns
        // at its comparison; otherwise it stores the cleaned document, and the steps below run on
        // that one. The unchanged family keeps the inner call from cleaning again.
        setConfig(std::move(cleaned));
    }
    applyCodecRule();
    rebuild();
    scheduleSave();
}

void AppModel::setFormat(CanvasFormat value) {
    const CanvasFormat previous = std::exchange(format_, value);
    if (value != previous) {
        // Stored at once, without the timer, since a format change is a single choice and not a
        // stream of edits.
        store_->setValue(formatKey,
                         QString::fromUtf8(rawValue(value).data(), qsizetype(rawValue(value).size())));
        store_->save();
        rebuild();
        playback_->restart();
    }
    // Emitted even when the value is the same; only the saving, rebuild and restart depend on a
    // real change.
    emit formatChanged();
}

void AppModel::setExportSettings(ExportSettings value) {
    const ExportSettings previous = std::exchange(exportSettings_, value);
    if (value != previous) {
        exportDirty_ = true;
        scheduleSave();
    }
    emit exportSettingsChanged();
}

void AppModel::setValidation(Validation value) {
    validation_ = std::move(value);
    emit validationChanged();
}

void AppModel::setShowExport(bool value) {
    showExport_ = value;
    emit showExportChanged();
}

void AppModel::setStyles(std::vector<ChartStyle> value) {
    styles_ = std::move(value);
    emit stylesChanged();
}

void AppModel::setDefaultStyleID(std::optional<std::string> value) {
    defaultStyleID_ = std::move(value);
    emit defaultStyleIDChanged();
}

void AppModel::setAppliedStyleID(std::optional<std::string> value) {
    appliedStyleID_ = std::move(value);
    emit appliedStyleIDChanged();
}

void AppModel::setShowStyles(bool value) {
    showStyles_ = value;
    emit showStylesChanged();
}

void AppModel::setStyleMessage(std::optional<std::string> value) {
    styleMessage_ = std::move(value);
    emit styleMessageChanged();
}

void AppModel::setExportProgress(std::optional<double> value) {
    exportProgress_ = value;
    emit exportProgressChanged();
}

void AppModel::setExportMessage(std::optional<std::string> value) {
    exportMessage_ = std::move(value);
    emit exportMessageChanged();
}

void AppModel::setExportFailed(bool value) {
    exportFailed_ = value;
    emit exportFailedChanged();
}

void AppModel::setLastExportURL(std::optional<std::filesystem::path> value) {
    lastExportURL_ = std::move(value);
    emit lastExportURLChanged();
}

// ---- Rebuild and persistence ---------------------------------------------------------------------

void AppModel::rebuild() {
    Validation validation = config_.validate();
    // Copied before validation is moved away below, and set before the renderer is requested,
    // because the lambda reads parsed_, config_ and format_ through this at the time it is called.
    parsed_ = validation.parsed;
    // Each new renderer takes over what its predecessors kept (shaped texts, pictures of groups the
    // edit left alone, frame-sized memory); the pipeline lets one of them draw at a time.
    if (!previewCache_) previewCache_ = std::make_shared<RendererCache>();
    if (parsed_)
        preview_->setRenderer(
            [this] { return ChartFactory::renderer(config_, *parsed_, format_, previewCache_); });
    else
        preview_->setRenderer(nullptr);
    // Comes after the renderer change, so whoever reacts to validationChanged meets the new
    // preview state.
    setValidation(std::move(validation));
    playback_->updateTotal(config_.totalDuration());
}

void AppModel::scheduleSave() {
    saveTimer_.start();
}

void AppModel::saveNow() {
    saveNow(SettingsStore::saveWait);
}

void AppModel::saveNow(std::chrono::milliseconds wait) {
    // This save includes whatever the timer was waiting to write, so the pending one is dropped.
    saveTimer_.stop();
    for (ChartKind kind : dirtyKinds_) {
        auto it = stored_.find(kind);
        if (it == stored_.end()) continue;
        // A document that cannot be encoded is passed over, and the store keeps its earlier value.
        if (auto encoded = ChartConfigJSON::encode(it->second)) {
            store_->setValue(documentKey(kind), QByteArray::fromStdString(*encoded));
        }
    }
    // The marks mean "not yet handed to the store". Whether the store has written its values is
    // tracked there, and the destructor asks for it with hasUnsavedChanges().
    dirtyKinds_.clear();
    if (exportDirty_) {
        store_->setValue(exportKey, QByteArray::fromStdString(exportSettings_.toJSON().dump()));
        exportDirty_ = false;
    }
    // Also what an earlier save could not write.
    store_->save(wait);
}

void AppModel::saveStyles() {
    std::vector<StyleFile> records;
    records.reserve(styles_.size());
    for (const ChartStyle& s : styles_) records.emplace_back(s, true);
    // If encoding fails, the list stored before stays in place.
    if (auto encoded = StyleFile::encodeList(records))
        store_->setValue(stylesKey, QByteArray::fromStdString(*encoded));
    if (defaultStyleID_)
        store_->setValue(defaultStyleKey, QString::fromStdString(upper(*defaultStyleID_)));
    else
        store_->remove(defaultStyleKey);
    store_->save();
}

// ---- Preview -------------------------------------------------------------------------------------

const Bitmap* AppModel::previewImage(int width, int height, double time) {
    return preview_->draw(width, height, time);
}

} // namespace kelvaron
