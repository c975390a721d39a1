// KindCard: a start-page card drawn as one button.
#include "ui/kind_card.h"

#include "ui/kind_icon.h"
#include "ui/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kelvaron {

namespace {

// The size is fixed, so the texts must fit what the tile leaves. Of 236 in height, the margins
// take 28, the tile 132 (the icon's 104 plus 14 above and below) and the spacing 12, which leaves
// 64 for heading and description.
constexpr int kCardWidth = 270;
constexpr int kCardHeight = 236;
constexpr double kCardRadius = 14;

// The dark tile behind the icon.
class IconTile : public QWidget {
public:
    explicit IconTile(ChartKind kind, QWidget* parent) : QWidget(parent) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 14, 0, 14);
        auto* icon = new KindIcon(kind, this);
        icon->setFixedSize(180, 104);
        layout->addWidget(icon, 0, Qt::AlignHCenter);
    }

protected:
    // The fill is the same colour that KindIcon draws its separators and donut hole with, so these
    // look like gaps through to the tile.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(KindIcon::tileColor());
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// Shared by paintEvent and hitButton, so that the clickable shape keeps the corner radius of the
// drawn one.
QPainterPath cardShape(const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, kCardRadius, kCardRadius);
    return path;
}

} // namespace

QString KindCard::title(ChartKind kind) {
    // The length is passed along, so the title's bytes need no terminating zero.
    return QString::fromUtf8(words(kind).title.data(), qsizetype(words(kind).title.size()));
}

QString KindCard::description(ChartKind kind) {
    switch (kind) {
    case ChartKind::pie:
        // U+202F is a narrow no-break space; it keeps the number and the percent sign together
        // when the label wraps.
        return QStringLiteral("Anteile an einem Ganzen, Summe 100\u202F%");
    case ChartKind::donut:
        return QStringLiteral("Anteile als Ring, mit Platz für einen Wert in der Mitte");
    case ChartKind::bar:
        return QStringLiteral("Werte als waagerechte Balken, gut für lange Bezeichnungen");
    case ChartKind::column:
        return QStringLiteral("Werte als senkrechte Säulen, gut für Vergleiche");
    case ChartKind::line:
        return QStringLiteral("Verlauf als Linie, gut für Zeitreihen");
    case ChartKind::area:
        return QStringLiteral("Verlauf als gefüllte Fläche, betont die Menge");
    }
    // Reached only for a value that no case names; the card then has an empty description.
    return {};
}

KindCard::KindCard(ChartKind kind, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), action_(std::move(action)) {
    setFixedSize(kCardWidth, kCardHeight);
    setCursor(Qt::PointingHandCursor);
    setToolTip(title(kind) + QStringLiteral(" erstellen"));
    setAccessibleName(title(kind));
    setAccessibleDescription(description(kind));
    // Tab reaches the card but a click does not give it the focus, so clicking alone does not
    // bring up the focus ring of paintEvent.
    setFocusPolicy(Qt::TabFocus);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(12);
    auto* tile = new IconTile(kind, this);
    layout->addWidget(tile);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto* heading = new QLabel(title(kind), this);
    QFont headingFont = Theme::font(Theme::TextStyle::title3, font());
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignHCenter);
    auto* text = new QLabel(description(kind), this);
    text->setFont(Theme::font(Theme::TextStyle::callout, font()));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    Theme::makeSecondary(*text);
    texts->addWidget(heading);
    texts->addWidget(text);
    layout->addLayout(texts);
    // Takes the height left over below a short description, so that tile and texts stay at the
    // top.
    layout->addStretch(1);
    // The labels and the tile are the card's look; clicks belong to the card.
    for (QWidget* child :
         {static_cast<QWidget*>(tile), static_cast<QWidget*>(heading), static_cast<QWidget*>(text)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* shadow = new QGraphicsDropShadowEffect(this);
    // An opacity of 12 %: 0.12 * 255 + 0.5 is 31.1, cut to 31.
    shadow->setColor(QColor(0, 0, 0, int(0.12 * 255 + 0.5)));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);

    // The button's own signal covers mouse and keyboard alike; an empty action makes the click do
    // nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
}

QSize KindCard::sizeHint() const {
    return {kCardWidth, kCardHeight};
}

bool KindCard::hitButton(const QPoint& pos) const {
    // Near a corner the arc decides: (1, 1) lies about 18.4 from the arc's centre (14, 14), beyond
    // the radius of 14, and is refused, while (5, 5) at about 12.7 is taken.
    return cardShape(QRectF(rect())).contains(QPointF(pos));
}

void KindCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the half-pixel inset keeps the border of width 1 whole: on
    // the left it covers 0 to 1 instead of being cut in half by the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = palette().color(QPalette::Base);
    // The only feedback of a plain button: a slightly deeper card while pressed.
    if (isDown()) fill = fill.darker(106);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.12);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawPath(cardShape(r));
    if (hasFocus()) {
        QColor focus = palette().color(QPalette::Highlight);
        p.setPen(QPen(focus, 2));
        p.setBrush(Qt::NoBrush);
        // One further in than the border: the path runs at 1.5 and the pen of width 2 covers 0.5
        // to 2.5, still inside the widget.
        p.drawPath(cardShape(r.adjusted(1, 1, -1, -1)));
    }
}

} // namespace kelvaron
