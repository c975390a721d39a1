// PreviewView: the live preview of the editor. It asks the model for a frame of exactly the pixel size
// it will show, at the clock's current time, and shows it centred with an outline and a soft shadow;
// a click restarts the animation.
#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

namespace kelvaron {

class AppModel;
class Playback;
class PreviewPipeline;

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
    QSize shownPixels() const;

    // Frames presented so far, and how many of them the helper thread drew.
    long long framesPainted() const { return framesPainted_; }
    long long framesFromHelper() const { return framesFromHelper_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void documentChanged();
    void requestFrame();
    void updateSource();
    const QImage& shadowFor(const QSizeF& picture, double devicePixelRatio);

    AppModel& model_;
    Playback& playback_;
    std::unique_ptr<PreviewPipeline> pipeline_;
    bool sourceOutdated_ = true;
    long long framesFromHelper_ = 0;
    QImage shadow_;
    QSizeF shadowPicture_;
    double shadowRatio_ = 0;
    long long framesPainted_ = 0;
};

} // namespace kelvaron
