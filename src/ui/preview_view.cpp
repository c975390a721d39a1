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

QImage wrapped(const Bitmap& bitmap) {
    return QImage(bitmap.data(), bitmap.width(), bitmap.height(), bitmap.stride(),
                  QImage::Format_ARGB32_Premultiplied);
}

bool ScaledPreviewFrame::needed(const Bitmap& frame, PreviewPipeline::Size shown) {
    // A difference of a pixel comes from rounding the two sides apart; it is not worth a scaling pass
    // and stays under the picture's outline.
    return shown.width > 0 && shown.height > 0 &&
           (std::abs(shown.width - frame.width()) > 1 || std::abs(shown.height - frame.height()) > 1);
}

std::shared_ptr<const PreviewExtra> ScaledPreviewFrame::make(const Bitmap& frame,
                                                             PreviewPipeline::Size shown) {
    if (!needed(frame, shown)) return nullptr;
    auto scaled = std::make_shared<ScaledPreviewFrame>();
    scaled->picture = wrapped(frame).scaled(QSize(shown.width, shown.height), Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
    if (scaled->picture.isNull()) return nullptr;
    return scaled;
}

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
    : QWidget(parent), model_(model), playback_(model.playback()), pipeline_(model.preview()) {
    setToolTip(QStringLiteral("Klick startet die Animation neu"));
    setAutoFillBackground(false);
    // The whole area is painted on every frame; nothing underneath needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Frames shown at another size than drawn are scaled on the helper thread.
    pipeline_.setFinish(&ScaledPreviewFrame::make);
    // Every clock step asks the helper thread for its frame; the frame is shown when it is finished.
    connect(&playback_, &Playback::timeChanged, this, &PreviewView::requestFrame);
    connect(&pipeline_, &PreviewPipeline::frameReady, this,
            [this] { update(pictureRect().toAlignedRect().adjusted(-1, -1, 1, 1)); });
    // The model has replaced the preview's renderer by the time it tells of a new document.
    for (auto changed : {&AppModel::formatChanged, &AppModel::configChanged, &AppModel::validationChanged})
        connect(&model_, changed, this, qOverload<>(&QWidget::update));
}

PreviewView::~PreviewView() = default;

void PreviewView::requestFrame() {
    const PreviewSizing s = sizing();
    pipeline_.request(s.pixelWidth, s.pixelHeight, playback_.time(), shownPixels());
}

PreviewPipeline::Size PreviewView::shownPixels() const {
    const QRectF picture = pictureRect();
    const double ratio = devicePixelRatioF();
    return {int(std::lround(picture.width() * ratio)), int(std::lround(picture.height() * ratio))};
}

void PreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    requestFrame();
}

QRectF PreviewView::pictureRect() const {
    const PreviewSizing s = sizing();
    return {(width() - s.displayWidth) / 2, (height() - s.displayHeight) / 2, s.displayWidth,
            s.displayHeight};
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
    const PreviewSizing s = sizing();
    // The helper's newest frame of this document and size; when it has none (first paint, a new
    // size, a new document) the frame of the clock's time is drawn here and now.
    QImage shown; // device pixels of the picture, drawn one to one
    QImage drawn; // the bitmap itself, drawn scaled into the picture
    if (auto frame = pipeline_.present(s.pixelWidth, s.pixelHeight, shownPixels())) {
        // The frame's memory, wrapped and not copied, stays untouched until the next frame is asked
        // for. A frame that needed a picture of its own and got none is scaled while it is painted.
        if (frame->extra)
            shown = static_cast<const ScaledPreviewFrame&>(*frame->extra).picture;
        else if (ScaledPreviewFrame::needed(*frame->bitmap, shownPixels()))
            drawn = wrapped(*frame->bitmap);
        else
            shown = wrapped(*frame->bitmap);
        ++framesFromHelper_;
    } else if (const Bitmap* frame = model_.previewImage(s.pixelWidth, s.pixelHeight, playback_.time())) {
        drawn = wrapped(*frame);
    }
    if (shown.isNull() && drawn.isNull()) {
        p.fillRect(rect(), palette().color(QPalette::Window));
        p.setPen(Theme::secondaryText(palette()));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Keine gültigen Werte"));
        return;
    }
    const QRectF picture = pictureRect();

    // Preview frames are opaque (a transparent background shows as a checkerboard), so background
    // and shadow are drawn only in the four bands around the pixels the picture covers entirely: on a
    // frame update that is the thin ring along its edge.
    const QRect covered(QPoint(int(std::ceil(picture.left())), int(std::ceil(picture.top()))),
                        QPoint(int(std::floor(picture.right())) - 1, int(std::floor(picture.bottom())) - 1));
    const QRect bands[4] = {
        QRect(0, 0, width(), covered.top()),
        QRect(0, covered.bottom() + 1, width(), height() - covered.bottom() - 1),
        QRect(0, covered.top(), covered.left(), covered.height()),
        QRect(covered.right() + 1, covered.top(), width() - covered.right() - 1, covered.height()),
    };
    const double ratio = devicePixelRatioF();
    const QImage& shadow = shadowFor(picture.size(), ratio);
    const double pad = (shadow.width() / ratio - std::ceil(picture.width() * ratio) / ratio) / 2;
    const QPointF shadowOrigin(picture.x() - pad, picture.y() - pad + kShadowOffsetY);
    const QColor background = palette().color(QPalette::Window);
    for (const QRect& band : bands) {
        if (band.isEmpty()) continue;
        p.fillRect(band, background);
        const QRectF source(QPointF(band.topLeft()) - shadowOrigin, QSizeF(band.size()));
        // QPainter trims a source rectangle that reaches beyond the image, and the target with it.
        p.drawImage(QRectF(band), shadow, QRectF(source.topLeft() * ratio, source.size() * ratio));
    }

    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!shown.isNull()) {
        // At a whole device pixel and one image pixel per device pixel, the picture is a plain copy.
        const QPointF at(std::round(picture.x() * ratio) / ratio, std::round(picture.y() * ratio) / ratio);
        p.drawImage(QRectF(at, QSizeF(shown.width() / ratio, shown.height() / ratio)), shown);
    } else {
        p.drawImage(picture, drawn);
    }

    // The 1-point outline along the picture's edge, as four thin fills (a stroked rectangle would be
    // rasterised over its whole area).
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.15);
    const QRectF r = picture;
    p.fillRect(QRectF(r.left(), r.top(), r.width(), 1), outline);
    p.fillRect(QRectF(r.left(), r.bottom() - 1, r.width(), 1), outline);
    p.fillRect(QRectF(r.left(), r.top() + 1, 1, r.height() - 2), outline);
    p.fillRect(QRectF(r.right() - 1, r.top() + 1, 1, r.height() - 2), outline);
    ++framesPainted_;
}

void PreviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) playback_.restart();
    QWidget::mousePressEvent(event);
}

} // namespace kelvaron
