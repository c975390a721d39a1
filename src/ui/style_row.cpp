// StyleRow and StyleSwatches: how one style template shows in the style manager.
#include "ui/style_row.h"

#include "app/app_model.h"
#include "model/palette.h"
#include "ui/color_conversion.h"
#include "ui/long_text.h"
#include "ui/settings/form_style.h"
#include "ui/style_prompts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvaron {

namespace {

// Draws one style template as a row of the manager's list and turns clicks in it into calls on the
// model. A row keeps its own copy of the style, from which the swatches, the texts and the apply
// button work. Its constructor builds the parts from left to right and fills the actions menu
// last, because that menu is created together with its button. Whether the style is the default,
// and whether it can move, is read from the model once during construction; a change there shows
// only in a newly built row. Rename, export and delete go through StylePrompts, the other entries
// straight to the model.
constexpr int swatchTileWidth = 70;
constexpr int barWidth = 9;
constexpr int barHeight = 22;
constexpr int barSpacing = 3;
constexpr int tilePadding = 6;

// Picks the variant of the scheme's colours that colors() asks for. Black and transparent count as
// dark; a custom background is light only above a luminance of 0.35, so exactly 0.35 is still
// dark.
bool isLight(const ChartStyle& style) {
    return style.background == BackgroundMode::white ||
           (style.background == BackgroundMode::custom && style.customBackground.luminance() > 0.35);
}

std::string backgroundWord(BackgroundMode mode) {
    // Lower case as the summary shows it; "weiß" keeps its ß.
    switch (mode) {
    case BackgroundMode::black:
        return "schwarz";
    case BackgroundMode::white:
        return "weiß";
    case BackgroundMode::custom:
        return "eigene";
    case BackgroundMode::transparent:
        return "transparent";
    }
    // Reached only by a value outside the enumerators; the summary then shows "Hintergrund " with
    // no word after it.
    return {};
}

} // namespace

// The style is taken by value and kept, so painting does not depend on the model's list staying as
// it is.
StyleSwatches::StyleSwatches(ChartStyle style, QWidget* parent) : QWidget(parent), style_(std::move(style)) {
    setFixedSize(sizeHint());
}

std::vector<RGBColor> StyleSwatches::colors(const ChartStyle& style) {
    if (style.colors) {
        std::vector<RGBColor> list = *style.colors;
        // Five bars are what the tile holds: 5 * 9 + 4 * 3 = 57 of its 70 pixels. A list that is
        // set but empty stays empty and draws no bars; the scheme is used only when no list is
        // set.
        if (list.size() > 5) list.resize(5);
        return list;
    }
    return Palette::colors(4, isLight(style), style.scheme);
}

QColor StyleSwatches::tileColor(const ChartStyle& style) {
    switch (style.background) {
    case BackgroundMode::black:
        return Qt::black;
    case BackgroundMode::white:
        return Qt::white;
    case BackgroundMode::custom:
        return qColor(style.customBackground);
    case BackgroundMode::transparent:
        // At 35 % opacity the row behind the tile shows through.
        return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.35f);
    }
    return Qt::black;
}

QSize StyleSwatches::sizeHint() const {
    return {swatchTileWidth, barHeight + 2 * tilePadding};
}

void StyleSwatches::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moving the edges in by half a pixel centres the 1-pixel border on whole pixels, so it stays
    // crisp and is not clipped: at 70 x 34 the tile runs from 0.5 to 69.5 across.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor line = palette().color(QPalette::WindowText);
    line.setAlphaF(0.15f);
    p.setPen(QPen(line, 1));
    p.setBrush(tileColor(style_));
    p.drawRoundedRect(tile, 5, 5);

    const std::vector<RGBColor> list = colors(style_);
    const int n = int(list.size());
    // There is one gap fewer than bars, and max keeps an empty list from counting -1 gaps. Four
    // bars take 4 * 9 + 3 * 3 = 45 pixels and start at x = 12.5, five take 57 and start at 6.5.
    const double total = n * barWidth + std::max(0, n - 1) * barSpacing;
    double x = (width() - total) / 2.0;
    const double y = (height() - barHeight) / 2.0;
    const QColor outline = qColor(style_.outline.color);
    for (const RGBColor& c : list) {
        p.setBrush(qColor(c));
        // The pen has to be set in both cases, or the bars would inherit the faint line of the
        // tile. An outline reaches 0.75 pixels beyond each bar, which leaves 1.5 of the 3-pixel
        // gap between neighbours.
        if (style_.outline.enabled)
            p.setPen(QPen(outline, 1.5));
        else
            p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(x, y, barWidth, barHeight), 2, 2);
        x += barWidth + barSpacing;
    }
}

