// The export sheet: form, progress, result row and buttons, all following the application model.
#include "ui/export_sheet.h"

#include "app/app_model.h"
#include "ui/export_sheet_texts.h"
#include "ui/file_manager.h"
#include "ui/format_picker.h"
#include "ui/long_text.h"
#include "ui/settings/form_style.h"
#include "ui/theme.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>

namespace kelvaron {

namespace {

// Edits the model's export settings, asks for a destination and follows a running export, with the
// model as the one place where that state is kept. A choice in a picker goes to the model, whose
// signals come back through connectModel to refreshForm for the settings and to refreshExportState
// for progress, message and buttons. chooseDestination hands a path to startExport; while the
// model then has a progress value, the form is locked and the user cannot close the sheet. The
// widgets must be built before the signals are connected and the two refreshes run, as these write
// to them.
constexpr int sheetWidth = 540;
// Taken off both sides of sheetWidth, which leaves 540 - 2 * 20 = 500 pixels for the rows.
constexpr int sheetInset = 20;
constexpr int sheetSpacing = 14;
constexpr int resultIconSize = 16;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

QColor resultColour(bool failed, const QPalette& palette) {
    if (failed) return form::errorColor(palette);
    // A darker green on a light window, a lighter one on a dark window, so the text stays readable.
    return Theme::isDark(palette) ? QColor(0x5B, 0xD2, 0x7A) : QColor(0x1E, 0x7E, 0x34);
}

// The warning triangle of the form's error lines, or a filled circle with a check mark cut out of
// it, in the colour of the result text.
QPixmap resultIcon(bool failed, const QColor& colour, qreal devicePixelRatio) {
    if (failed)
        return form::symbolPixmap(form::LineSymbol::warning, resultIconSize, colour, devicePixelRatio);
    // The pixmap is sized in device pixels but painted in logical units: at a ratio of 2 it holds
    // 32 x 32 pixels, while the drawing below still counts to 16.
    QPixmap pixmap(QSize(resultIconSize, resultIconSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = resultIconSize;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Half a unit of margin on each side gives a circle 15 units wide whose smoothed edge is not
    // cut off at the border.
    painter.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    // Clear mode erases wherever the pen covers, so the mark becomes transparent and shows the
    // window behind it. The pen's black never appears.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, s * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    QPainterPath check;
    // In 16 units the stroke runs from (4.48, 8.32) down to (7.04, 10.88) and up to (11.68, 5.6),
    // with y growing downwards and a pen 2.08 wide.
    check.moveTo(s * 0.28, s * 0.52);
    check.lineTo(s * 0.44, s * 0.68);
    check.lineTo(s * 0.73, s * 0.35);
    painter.drawPath(check);
    return pixmap;
}

// The save dialog of the destination. A name typed with another extension than the codec's will
// be written with the codec's appended; the question before replacing an existing file is then asked
// here for that file (in Qt's own words), not by the dialog for the name as typed.
class DestinationDialog : public QFileDialog {
public:
    DestinationDialog(QWidget* parent, ExportCodec codec)
        : QFileDialog(parent, QStringLiteral("Video exportieren")), codec_(codec) {}

protected:
    // Decides who asks about replacing a file. If the codec's extension leaves the typed name
    // unchanged, the base class checks the right file and may ask itself; otherwise the check is
    // made here for the name that will be written. The typed name stays in the dialog either way,
    // and chooseDestination applies the extension again.
    void accept() override {
        const QStringList files = selectedFiles();
        if (files.isEmpty() || files.first().isEmpty() || QFileInfo(files.first()).isDir()) {
            QFileDialog::accept(); // a folder opens, an empty name is refused
            return;
        }
        const QString typed = files.first();
        const QString written = QString::fromStdString(withFileExtension(typed.toStdString(), codec_));
        if (written == typed) {
            QFileDialog::accept();
            return;
        }
        if (QFileInfo::exists(written)) {
            const QString question =
                QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                    .arg(QFileInfo(written).fileName());
            // No is the default, and any answer but Yes returns with the dialog still open, so
            // that another name can be typed.
            if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) != QMessageBox::Yes)
                return;
        }
        // Skips QFileDialog::accept, which would check the typed name and could ask about a file
        // that is not going to be written.
        QDialog::accept();
    }

private:
    ExportCodec codec_;
};

// The index must be that of an existing item: without item data toInt() gives 0, which would pass
// for the enumerator with that value.
template <typename T> T itemValue(const QComboBox* picker, int index) {
    return static_cast<T>(picker->itemData(index).toInt());
}

// Finds the item by its data, not its text, so the value is converted to int just as it was when
// the items were added.
template <typename T> void selectValue(QComboBox* picker, T value) {
    // -1 (nothing shown) when the value is not among the options, rather than showing a choice
    // that is not the stored one.
    picker->setCurrentIndex(picker->findData(static_cast<int>(value)));
}

QLabel* makeTitle(QWidget* parent) {
    auto* title = new QLabel(QStringLiteral("Video exportieren"), parent);
    QFont titleFont = Theme::font(Theme::TextStyle::title2, title->font());
    titleFont.setBold(true);
    title->setFont(titleFont);
    return title;
}

QComboBox* makePicker(const QString& name, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->setObjectName(name);
    return picker;
}

QLabel* makeValueLabel(const QString& name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // A focused button does not take Return for itself: Return is for the default button.
    button->setAutoDefault(false);
    return button;
}

// A choice in `picker` is written to the model's export settings at once.
template <typename T>
void writeChoice(QComboBox* picker, T ExportSettings::*field, AppModel& model, QObject* context) {
    QObject::connect(picker, &QComboBox::activated, context, [picker, field, &model](int index) {
        ExportSettings settings = model.exportSettings();
        settings.*field = itemValue<T>(picker, index);
        model.setExportSettings(settings);
    });
}

} // namespace

// The signals report later changes only, so both refreshes run once by hand to show what the model
// holds now.
ExportSheet::ExportSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("exportSheet"));
    setWindowTitle(QStringLiteral("Video exportieren"));
    setWindowModality(Qt::WindowModal);
    buildLayout();
    connectModel();
    refreshForm();
    refreshExportState();
}

