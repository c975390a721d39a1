// TransportBar: the controls under the preview: play/pause, restart, the time slider, the time text
// and the loop switch. It shows and drives the playback clock.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;

namespace kelvaron {

class Playback;

class TransportBar : public QWidget {
    Q_OBJECT
public:
    explicit TransportBar(Playback& playback, QWidget* parent = nullptr);

    // "1,23 / 5,00 s": time and length with two decimals and a decimal comma.
    static QString timeText(double time, double total);

    QToolButton* playButton() const { return play_; }
    QToolButton* restartButton() const { return restart_; }
    QSlider* slider() const { return slider_; }
    QLabel* timeLabel() const { return time_; }
    QCheckBox* loopBox() const { return loop_; }

    // The slider's range in seconds: 0 … max(total, 0.01).
    double sliderMaximum() const;

private:
    void showPlaying();
    void showTime();

    Playback& playback_;
    QToolButton* play_;
    QToolButton* restart_;
    QSlider* slider_;
    QLabel* time_;
    QCheckBox* loop_;
};

} // namespace kelvaron