std::string StyleRow::summary(const ChartStyle& style) {
    std::vector<std::string> parts;
    const auto family = AppModel::fontFamily(style.fontFamily);
    // A family the lookup does not find is shown under the name stored in the style.
    parts.push_back(family ? family->displayName : style.fontFamily);
    parts.push_back("Hintergrund " + backgroundWord(style.background));
    if (style.outline.enabled) parts.push_back("Kontur");
    if (style.shadow.enabled) parts.push_back("Schatten");
    // Matches colors(): without a list of its own the style takes its bars from the scheme.
    if (!style.colors) parts.push_back("Standardfarben");
    std::string line;
    for (const std::string& part : parts) {
        // The separator goes in only once the line holds text, so none leads or trails: "Serif ·
        // Hintergrund weiß · Kontur".
        if (!line.empty()) line += " · ";
        line += part;
    }
    return line;
}

StyleRow::StyleRow(AppModel& model, ChartStyle style, QWidget* parent)
    : QWidget(parent), model_(model), style_(std::move(style)) {
    const bool isDefault = model_.defaultStyleID() && *model_.defaultStyleID() == style_.id;

    // Left to right, which is also the order of the keyboard focus.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(new StyleSwatches(style_, this));
    // The text column alone has a stretch factor, so it takes the spare width and the buttons line
    // up at the right edge.
    row->addLayout(buildText(isDefault), 1);
    row->addSpacing(8);
    row->addWidget(buildApplyButton());
    row->addWidget(buildActionsButton());
    // Has to follow buildActionsButton(), which creates the menu_ filled here.
    buildActionsMenu(isDefault);
}

QLayout* StyleRow::buildText(bool isDefault) {
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    // Name and summary give way to the buttons: a long one is cut with "…" and shown whole in its tooltip.
    auto* name = new ElidedLabel<QLabel>(QString::fromStdString(style_.name), this);
    name_ = name;
    QFont medium = name_->font();
    medium.setWeight(QFont::Medium);
    name_->setFont(medium);
    nameRow->addWidget(name_);
    // badge_ stays null in the row of a style that is not the default, so users of badge() must
    // expect null.
    if (isDefault) nameRow->addWidget(buildBadge());
    // Takes up the rest of the line, which keeps the badge right beside the name.
    nameRow->addStretch(1);
    text->addLayout(nameRow);
    auto* summaryLine = new ElidedLabel<form::ToneLabel>(QString::fromStdString(summary(style_)), this);
    summaryLine->setFont(form::captionFont(summaryLine->font()));
    summaryLine->setTone(form::TextTone::secondary);
    summary_ = summaryLine;
    text->addWidget(summary_);
    return text;
}

QLabel* StyleRow::buildBadge() {
    // "Standard" on a pill in a light tint of the highlight colour.
    badge_ = new QLabel(QStringLiteral("Standard"), this);
    badge_->setObjectName(QStringLiteral("styleBadge"));
    QFont f = form::captionFont(badge_->font());
    f.setWeight(QFont::DemiBold);
    badge_->setFont(f);
    badge_->setContentsMargins(6, 1, 6, 1);
    QColor fill = palette().color(QPalette::Highlight);
    // The size hint is read after font and margins are set, because half the final height is what
    // rounds the ends into a pill: a height of 18 gives a radius of 9. The highlight colour is
    // written in as numbers and stays as it was at construction.
    badge_->setStyleSheet(QStringLiteral("QLabel#styleBadge { background: rgba(%1, %2, %3, 18%); "
                                         "border-radius: %4px; }")
                              .arg(fill.red())
                              .arg(fill.green())
                              .arg(fill.blue())
                              .arg(badge_->sizeHint().height() / 2));
    return badge_;
}