void ExportSheet::buildLayout() {
    // The sheet takes the size of its content: fixed in width, as tall as the rows shown.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* content = new QWidget(this);
    content->setFixedWidth(sheetWidth);
    outer->addWidget(content);

    // Top to bottom, which is also the order of the keyboard focus.
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sheetInset, sheetInset, sheetInset, sheetInset);
    column->setSpacing(sheetSpacing);
    column->addWidget(makeTitle(content));
    column->addWidget(buildForm(content));
    column->addWidget(buildProgressRow(content));
    column->addWidget(buildResultRow(content));
    column->addLayout(buildButtonRow(content));
    connectControls();
}

QWidget* ExportSheet::buildForm(QWidget* parent) {
    // The form, framed as one group like a grouped settings form; captions span the whole row
    // under their control.
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("exportForm"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Base);
    form_ = frame;
    auto* rows = new QFormLayout(frame);
    rows->setContentsMargins(14, 12, 14, 12);
    rows->setVerticalSpacing(8);
    rows->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    addCodecRows(rows, frame);
    addAlphaRows(rows, frame);
    addResolutionRow(rows, frame);
    addFormatRows(rows, frame);
    addFrameRateRow(rows, frame);
    addLengthRow(rows, frame);
    return frame;
}

void ExportSheet::addCodecRows(QFormLayout* rows, QWidget* frame) {
    // The codecs the document can use change with it: refreshForm fills the picker.
    codecPicker_ = makePicker(QStringLiteral("codecPicker"), frame);
    rows->addRow(QStringLiteral("Format"), codecPicker_);
    codecCaption_ = form::makeNoteLabel({}, frame);
    codecCaption_->setObjectName(QStringLiteral("codecCaption"));
    rows->addRow(codecCaption_);
}

void ExportSheet::addAlphaRows(QFormLayout* rows, QWidget* frame) {
    alphaPicker_ = makePicker(QStringLiteral("alphaPicker"), frame);
    for (AlphaMode mode : allAlphaModes) alphaPicker_->addItem(qs(optionText(mode)), static_cast<int>(mode));
    alphaLabel_ = new QLabel(QStringLiteral("Alpha-Kanal"), frame);
    rows->addRow(alphaLabel_, alphaPicker_);
    alphaCaption_ =
        form::makeNoteLabel(QStringLiteral("Straight wird von Premiere und Resolve ohne Nacharbeit korrekt "
                                           "gelesen. Premultipliziert nur wählen, wenn dein Workflow es "
                                           "verlangt."),
                            frame);
    alphaCaption_->setObjectName(QStringLiteral("alphaCaption"));
    rows->addRow(alphaCaption_);
}

