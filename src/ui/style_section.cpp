// StyleSection: choosing, saving and importing style templates from the top of the settings form.
#include "ui/style_section.h"

#include "app/app_model.h"
#include "ui/settings/button_row.h"
#include "ui/settings/form_style.h"
#include "ui/style_prompts.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace kelvaron {

namespace {

// Builds the settings section that applies, saves and imports chart styles, and keeps it in step
// with the model's style state. A click calls the model or StylePrompts and touches no widget
// here. The model's signals then lead to refresh(), which sets the button, the menu and the
// message line anew from the model. The constructor therefore creates the widgets first, connects
// them next and calls refresh() last.
QToolButton* borderlessButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

} // namespace

StyleSection::StyleSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Vorlage"), parent) {
    setObjectName(QStringLiteral("styleSection"));
    setFooterText(QStringLiteral("Eine Vorlage übernimmt den Look, nicht die Werte und Texte."));

    // At its natural size, unless a long style name would push the form out of its pane: then the
    // name is cut with "…" and shown whole in the tooltip.
    apply_ = new ElidingButton<QPushButton>(this);
    apply_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    menu_ = new QMenu(apply_);
    apply_->setMenu(menu_);
    auto* applyRow = new QWidget(this);
    auto* applyLayout = new QHBoxLayout(applyRow);
    applyLayout->setContentsMargins(0, 0, 0, 0);
    applyLayout->addWidget(apply_);
    applyLayout->addStretch(1);
    addLabelledRow(QStringLiteral("Anwenden"), applyRow);

    auto* buttons = new form::ButtonRow(this);
    saveLook_ = borderlessButton(
        QStringLiteral("Look speichern …"),
        QStringLiteral("Farben, Schrift, Kontur, Schatten, Hintergrund und Formen als Vorlage speichern"),
        buttons);
    import_ = borderlessButton(QStringLiteral("Importieren …"),
                               QStringLiteral("Vorlagen aus JSON-Dateien laden"), buttons);
    manage_ = borderlessButton(QStringLiteral("Verwalten …"), QString(), buttons);
    buttons->addLeading(saveLook_);
    buttons->addTrailing(import_);
    buttons->addTrailing(manage_);
    addWideRow(buttons);

    message_ = form::makeNoteLabel(QString(), this);
    message_->setObjectName(QStringLiteral("styleSectionMessage"));
    addWideRow(message_);

    connect(saveLook_, &QToolButton::clicked, this, [this] { StylePrompts::saveLook(model_, window()); });
    connect(import_, &QToolButton::clicked, this, [this] { StylePrompts::importFiles(model_, window()); });
    connect(manage_, &QToolButton::clicked, this, [this] { model_.setShowStyles(true); });

    // The section follows the style state only; document edits matter to it only through the applied
    // style, whose change the model publishes itself.
    for (auto signal :
         {&AppModel::stylesChanged, &AppModel::defaultStyleIDChanged, &AppModel::appliedStyleIDChanged,
          &AppModel::styleMessageChanged, &AppModel::showStylesChanged})
        connect(&model_, signal, this, &StyleSection::refresh);
    refresh();
}

// The default is matched by id, not by name: of two styles called "Blau", only the one with the
// default's id becomes "Blau (Standard)".
QString StyleSection::menuTitle(const ChartStyle& style, const AppModel& model) {
    QString title = QString::fromStdString(style.name);
    if (model.defaultStyleID() && *model.defaultStyleID() == style.id) title += QStringLiteral(" (Standard)");
    return title;
}

void StyleSection::rebuildMenu() {
    menu_->clear();
    for (const ChartStyle& style : model_.styles()) {
        // The style is copied into the action: the model replaces its list when a style changes.
        menu_->addAction(withoutMnemonics(menuTitle(style, model_)), this,
                         [this, style] { model_.applyStyle(style); });
    }
}

void StyleSection::refresh() {
    const auto applied = model_.appliedStyle();
    apply_->setText(applied ? withoutMnemonics(QString::fromStdString(applied->name))
                            : QStringLiteral("Vorlage wählen"));
    apply_->setEnabled(!model_.styles().empty());
    rebuildMenu();
    const auto& message = model_.styleMessage();
    // While the style manager is open it shows the message itself.
    const bool show = message.has_value() && !model_.showStyles();
    message_->setText(show ? breakableAnywhere(QString::fromStdString(*message)) : QString());
    setRowVisible(message_, show);
}

} // namespace kelvaron
