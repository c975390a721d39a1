// The settings form: its sections in their order, the reset button and the in-place refresh.
#include "ui/settings_view.h"

#include "app/app_model.h"
#include "ui/font_picker.h"
#include "ui/input_policy.h"
#include "ui/settings/animation_section.h"
#include "ui/settings/data_section.h"
#include "ui/settings/form_style.h"
#include "ui/settings/kind_sections.h"
#include "ui/settings/look_sections.h"
#include "ui/settings/text_section.h"
#include "ui/style_section.h"

#include <QEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvaron {

namespace {

// The reset row: a button in the destructive role, without header or footer.
class ResetSection : public form::FormSection {
public:
    ResetSection(AppModel& model, QWidget* parent) : FormSection(model, QString(), parent) {
        button = new QToolButton(this);
        button->setText(QStringLiteral("Alle Einstellungen zurücksetzen"));
        button->setAutoRaise(true);
        addWideRow(button);
        // It acts at once, without asking: the model keeps no undo, but the reset only returns the
        // open kind and the export settings to their defaults.
        connect(button, &QToolButton::clicked, this, [this] { model_.resetAll(); });
        paintRed();
    }
    void refresh() override {}
    void paintRed() {
        QPalette p = button->palette();
        const QColor red = form::errorColor(palette());
        p.setColor(QPalette::ButtonText, red);
        button->setPalette(p);
    }
    QToolButton* button = nullptr;

protected:
    void changeEvent(QEvent* event) override {
        FormSection::changeEvent(event);
        if (event->type() == QEvent::PaletteChange) paintRed();
    }
};

} // namespace

SettingsView::SettingsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No Tab stop of its own (it shows none): Tab goes from the toolbar straight to the first control.
    // A click on the form's background still gives it the keys that scroll it.
    scroll_->setFocusPolicy(Qt::ClickFocus);
    outer->addWidget(scroll_);

    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(10, 10, 10, 14);
    column->setSpacing(16);

    // The first place of the form, kept for the style section (setStyleSection).
    styleSlot_ = new QVBoxLayout;
    styleSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(styleSlot_);

    data_ = new form::DataSection(model, content);
    text_ = new form::TextSection(model, content);
    animation_ = new form::AnimationSection(model, content);
    pie_ = new form::PieSection(model, content);
    donut_ = new form::DonutSection(model, content);
    bar_ = new form::BarSection(model, content);
    line_ = new form::LineSection(model, content);
    outline_ = new form::OutlineSection(model, content);
    shadow_ = new form::ShadowSection(model, content);
    background_ = new form::BackgroundSection(model, content);
    auto* reset = new ResetSection(model, content);
    reset_ = reset->button;
    sections_ = {data_, text_, animation_, pie_, donut_, bar_, line_, outline_, shadow_, background_, reset};
    for (form::FormSection* s : sections_) column->addWidget(s);
    column->addStretch(1);
    scroll_->setWidget(content);

    alignLabelColumns();
    setStyleSection(new StyleSection(model, content));
    text_->setFontRow(new FontPickerRow(model, labelColumnWidth_, text_));
    // The wheel scrolls the form; Tab runs through it from the style section down, as it is drawn.
    scrollFormWithWheel(scroll_);
    orderTabChain(content);
    // Both signals come with every edit; each refresh only touches what changed, so the second
    // one costs little.
    connect(&model, &AppModel::configChanged, this, &SettingsView::refresh);
    connect(&model, &AppModel::validationChanged, this, &SettingsView::refresh);
    refresh();
}

void SettingsView::setStyleSection(QWidget* section) {
    if (styleSection_) styleSection_->deleteLater();
    styleSection_ = section;
    if (section) styleSlot_->addWidget(section);
    if (auto* s = qobject_cast<form::FormSection*>(section)) s->setLabelColumnWidth(labelColumnWidth_);
}

void SettingsView::refresh() {
    const ChartKind kind = model_.config().kind;
    // Exactly one section of the chart kind is shown; the hidden ones are not brought up to date.
    pie_->setVisible(kind == ChartKind::pie);
    donut_->setVisible(kind == ChartKind::donut);
    bar_->setVisible(isBars(kind));
    line_->setVisible(isLine(kind));
    for (form::FormSection* s : sections_)
        if (!s->isHidden()) s->refresh();
}

void SettingsView::alignLabelColumns() {
    int width = 0;
    for (form::FormSection* s : sections_) width = std::max(width, s->labelColumnHint());
    labelColumnWidth_ = width;
    for (form::FormSection* s : sections_) s->setLabelColumnWidth(width);
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) alignLabelColumns();
}

} // namespace kelvaron