void ExportSheet::addResolutionRow(QFormLayout* rows, QWidget* frame) {
    // The titles name the frame size, which follows the canvas format: refreshForm writes them.
    resolutionPicker_ = makePicker(QStringLiteral("resolutionPicker"), frame);
    for (ExportResolution resolution : allExportResolutions)
        resolutionPicker_->addItem({}, static_cast<int>(resolution));
    rows->addRow(QStringLiteral("Auflösung"), resolutionPicker_);
}

void ExportSheet::addFormatRows(QFormLayout* rows, QWidget* frame) {
    formatValue_ = makeValueLabel(QStringLiteral("formatValue"), frame);
    rows->addRow(QStringLiteral("Bildformat"), formatValue_);
    rows->addRow(
        form::makeNoteLabel(QStringLiteral("Das Bildformat wechselst du in der Werkzeugleiste oder in der "
                                           "Übersicht."),
                            frame));
}

void ExportSheet::addFrameRateRow(QFormLayout* rows, QWidget* frame) {
    frameRatePicker_ = makePicker(QStringLiteral("frameRatePicker"), frame);
    for (FrameRate rate : allFrameRates)
        frameRatePicker_->addItem(qs(optionText(rate)), static_cast<int>(rate));
    rows->addRow(QStringLiteral("Bildrate (fps)"), frameRatePicker_);
}

void ExportSheet::addLengthRow(QFormLayout* rows, QWidget* frame) {
    lengthValue_ = makeValueLabel(QStringLiteral("lengthValue"), frame);
    lengthValue_->setFont(form::monospacedDigitsFont(lengthValue_->font()));
    rows->addRow(QStringLiteral("Länge"), lengthValue_);
}

QWidget* ExportSheet::buildProgressRow(QWidget* parent) {
    // Progress: label above a determinate bar.
    progressRow_ = new QWidget(parent);
    progressRow_->setObjectName(QStringLiteral("progressRow"));
    auto* progress = new QVBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(4);
    progressLabel_ = makeValueLabel(QStringLiteral("progressLabel"), progressRow_);
    progressLabel_->setFont(form::monospacedDigitsFont(progressLabel_->font()));
    progressBar_ = new QProgressBar(progressRow_);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 1000);
    progressBar_->setTextVisible(false);
    progress->addWidget(progressLabel_);
    progress->addWidget(progressBar_);
    return progressRow_;
}

QWidget* ExportSheet::buildResultRow(QWidget* parent) {
    // Result of the last export: icon and message in green or red.
    resultRow_ = new QWidget(parent);
    resultRow_->setObjectName(QStringLiteral("resultRow"));
    auto* result = new QHBoxLayout(resultRow_);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(6);
    resultIcon_ = makeValueLabel(QStringLiteral("resultIcon"), resultRow_);
    resultIcon_->setFixedSize(resultIconSize, resultIconSize);
    resultText_ = makeValueLabel(QStringLiteral("resultText"), resultRow_);
    resultText_->setWordWrap(true);
    resultText_->setTextFormat(Qt::PlainText);
    result->addWidget(resultIcon_, 0, Qt::AlignTop);
    result->addWidget(resultText_, 1);
    return resultRow_;
}

QLayout* ExportSheet::buildButtonRow(QWidget* parent) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    revealButton_ =
        makeButton(QStringLiteral("Im Dateimanager zeigen"), QStringLiteral("revealButton"), parent);
    cancelButton_ = makeButton(QStringLiteral("Abbrechen"), QStringLiteral("cancelButton"), parent);
    closeButton_ = makeButton(QStringLiteral("Schließen"), QStringLiteral("closeButton"), parent);
    exportButton_ = makeButton(QStringLiteral("Exportieren …"), QStringLiteral("exportButton"), parent);
    // Return belongs to "Exportieren …" alone, whichever control has the focus; Escape reaches
    // reject(), which is what "Schließen" does.
    exportButton_->setDefault(true);
    buttons->addWidget(revealButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(closeButton_);
    buttons->addWidget(exportButton_);
    return buttons;
}