QPushButton* StyleRow::buildApplyButton() {
    apply_ = new QPushButton(QStringLiteral("Anwenden"), this);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and Return could then
    // apply a style by accident.
    apply_->setAutoDefault(false);
    connect(apply_, &QPushButton::clicked, this, [this] { model_.applyStyle(style_); });
    return apply_;
}

QToolButton* StyleRow::buildActionsButton() {
    actions_ = new QToolButton(this);
    actions_->setObjectName(QStringLiteral("styleActions"));
    actions_->setIcon(form::formIcon(form::FormIcon::menu));
    // The button shows only an icon, so screen readers need this name.
    actions_->setAccessibleName(QStringLiteral("Aktionen"));
    actions_->setAutoRaise(true);
    actions_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // As a child of the button the menu is deleted with it.
    menu_ = new QMenu(actions_);
    // The menu opens from the click itself, without the arrow a menu button would draw.
    connect(actions_, &QToolButton::clicked, this,
            [this] { menu_->popup(actions_->mapToGlobal(QPoint(0, actions_->height()))); });
    return actions_;
}

void StyleRow::buildActionsMenu(bool isDefault) {
    // Moving is offered only where the style can go: not up from the top, not down from the bottom.
    const auto& list = model_.styles();
    // The emptiness test guards front() and back(). With a single style both flags are true and
    // both moves are disabled.
    const bool first = !list.empty() && list.front().id == style_.id;
    const bool last = !list.empty() && list.back().id == style_.id;

    // The entries capture this id by value, since the local is gone by the time one of them is
    // chosen.
    const std::string id = style_.id;
    QWidget* dialogParent = this;
    makeDefault_ = menu_->addAction(
        isDefault ? QStringLiteral("Nicht mehr Standard") : QStringLiteral("Als Standard"), this,
        [this, id, isDefault] {
            // The explicit optional is needed because nullopt and a plain string have no common
            // type for the conditional. The entry for the current default clears it, any other
            // sets its own id.
            model_.setDefaultStyleID(isDefault ? std::nullopt : std::optional<std::string>(id));
            model_.saveStyles();
        });
    overwrite_ = menu_->addAction(QStringLiteral("Mit aktuellem Look überschreiben"), this,
                                  [this, id] { model_.updateStyle(id); });
    // window() is looked up when the entry is chosen, so it finds the window the row sits in by
    // then. The prompt hangs on that window, not on the row, because deleting a row would also
    // delete a dialog that is its child.
    rename_ = menu_->addAction(QStringLiteral("Umbenennen …"), this, [this, dialogParent] {
        StylePrompts::rename(model_, style_, dialogParent->window());
    });
    export_ = menu_->addAction(QStringLiteral("Exportieren …"), this, [this, dialogParent] {
        StylePrompts::exportStyle(model_, style_, dialogParent->window());
    });
    menu_->addSeparator();
    // The step is relative to the current place in the list: -1 is one place towards the front, +1
    // one towards the back.
    moveUp_ = menu_->addAction(QStringLiteral("Nach oben"), this, [this, id] { model_.moveStyle(id, -1); });
    moveUp_->setEnabled(!first);
    moveDown_ =
        menu_->addAction(QStringLiteral("Nach unten"), this, [this, id] { model_.moveStyle(id, +1); });
    moveDown_->setEnabled(!last);
    menu_->addSeparator();
    // Nothing is deleted here yet: the prompt asks first and calls the model only on "Löschen".
    delete_ = menu_->addAction(QStringLiteral("Löschen …"), this, [this, dialogParent] {
        StylePrompts::deleteStyle(model_, style_, dialogParent->window());
    });
}

} // namespace kelvaron
