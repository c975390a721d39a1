// PreviewView: sizing, drawing and click of the live preview.
#include "ui/preview_view.h"

#include "app/app_model.h"
#include "ui/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvaron {

namespace {

constexpr double kMargin = 48;       // points left free around the picture, in width and height
constexpr int kLongestSide = 1920;   // pixels at most on the picture's longer side
constexpr double kShadowBlur = 10;   // points
constexpr double kShadowOffsetY = 4; // points
constexpr double kShadowOpacity = 0.25;

int roundHalfAway(double v) {
    return int(std::lround(v));
}

// The share of a blurred unit step between a and b at x: the blur behaves as a Gaussian whose
// standard deviation is half the blur radius.
double blurredSpan(double x, double a, double b, double sigma) {
    const double k = 1 / (sigma * std::sqrt(2.0));
    return 0.5 * (std::erf((b - x) * k) - std::erf((a - x) * k));
}

} // namespace

double PreviewSizing::imageScale() const {
    return pixelWidth / std::max(displayWidth, 1.0);
}

PreviewSizing PreviewSizing::make(double width, double height, double aspect, double scale) {
    PreviewSizing s;
    s.displayWidth = std::max(std::min(aspect * (height - kMargin), width - kMargin), 1.0);
    s.displayHeight = s.displayWidth / aspect;
    const int longest = roundHalfAway(scale * std::max(s.displayWidth, s.displayHeight));
    if (aspect >= 1) {
        s.pixelWidth = std::min(longest, kLongestSide);
        s.pixelHeight = roundHalfAway(s.pixelWidth / aspect);
    } else {
        s.pixelHeight = std::min(longest, kLongestSide);
        s.pixelWidth = roundHalfAway(aspect * s.pixelHeight);
    }
    return s;
}

PreviewView::PreviewView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), playback_(model.playback()) {
    setToolTip(QStringLiteral("Klick startet die Animation neu"));
    setAutoFillBackground(false);
    // The whole area is painted on every frame; nothing underneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto redraw = [this] { update(); };
    connect(&playback_, &Playback::timeChanged, this, redraw);
    connect(&model_, &AppModel::formatChanged, this, redraw);
    connect(&model_, &AppModel::configChanged, this, redraw);
    connect(&model_, &AppModel::validationChanged, this, redraw);
}

PreviewSizing PreviewView::sizing() const {
    return PreviewSizing::make(width(), height(), aspect(model_.format()), devicePixelRatioF());
}

const QImage& PreviewView::shadowFor(const QSizeF& picture, double ratio) {
    if (picture == shadowPicture_ && ratio == shadowRatio_ && !shadow_.isNull()) return shadow_;
    // The shadow of a rectangle is the product of two blurred steps, so it is computed exactly, once
    // per picture size, instead of blurring a mask on every frame.
    const double sigma = kShadowBlur / 2 * ratio;
    const int pad = int(std::ceil(3 * sigma)) + 1;
    const int w = std::max(1, int(std::ceil(picture.width() * ratio)));
    const int h = std::max(1, int(std::ceil(picture.height() * ratio)));
    QImage image(w + 2 * pad, h + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> across(image.width()), down(image.height());
    for (int x = 0; x < image.width(); ++x) across[x] = blurredSpan(x + 0.5, pad, pad + w, sigma);
    for (int y = 0; y < image.height(); ++y) down[y] = blurredSpan(y + 0.5, pad, pad + h, sigma);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(0, 0, 0, int(std::lround(255 * kShadowOpacity * across[x] * down[y])));
    }
    image.setDevicePixelRatio(ratio);
    shadow_ = std::move(image);
    shadowPicture_ = picture;
    shadowRatio_ = ratio;
    return shadow_;
}

void PreviewView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));

    const PreviewSizing s = sizing();
    const auto frame = model_.previewImage(s.pixelWidth, s.pixelHeight, playback_.time());
    if (!frame) {
        p.setPen(Theme::secondaryText(palette()));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Keine gültigen Werte"));
        return;
    }
    const QRectF picture((width() - s.displayWidth) / 2, (height() - s.displayHeight) / 2, s.displayWidth,
                         s.displayHeight);

    const double ratio = devicePixelRatioF();
    const QImage& shadow = shadowFor(picture.size(), ratio);
    const double pad = (shadow.width() / ratio - std::ceil(picture.width() * ratio) / ratio) / 2;
    p.drawImage(QPointF(picture.x() - pad, picture.y() - pad + kShadowOffsetY), shadow);

    // The model's bitmap is wrapped, not copied: it stays valid until two more frames are drawn.
    const QImage image(frame->pixels, frame->width, frame->height, frame->stride,
                       QImage::Format_ARGB32_Premultiplied);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(picture, image);

    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.15);
    p.setPen(QPen(outline, 1));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawRect(picture.adjusted(0.5, 0.5, -0.5, -0.5));
    ++framesPainted_;
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) playback_.restart();
    QWidget::mousePressEvent(event);
}

} // namespace kelvaron
