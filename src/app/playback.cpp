// The preview clock: published time, play state, loop and length, advanced from one precise timer.
#include "app/playback.h"

#include <QThread>
#include <chrono>
#include <cmath>

namespace kelvaron {

namespace {
// The preview redraws at 60 frames per second; the clock reads elapsed time, so the whole
// milliseconds Qt's timers take are precise enough.
constexpr int tickIntervalMs = 1000 / 60;

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

Playback::Playback(QObject* parent, Clock clock)
    : QObject(parent), clock_(clock ? std::move(clock) : Clock(steadySeconds)), startDate_(clock_()),
      timer_(new QTimer(this)) {
    // A child of the clock: it dies with it, so its callback never reaches a destroyed clock.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(tickIntervalMs);
    connect(timer_, &QTimer::timeout, this, &Playback::tick);
}

Playback::~Playback() = default;

void Playback::setTime(double value) {
    time_ = value;
    emit timeChanged();
}

void Playback::setIsPlaying(bool value) {
    const bool previous = isPlaying_;
    isPlaying_ = value;
    if (value != previous) {
        if (value)
            startTimer();
        else
            stopTimer();
    }
    emit isPlayingChanged();
}

void Playback::setLoop(bool value) {
    loop_ = value;
    emit loopChanged();
}

void Playback::setTotal(double value) {
    total_ = value;
    emit totalChanged();
}

void Playback::startTimer() {
    if (timer_->isActive()) return;
    timer_->start();
}

void Playback::stopTimer() {
    // Stopped, not deleted: the end of the animation stops it from inside its own timeout.
    timer_->stop();
}

void Playback::tick() {
    if (QThread::currentThread() != thread()) qFatal("Playback::tick außerhalb des Hauptthreads");
    if (!isPlaying_) return;
    const double now = clock_();
    double elapsed = now - startDate_;
    if (elapsed >= total_) { // false for NaN: the clock then simply shows elapsed
        if (!loop_) {
            setTime(total_);
            setIsPlaying(false);
            return;
        }
        // The overshoot is dropped: the next cycle starts exactly at 0.
        startDate_ = now;
        elapsed = 0;
    }
    setTime(elapsed);
}

void Playback::togglePlay() {
    if (isPlaying_) {
        setIsPlaying(false);
        return;
    }
    if (time_ >= total_ - 0.0001) setTime(0);
    startDate_ = clock_() - time_;
    setIsPlaying(true);
}

void Playback::restart() {
    startDate_ = clock_();
    setTime(0);
    setIsPlaying(true);
}

void Playback::seek(double t) {
    setIsPlaying(false);
    setTime(std::isnan(t) ? 0.0 : std::min(total_, std::max(t, 0.0)));
}

void Playback::updateTotal(double t) {
    setTotal(t);
    if (time_ > total_) setTime(total_);
}

} // namespace kelvaron