void ExportSheet::connectControls() {
    writeChoice(codecPicker_, &ExportSettings::codec, model_, this);
    writeChoice(alphaPicker_, &ExportSettings::alphaMode, model_, this);
    writeChoice(resolutionPicker_, &ExportSettings::resolution, model_, this);
    writeChoice(frameRatePicker_, &ExportSettings::frameRate, model_, this);
    connect(revealButton_, &QPushButton::clicked, this, [this] {
        if (const auto& file = model_.lastExportURL())
            revealInFileManager(QString::fromStdString(file->string()), this, QDBusConnection::sessionBus(),
                                [this] { showNoFileManager(); });
    });
    connect(cancelButton_, &QPushButton::clicked, this, &ExportSheet::cancelExport);
    connect(closeButton_, &QPushButton::clicked, this, &ExportSheet::reject);
    connect(exportButton_, &QPushButton::clicked, this, &ExportSheet::chooseDestination);
}

void ExportSheet::showNoFileManager() {
    // The saved file stays named; the line under it says why nothing opened.
    const std::string line = "Kein Dateimanager gefunden, der den Ordner zeigen kann.";
    std::string message = model_.exportMessage().value_or(std::string());
    if (message.find(line) != std::string::npos) return;
    model_.setExportMessage(message.empty() ? line : message + "\n" + line);
}

// Sorts the model's signals by what they affect, so a progress step does not rebuild the form. A
// loop over member pointers needs them all to have one type, so a signal with another signature
// has to be connected on its own.
void ExportSheet::connectModel() {
    for (auto signal : {&AppModel::configChanged, &AppModel::formatChanged, &AppModel::exportSettingsChanged})
        connect(&model_, signal, this, &ExportSheet::refreshForm);
    for (auto signal :
         {&AppModel::validationChanged, &AppModel::exportProgressChanged, &AppModel::exportMessageChanged,
          &AppModel::exportFailedChanged, &AppModel::lastExportURLChanged})
        connect(&model_, signal, this, &ExportSheet::refreshExportState);
}

void ExportSheet::refreshForm() {
    const ChartConfig& config = model_.config();
    const ExportSettings& settings = model_.exportSettings();
    const CanvasFormat format = model_.format();
    const bool transparent = config.background == BackgroundMode::transparent;

    {
        const QSignalBlocker block(codecPicker_);
        const std::vector<ExportCodec> codecs = model_.availableCodecs();
        bool same = codecPicker_->count() == static_cast<int>(codecs.size());
        for (int i = 0; same && i < codecPicker_->count(); ++i)
            same = itemValue<ExportCodec>(codecPicker_, i) == codecs[static_cast<size_t>(i)];
        if (!same) {
            codecPicker_->clear();
            for (ExportCodec codec : codecs)
                codecPicker_->addItem(qs(optionText(codec)), static_cast<int>(codec));
        }
        selectValue(codecPicker_, settings.codec);
    }
    codecCaption_->setText(qs(codecCaption(settings.codec, transparent)));

    auto* rows = static_cast<QFormLayout*>(form_->layout());
    const bool alpha = transparent && settings.codec == ExportCodec::prores4444;
    rows->setRowVisible(alphaPicker_, alpha);
    rows->setRowVisible(alphaCaption_, alpha);
    {
        const QSignalBlocker block(alphaPicker_);
        selectValue(alphaPicker_, settings.alphaMode);
    }
    {
        const QSignalBlocker block(resolutionPicker_);
        for (int i = 0; i < resolutionPicker_->count(); ++i)
            resolutionPicker_->setItemText(
                i, qs(title(itemValue<ExportResolution>(resolutionPicker_, i), format)));
        selectValue(resolutionPicker_, settings.resolution);
    }
    formatValue_->setText(FormatPicker::label(format, false));
    {
        const QSignalBlocker block(frameRatePicker_);
        selectValue(frameRatePicker_, settings.frameRate);
    }
    const double seconds = config.totalDuration();
    lengthValue_->setText(qs(lengthText(seconds, settings.frameCount(seconds))));
}

// Having a value is what counts, not its size: a progress of 0.0 is already a running export.
bool ExportSheet::exportRunning() const {
    return model_.exportProgress().has_value();
}

