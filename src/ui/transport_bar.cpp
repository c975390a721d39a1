// TransportBar: the preview's playback controls.
#include "ui/transport_bar.h"

#include "app/playback.h"
#include "model/decimal_text.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace kelvaron {

namespace {

// The slider is continuous to the eye: its integer scale has this many steps over the whole length.
constexpr int kSliderSteps = 100000;

// Tab reaches the button, but a click does not focus it, so the keyboard focus stays where it was.
// It carries no text; the caller adds the icon and an accessible name.
QToolButton* borderlessButton(const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setIconSize(QSize(16, 16));
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

// The look of the application's style, but a click on the track puts the handle there at once (and
// keeps it under the pointer for dragging), as in media players, instead of stepping a page.
class TrackClickSeeks : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QString TransportBar::timeText(double time, double total) {
    return QString::fromStdString(decimalText(time, 2) + " / " + decimalText(total, 2) + " s");
}

TransportBar::TransportBar(Playback& playback, QWidget* parent) : QWidget(parent), playback_(playback) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    play_ = borderlessButton(QStringLiteral("Abspielen / Pause (Strg+P)"), this);
    play_->setAccessibleName(QStringLiteral("Abspielen / Pause"));
    restart_ = borderlessButton(QStringLiteral("Neu starten (Strg+R)"), this);
    restart_->setAccessibleName(QStringLiteral("Neu starten"));
    restart_->setIcon(Theme::icon(QStringLiteral("media-skip-backward")));
    if (restart_->icon().isNull()) restart_->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, kSliderSteps);
    slider_->setAccessibleName(QStringLiteral("Zeit"));
    auto* seekStyle = new TrackClickSeeks;
    seekStyle->setParent(slider_);
    slider_->setStyle(seekStyle);

    time_ = new QLabel(this);
    time_->setFixedWidth(120);
    time_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The digits of the usual interface fonts are of equal width, so the text does not jitter.
    Theme::makeSecondary(*time_);

    loop_ = new QCheckBox(QStringLiteral("Schleife"), this);

    row->addWidget(play_);
    row->addWidget(restart_);
    row->addWidget(slider_, 1);
    row->addWidget(time_);
    row->addWidget(loop_);

    connect(play_, &QToolButton::clicked, &playback_, &Playback::togglePlay);
    connect(restart_, &QToolButton::clicked, &playback_, &Playback::restart);
    connect(slider_, &QSlider::valueChanged, this,
            [this](int value) { playback_.seek(sliderMaximum() * value / kSliderSteps); });
    connect(loop_, &QCheckBox::toggled, &playback_, &Playback::setLoop);

    connect(&playback_, &Playback::isPlayingChanged, this, &TransportBar::showPlaying);
    connect(&playback_, &Playback::timeChanged, this, &TransportBar::showTime);
    connect(&playback_, &Playback::totalChanged, this, &TransportBar::showTime);
    connect(&playback_, &Playback::loopChanged, this, [this] {
        const QSignalBlocker blocker(loop_);
        loop_->setChecked(playback_.loop());
    });
    showPlaying();
    showTime();
    loop_->setChecked(playback_.loop());
}

// The lower bound keeps showTime() from dividing by zero when the length is 0.
double TransportBar::sliderMaximum() const {
    return std::max(playback_.total(), 0.01);
}

void TransportBar::showPlaying() {
    const bool playing = playback_.isPlaying();
    // The icon shows what a click will do, so it is the pause sign while the clock runs.
    QIcon icon = Theme::icon(playing ? QStringLiteral("media-playback-pause")
                                     : QStringLiteral("media-playback-start"));
    if (icon.isNull()) icon = style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay);
    play_->setIcon(icon);
}

void TransportBar::showTime() {
    time_->setText(timeText(playback_.time(), playback_.total()));
    // While the user drags, the slider follows the hand, not the clock.
    if (slider_->isSliderDown()) return;
    // Unblocked, setValue() would emit valueChanged and seek the clock to the rounded slider
    // position on its own tick.
    const QSignalBlocker blocker(slider_);
    // A time beyond the end stays at the right edge. For 1.25 s of 5 s the share is 0.25 and the
    // slider goes to 25000.
    const double share = std::clamp(playback_.time() / sliderMaximum(), 0.0, 1.0);
    slider_->setValue(int(std::lround(share * kSliderSteps)));
}

} // namespace kelvaron
