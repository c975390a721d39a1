// EditorView: the editor frame with its toolbar and sheets.
#include "ui/editor_view.h"

#include "app/app_model.h"
#include "ui/export_sheet.h"
#include "ui/format_picker.h"
#include "ui/preview_view.h"
#include "ui/settings_view.h"
#include "ui/style_manager_sheet.h"
#include "ui/theme.h"
#include "ui/transport_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvaron {

namespace {

// Builds the editor's toolbar, settings form and preview, and keeps two sheets in step with flags
// of the model. Buttons do not open a sheet themselves: they set a flag, the model signals the
// change, and presentSheet opens or closes the sheet to match. A sheet that finishes on its own
// clears the flag again, so the flag and the sheet agree whichever side acts first. The sheets
// hang on the window, not on the editor, and the destructor therefore deletes them.
QToolButton* toolbarButton(const QString& text, const QIcon& icon, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setIcon(icon);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIconSize(QSize(16, 16));
    return b;
}

// Shows a sheet of the editor window-modally, or closes it; a sheet closed by the user writes false
// back to its model flag.
template <typename Sheet, typename Setter>
void presentSheet(QPointer<Sheet>& sheet, bool wanted, AppModel& model, QWidget* editor, Setter clear) {
    // Acts only when flag and sheet disagree, so calling it again with an unchanged flag opens no
    // second sheet.
    if (wanted && !sheet) {
        sheet = new Sheet(model, editor->window());
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        // The lambda holds references into the editor and the model. With the editor as context
        // object the connection ends with it, so the reference to its pointer is not used after
        // that.
        QObject::connect(sheet, &QDialog::finished, editor, [&sheet, &model, clear] {
            // Cleared before the flag, because the flag's signal leads back into presentSheet,
            // which must find no sheet left to close.
            sheet = nullptr;
            (model.*clear)(false);
        });
        sheet->show();
    } else if (!wanted && sheet) {
        // close() emits finished while it runs, so the member is emptied first and the address
        // kept in a local.
        Sheet* closing = sheet;
        sheet = nullptr;
        closing->close();
    }
}

} // namespace

EditorView::EditorView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Toolbar: back on the left, the format in the exact centre, export on the right.
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("editorToolbar"));
    auto* bar = new QGridLayout(toolbar);
    bar->setContentsMargins(8, 6, 8, 6);
    QIcon back = Theme::icon(QStringLiteral("go-previous"));
    if (back.isNull()) back = style()->standardIcon(QStyle::SP_ArrowBack);
    overview_ = toolbarButton(QStringLiteral("Übersicht"), back,
                              QStringLiteral("Zurück zur Übersicht (Strg+0)"), toolbar);
    format_ = new FormatPicker(model_, true, toolbar);
    format_->setFixedWidth(140);
    QIcon share = Theme::icon(QStringLiteral("document-export"), QStringLiteral("document-share"));
    if (share.isNull()) share = style()->standardIcon(QStyle::SP_DialogSaveButton);
    export_ = toolbarButton(QStringLiteral("Exportieren …"), share,
                            QStringLiteral("Video exportieren (Strg+E)"), toolbar);
    bar->addWidget(overview_, 0, 0, Qt::AlignLeft);
    bar->addWidget(format_, 0, 1, Qt::AlignCenter);
    bar->addWidget(export_, 0, 2, Qt::AlignRight);
    // Equal stretch on the outer columns keeps the picker centred although the two buttons differ
    // in width.
    bar->setColumnStretch(0, 1);
    bar->setColumnStretch(2, 1);
    column->addWidget(toolbar);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    column->addWidget(rule);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    settings_ = new SettingsView(model_, splitter_);
    settings_->setMinimumWidth(380);
    settings_->setMaximumWidth(560);

    auto* right = new QWidget(splitter_);
    right->setMinimumWidth(560);
    auto* stack = new QVBoxLayout(right);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    preview_ = new PreviewView(model_, right);
    stack->addWidget(preview_, 1);
    auto* divider = new QFrame(right);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);
    auto* transportRow = new QVBoxLayout;
    transportRow->setContentsMargins(16, 10, 16, 10);
    transport_ = new TransportBar(model_.playback(), right);
    transportRow->addWidget(transport_);
    stack->addLayout(transportRow);

    // Both panes already have the splitter as parent; adding them in this order fixes the indices
    // 0 and 1 used below.
    splitter_->addWidget(settings_);
    splitter_->addWidget(right);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    // 420 lies within the form's limits of 380 and 560. Width gained later goes to the preview
    // side, which alone has a stretch factor.
    splitter_->setSizes({420, 980});
    column->addWidget(splitter_, 1);

    connect(overview_, &QToolButton::clicked, this, [this] {
        // The export sheet is told to close while the editor still exists, since leaving the
        // screen makes ContentView discard the editor.
        model_.setShowExport(false);
        model_.setScreen(std::nullopt);
    });
    connect(export_, &QToolButton::clicked, this, [this] { model_.setShowExport(true); });
    connect(&model_, &AppModel::validationChanged, this, &EditorView::showExportEnabled);
    connect(&model_, &AppModel::showExportChanged, this, &EditorView::showExportSheet);
    connect(&model_, &AppModel::showStylesChanged, this, &EditorView::showStyleSheet);
    showExportEnabled();
    // A flag set while the start page showed takes effect now that the editor exists; the sheets
    // open once the editor is in its window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Queued with the editor as context, the call is dropped if the editor is destroyed
            // before the event loop gets to it.
            showExportSheet();
            showStyleSheet();
        },
        Qt::QueuedConnection);
}

EditorView::~EditorView() {
    // The sheets belong to the window, not to the editor: they close with it.
    if (exportSheet_) delete exportSheet_.data();
    if (styleSheet_) delete styleSheet_.data();
}

ExportSheet* EditorView::exportSheet() const {
    return exportSheet_.data();
}

StyleManagerSheet* EditorView::styleManagerSheet() const {
    return styleSheet_.data();
}

// Both conditions count: a parsed value with even one error keeps the button disabled.
void EditorView::showExportEnabled() {
    const Validation& v = model_.validation();
    export_->setEnabled(v.parsed.has_value() && v.errors.empty());
}

void EditorView::showExportSheet() {
    presentSheet(exportSheet_, model_.showExport(), model_, this, &AppModel::setShowExport);
}

void EditorView::showStyleSheet() {
    presentSheet(styleSheet_, model_.showStyles(), model_, this, &AppModel::setShowStyles);
}

} // namespace kelvaron