void ExportSheet::refreshExportState() {
    const std::optional<double> progress = model_.exportProgress();
    const bool running = progress.has_value();
    form_->setEnabled(!running);

    progressRow_->setVisible(running);
    if (running) {
        const double p = std::clamp(*progress, 0.0, 1.0);
        progressBar_->setValue(static_cast<int>(p * 1000.0 + 0.5));
        progressLabel_->setText(qs(progressText(p)));
    }

    const auto& message = model_.exportMessage();
    resultRow_->setVisible(message.has_value());
    if (message) resultText_->setText(breakableAnywhere(qs(*message)));
    refreshResultColours();

    const Validation& validation = model_.validation();
    revealButton_->setVisible(model_.lastExportURL().has_value());
    cancelButton_->setVisible(running);
    closeButton_->setVisible(!running);
    exportButton_->setVisible(!running);
    exportButton_->setEnabled(validation.parsed.has_value() && validation.errors.empty());
}

// Colours text and icon from one value so that they match. It is called for each new export state
// and again when the palette changes, as the icon is a painted pixmap that does not follow the
// palette by itself.
void ExportSheet::refreshResultColours() {
    const bool failed = model_.exportFailed();
    const QColor colour = resultColour(failed, palette());
    QPalette textPalette = resultText_->palette();
    // Starts from the label's own palette and replaces just the text colour, for the active,
    // inactive and disabled groups alike.
    textPalette.setColor(QPalette::WindowText, colour);
    resultText_->setPalette(textPalette);
    resultIcon_->setPixmap(resultIcon(failed, colour, devicePixelRatioF()));
}

void ExportSheet::changeEvent(QEvent* event) {
    // The result colours depend on whether the window is light or dark.
    if (event->type() == QEvent::PaletteChange) refreshResultColours();
    QDialog::changeEvent(event);
}

void ExportSheet::cancelExport() {
    // The export ends through the model, which then reports "Export abgebrochen.".
    model_.cancelExport();
}

void ExportSheet::reject() {
    // While an export runs the sheet stays: "Abbrechen" is the way out, and the export ends through
    // the model.
    if (exportRunning()) return;
    // Closes first and clears the flag second. The other way round, the editor would react to the
    // flag by closing this sheet while it is still open, which leads back into this method.
    QDialog::reject();
    model_.setShowExport(false);
}

void ExportSheet::closeEvent(QCloseEvent* event) {
    if (exportRunning()) {
        // The user closing the window is refused like Escape; a close asked for by the program (the
        // model no longer wants the sheet, e.g. on the way back to the start page) is obeyed, and
        // the export runs on without the sheet.
        if (event->spontaneous()) {
            event->ignore();
            return;
        }
        // Calls the base class by name, because the override above returns without closing while
        // an export runs.
        QDialog::reject();
        event->accept();
        return;
    }
    QDialog::closeEvent(event); // goes through reject()
}

void ExportSheet::chooseDestination() {
    // A stored codec that the document cannot use is replaced before the name is proposed, as the
    // export would replace it.
    model_.applyCodecRule();
    const ExportCodec codec = model_.exportSettings().codec;

    // On the heap and watched: should the sheet go while the dialog runs its own event loop, the
    // dialog goes with it, and nothing here touches either afterwards.
    QPointer<ExportSheet> self(this);
    QPointer<QFileDialog> dialog = new DestinationDialog(this, codec);
    dialog->setObjectName(QStringLiteral("exportDestinationDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(qs(std::string(choice(codec).nameFilter)));
    dialog->setDefaultSuffix(qs(fileExtension(codec)));
    QString folder;
    if (const auto& last = model_.lastExportURL())
        folder = QFileInfo(QString::fromStdString(last->string())).absolutePath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
        if (!QFileInfo(folder).isDir()) folder = QDir::homePath();
    }
    dialog->setDirectory(folder);
    dialog->selectFile(qs(model_.suggestedFileName()));
    const int answer = dialog->exec();
    if (!self || !dialog) return;
    const QStringList files = dialog->selectedFiles();
    delete dialog.data();
    if (answer != QDialog::Accepted || files.isEmpty() || files.first().isEmpty()) return;
    model_.startExport(std::filesystem::path(withFileExtension(files.first().toStdString(), codec)));
}

} // namespace kelvaron
