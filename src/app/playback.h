// Playback: the clock of the live preview. It holds the animation time in seconds and, while it
// plays, advances it from one repeating timer by reading a monotonic clock.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace kelvaron {

// Lives on the main thread; every member is called there. Each published field (time, isPlaying,
// loop, total) has a getter, a setter and a notify signal emitted on every assignment, also of an
// equal value. The timer runs exactly while isPlaying is true, and time is always now minus the
// moment that stands for animation time 0, never a count of ticks, so late or missed ticks (Qt's
// precise timers wander from 1 to 50 ms under load) never slow the animation down.
class Playback : public QObject {
    Q_OBJECT
public:
    // Seconds of a monotonic clock; only differences are used.
    using Clock = std::function<double()>;

    // Paused at time 0, length 5 s, no loop. `clock` defaults to std::chrono::steady_clock; tests
    // pass their own to step time by hand.
    explicit Playback(QObject* parent = nullptr, Clock clock = {});
    ~Playback() override;

    double time() const { return time_; }
    void setTime(double value);
    bool isPlaying() const { return isPlaying_; }
    // Starts the timer when it becomes true, stops it when it becomes false; an equal value changes
    // nothing but still notifies.
    void setIsPlaying(bool value);
    bool loop() const { return loop_; }
    void setLoop(bool value);
    double total() const { return total_; }
    void setTotal(double value);

    // Pauses when playing; otherwise resumes where the clock stands (from 0 when it stands within a
    // tenth of a millisecond of its end).
    void togglePlay();
    // Plays from time 0; a running timer keeps running (never a second one).
    void restart();
    // Pauses, then jumps to t limited to 0 … total (NaN gives 0).
    void seek(double t);
    // Sets the length and pulls time back into it; playing continues.
    void updateTotal(double t);
    // One step of the clock; the timer calls it, tests may too.
    void tick();

    // Whether the repeating timer runs (it does exactly while playing; there is never a second one).
    bool hasTimer() const { return timer_->isActive(); }

signals:
    void timeChanged();
    void isPlayingChanged();
    void loopChanged();
    void totalChanged();

private:
    void startTimer();
    void stopTimer();

    Clock clock_;
    double time_ = 0;
    bool isPlaying_ = false;
    bool loop_ = false;
    double total_ = 5.0;
    double startDate_ = 0; // clock reading that corresponds to animation time 0
    QTimer* timer_;        // child of the clock
};

} // namespace kelvaron
