// PreviewView: the live preview of the editor. It asks the model for a frame of exactly the pixel size
// it will show, at the clock's current time, and shows it centred with an outline and a soft shadow;
// a click restarts the animation.
#pragma once

#include "app/preview_pipeline.h"

#include <QImage>
#include <QWidget>
#include <memory>

namespace kelvaron {

class AppModel;
class Playback;

// What the preview keeps of a frame the helper thread drew: the picture smoothly scaled to the device
// pixels it is shown at, made on the helper thread when they differ from the bitmap by more than a
// pixel (a bitmap is at most 1920 pixels long, a picture on a large high-resolution screen longer),
// so that the main thread only copies pixels.
struct ScaledPreviewFrame : PreviewExtra {
    QImage picture;
    // Whether a frame shown at `shown` pixels needs a picture of its own.
    static bool needed(const Bitmap& frame, PreviewPipeline::Size shown);
    // The pipeline's finishing step: the scaled picture, or null when the bitmap is shown as drawn or
    // there is no memory for the picture.
    static std::shared_ptr<const PreviewExtra> make(const Bitmap& frame, PreviewPipeline::Size shown);
};

// The bitmap as a QImage of the same memory, without a copy.
QImage wrapped(const Bitmap& bitmap);

// Where and how large the preview picture is, for an area of `width` × `height` points, a canvas of
// `aspect` (width ÷ height) and `scale` pixels per point.
struct PreviewSizing {
    double displayWidth = 1;  // points
    double displayHeight = 1; // points
    int pixelWidth = 1;
    int pixelHeight = 1;
    bool operator==(const PreviewSizing&) const = default;

    // Pixels per point of the shown bitmap.
    double imageScale() const;
    static PreviewSizing make(double width, double height, double aspect, double scale);
};

class PreviewView : public QWidget {
    Q_OBJECT
public:
    explicit PreviewView(AppModel& model, QWidget* parent = nullptr);
    ~PreviewView() override;

    // The sizing for the widget's current size and device pixel ratio.
    PreviewSizing sizing() const;

    // Where the picture lies in the widget, in points, and its size in device pixels.
    QRectF pictureRect() const;
    PreviewPipeline::Size shownPixels() const;

    // Frames presented so far, and how many of them the helper thread drew.
    long long framesPainted() const { return framesPainted_; }
    long long framesFromHelper() const { return framesFromHelper_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void requestFrame();
    const QImage& shadowFor(const QSizeF& picture, double devicePixelRatio);

    AppModel& model_;
    Playback& playback_;
    PreviewPipeline& pipeline_;
    long long framesFromHelper_ = 0;
    QImage shadow_;
    QSizeF shadowPicture_;
    double shadowRatio_ = 0;
    long long framesPainted_ = 0;
};

} // namespace kelvaron
