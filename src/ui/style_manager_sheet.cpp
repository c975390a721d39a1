// StyleManagerSheet: the list of style templates with their actions, rebuilt from the model whenever
// the list or the default style changes.
#include "ui/style_manager_sheet.h"

#include "app/app_model.h"
#include "ui/long_text.h"
#include "ui/settings/form_style.h"
#include "ui/style_prompts.h"
#include "ui/style_row.h"
#include "ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvaron {

// The fixed parts are built once; only the rows and the message change later. The two closing
// calls fill these from the model's current state, since the signals report only later changes.
// Both calls use empty_, list_ and message_ unchecked, so those must be created first.
StyleManagerSheet::StyleManagerSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setObjectName(QStringLiteral("styleManagerSheet"));
    setWindowTitle(QStringLiteral("Vorlagen"));
    // With the width fixed, only the height varies, and fitHeight() can ask the layout how tall
    // the wrapped texts become at width().
    setFixedWidth(600);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("Vorlagen"), this);
    QFont titleFont = Theme::font(Theme::TextStyle::title2, title->font());
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);

    auto* intro = new form::ToneLabel(
        QStringLiteral("Vorlagen gelten für alle Diagrammarten. Die Standardvorlage bekommen neue und "
                       "zurückgesetzte Diagramme. Exportierte Vorlagen sind JSON-Dateien und lassen sich "
                       "weitergeben."),
        this);
    intro->setFont(form::calloutFont(intro->font()));
    intro->setTone(form::TextTone::secondary);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* empty = new form::ToneLabel(QStringLiteral("Noch keine Vorlagen. Gestalte ein Diagramm und wähle "
                                                     "„Look speichern …“ oder importiere eine Datei."),
                                      this);
    empty->setTone(form::TextTone::secondary);
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setMinimumHeight(120);
    empty_ = empty;
    column->addWidget(empty_);

    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("styleList"));
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setMinimumHeight(120);
    list_->setMaximumHeight(340);
    // The control background inside a rounded, faintly outlined frame.
    QColor outline = palette().color(QPalette::WindowText);
    // The selector names the object, so the border stays off the scroll bars and the rows inside.
    // It must match the object name set above.
    list_->setStyleSheet(
        QStringLiteral("QScrollArea#styleList { background: palette(base); border: 1px solid "
                       "rgba(%1, %2, %3, 12%); border-radius: 8px; }")
            .arg(outline.red())
            .arg(outline.green())
            .arg(outline.blue()));
    column->addWidget(list_);

    message_ = form::makeNoteLabel(QString(), this);
    message_->setObjectName(QStringLiteral("styleManagerMessage"));
    column->addWidget(message_);

    auto* buttons = new QHBoxLayout;
    saveLook_ = new QPushButton(QStringLiteral("Look speichern …"), this);
    import_ = new QPushButton(QStringLiteral("Importieren …"), this);
    done_ = new QPushButton(QStringLiteral("Fertig"), this);
    // Buttons in a QDialog are auto-default, so a focused one would take over the Return key. With
    // that off for these two, Return stays with done_.
    saveLook_->setAutoDefault(false);
    import_->setAutoDefault(false);
    done_->setDefault(true);
    buttons->addWidget(saveLook_);
    buttons->addWidget(import_);
    buttons->addStretch(1);
    buttons->addWidget(done_);
    column->addLayout(buttons);

    // Neither this nor the import touches the list here; new rows appear through the model signals
    // connected below.
    connect(saveLook_, &QPushButton::clicked, this, [this] { StylePrompts::saveLook(model_, this); });
    connect(import_, &QPushButton::clicked, this, [this] { StylePrompts::importFiles(model_, this); });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(&model_, &AppModel::stylesChanged, this, &StyleManagerSheet::rebuildList);
    connect(&model_, &AppModel::defaultStyleIDChanged, this, &StyleManagerSheet::rebuildList);
    connect(&model_, &AppModel::styleMessageChanged, this, &StyleManagerSheet::showMessage);
    rebuildList();
    showMessage();
}

void StyleManagerSheet::rebuildList() {
    // The old rows go later: the change may come from an action of one of them, still running.
    if (listContent_) {
        // Deletion waits for the event loop, so the old content is hidden until then.
        listContent_->hide();
        listContent_->deleteLater();
    }
    // The rows belong to listContent_ as their parent; rows_ only refers to them and must not
    // outlive the old content.
    rows_.clear();
    const auto& styles = model_.styles();
    // Exactly one of the two shows: the hint without styles, the list otherwise.
    empty_->setVisible(styles.empty());
    list_->setVisible(!styles.empty());

    listContent_ = new QWidget;
    listContent_->setObjectName(QStringLiteral("styleListContent"));
    auto* stack = new QVBoxLayout(listContent_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (size_t i = 0; i < styles.size(); ++i) {
        auto* row = new StyleRow(model_, styles[i], listContent_);
        rows_.push_back(row);
        stack->addWidget(row);
        // Dividers go only between rows: three styles get two, a single style none.
        if (i + 1 < styles.size()) {
            auto* divider = new QFrame(listContent_);
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Sunken);
            stack->addWidget(divider);
        }
    }
    // The scroll area stretches its content to the viewport; this takes up the spare height, so a
    // few rows stay together at the top.
    stack->addStretch(1);
    // takeWidget keeps the old content alive until its deleteLater runs.
    list_->takeWidget();
    // The scroll area takes ownership here and switches the content's autoFillBackground on, so it
    // can be switched off only after this call.
    list_->setWidget(listContent_);
    // The rows lie on the list's own fill (the base colour, as item views have it), not the sheet's.
    listContent_->setAutoFillBackground(false);
    list_->viewport()->setBackgroundRole(QPalette::Base);
    list_->viewport()->setAutoFillBackground(false);
    // The 2 covers the 1 px border above and below. A content height of 50 gives 120, 200 gives
    // 202, and 500 gives 340, from where the list scrolls.
    list_->setMinimumHeight(std::clamp(listContent_->sizeHint().height() + 2, 120, 340));
    fitHeight();
}

void StyleManagerSheet::fitHeight() {
    // After the layout has taken in what was shown or hidden.
    QTimer::singleShot(0, this, [this] {
        QLayout* column = layout();
        column->activate();
        const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(width())
                                                       : column->totalSizeHint().height();
        // The sheet grows and shrinks to its content, but not below the layout's minimum.
        resize(width(), std::max(height, column->totalMinimumSize().height()));
    });
}

void StyleManagerSheet::showMessage() {
    const auto& message = model_.styleMessage();
    message_->setText(message ? breakableAnywhere(QString::fromStdString(*message)) : QString());
    // Visibility follows the presence of a message, not its text. A hidden label takes no room in
    // the column, so the height is fitted again.
    message_->setVisible(message.has_value());
    fitHeight();
}

} // namespace kelvaron
