// OverviewView: the start page.
#include "ui/overview_view.h"

#include "app/app_model.h"
#include "ui/format_picker.h"
#include "ui/kind_card.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kelvaron {

namespace {

// Lays out the start page once, as a single centred column, and later changes only its texts. The
// static functions work out the wording from their arguments alone, and the show methods fetch the
// model's values, call them and put the result into the labels. Caption and footnote labels are
// created empty, so the constructor ends by calling both show methods. Control leaves the page
// through the cards, which open their kind in the model.
QLabel* centredLabel(const QString& text, const QFont& font, bool secondary, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    if (secondary) Theme::makeSecondary(*label);
    return label;
}

} // namespace

QString OverviewView::caption(CanvasFormat format) {
    return format == CanvasFormat::landscape
               ? QStringLiteral("Querformat für Video und Präsentation, Export z. B. 1920 × 1080.")
               : QStringLiteral("Hochformat für Reels und Stories, Export z. B. 1080 × 1920.");
}

// Returns one or two lines. With styles "a" and "b", the default "b" gives two lines, while a
// default "c" that matches no style gives only the first.
QStringList OverviewView::footnote(const std::vector<ChartStyle>& styles,
                                   const std::optional<std::string>& defaultStyleID) {
    QStringList lines{QStringLiteral("Jede Diagrammart merkt sich ihre eigenen Werte und Einstellungen.")};
    if (defaultStyleID) {
        for (const ChartStyle& style : styles) {
            if (style.id == *defaultStyleID) {
                lines << QStringLiteral("Neue Diagramme starten mit der Vorlage „%1“.")
                             .arg(QString::fromStdString(style.name));
                // Stopping at the first match keeps the result at two lines at most, which is as
                // many as there are labels.
                break;
            }
        }
    }
    return lines;
}

OverviewView::OverviewView(AppModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    // The page grows with the visible area, which gives the stretches something to share out.
    // Scroll bars appear once the area is smaller than the page's minimum size.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The page sits on the window colour, the cards on the lighter control colour.
    setBackgroundRole(QPalette::Window);

    // The page has no parent yet; setWidget below hands it to the scroll area, which then owns it.
    auto* page = new QWidget;
    page->setBackgroundRole(QPalette::Window);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    // This stretch and the equal one at the end share the spare height, which centres the content
    // vertically.
    column->addStretch(1);

    const QFont base = font();
    auto* heading = new QVBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(centredLabel(QStringLiteral("Neues Diagramm"),
                                    Theme::font(Theme::TextStyle::largeTitle, base), false, page));
    heading->addWidget(centredLabel(QStringLiteral("Welche Art von Diagramm möchtest du erstellen?"),
                                    Theme::font(Theme::TextStyle::title3, base), true, page));
    column->addLayout(heading);

    auto* formats = new QVBoxLayout;
    formats->setSpacing(8);
    auto* picker = new FormatPicker(model_, false, page);
    picker->setFixedWidth(340);
    formats->addWidget(picker, 0, Qt::AlignHCenter);
    caption_ = centredLabel({}, Theme::font(Theme::TextStyle::callout, base), true, page);
    formats->addWidget(caption_);
    column->addLayout(formats);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(20);
    for (int i = 0; i < int(allChartKinds.size()); ++i) {
        const ChartKind kind = allChartKinds[i];
        auto* card = new KindCard(
            kind, [this, kind] { model_.open(kind); }, page);
        cards_.push_back(card);
        // Cards fill rows of three: index 4 lands in row 1, column 1, the middle of the second
        // row.
        grid->addWidget(card, i / 3, i % 3, Qt::AlignCenter);
    }
    auto* gridRow = new QHBoxLayout;
    // Equal stretches on both sides keep the cards together in the middle instead of spreading
    // them over a wide window.
    gridRow->addStretch(1);
    gridRow->addLayout(grid);
    gridRow->addStretch(1);
    column->addLayout(gridRow);

    auto* footnote = new QVBoxLayout;
    footnote->setSpacing(4);
    // The loop variable is a reference to the pointer, so the assignment fills the member array
    // itself.
    for (QLabel*& line : footnote_) {
        line = centredLabel({}, Theme::font(Theme::TextStyle::callout, base), true, page);
        footnote->addWidget(line);
    }
    column->addLayout(footnote);
    column->addStretch(1);
    // The layout is already complete at this point, as QScrollArea needs it to be in order to show
    // and size the page properly.
    setWidget(page);

    connect(&model_, &AppModel::formatChanged, this, &OverviewView::showFormat);
    connect(&model_, &AppModel::stylesChanged, this, &OverviewView::showFootnote);
    connect(&model_, &AppModel::defaultStyleIDChanged, this, &OverviewView::showFootnote);
    showFormat();
    showFootnote();
}

// Searches by kind, so the result does not depend on the order of the cards; it is null when no
// card has that kind.
KindCard* OverviewView::card(ChartKind kind) const {
    for (KindCard* c : cards_)
        if (c->kind() == kind) return c;
    return nullptr;
}

void OverviewView::showFormat() {
    caption_->setText(caption(model_.format()));
}

// Serves two signals, because the second line depends on both the chosen default and the name that
// style carries in the list.
void OverviewView::showFootnote() {
    const QStringList lines = footnote(model_.styles(), model_.defaultStyleID());
    for (int i = 0; i < 2; ++i) {
        footnote_[i]->setText(i < lines.size() ? lines[i] : QString());
        // An unused line is hidden as well as emptied, since an empty visible label would still
        // take up height and spacing.
        footnote_[i]->setVisible(i < lines.size());
    }
}

} // namespace kelvaron
