// PreviewView: the live preview of the editor. It asks the model for a frame of exactly the pixel size
// it will show, at the clock's current time, and shows it centred with an outline and a soft shadow;
// a click restarts the animation.
#pragma once

#include <QImage>
#include <QWidget>

namespace kelvaron {

class AppModel;
class Playback;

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

    // The sizing for the widget's current size and device pixel ratio.
    PreviewSizing sizing() const;

    // Frames presented so far (a count the frame-rate benchmark reads).
    long long framesPainted() const { return framesPainted_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const QImage& shadowFor(const QSizeF& picture, double devicePixelRatio);

    AppModel& model_;
    Playback& playback_;
    QImage shadow_;
    QSizeF shadowPicture_;
    double shadowRatio_ = 0;
    long long framesPainted_ = 0;
};

} // namespace kelvaron
