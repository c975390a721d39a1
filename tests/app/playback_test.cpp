// The preview clock on a hand-stepped clock: play, pause, restart, seek, length changes, the end of
// the animation with and without loop, and the one timer.
#include "app/playback.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace kelvaron;

namespace {

// A clock whose time moves only when the test says so.
struct ManualClock {
    // Starts away from zero, so a time taken directly from the reading instead of from a
    // difference would fail the tests.
    double now = 1000.0;
    // The returned function refers to this object and does not copy it, so the clock has to be
    // declared before the Playback that uses it and must outlive it.
    Playback::Clock clock() {
        return [this] { return now; };
    }
};

} // namespace

TEST(Playback, StartsPausedAtZeroWithFiveSeconds) {
    ManualClock c;
    Playback p(nullptr, c.clock());
    EXPECT_EQ(p.time(), 0);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(p.loop());
    EXPECT_EQ(p.total(), 5.0);
    EXPECT_FALSE(p.hasTimer());
}

TEST(Playback, TimeIsReadFromTheClockNotCountedFromTicks) {
    ManualClock c;
    Playback p(nullptr, c.clock());
    p.restart();
    c.now += 0.25;
    p.tick();
    EXPECT_DOUBLE_EQ(p.time(), 0.25);
    // A late tick (the timer wanders under load) still shows the elapsed time.
    c.now += 1.5;
    p.tick();
    EXPECT_DOUBLE_EQ(p.time(), 1.75);
}

TEST(Playback, RestartWhilePlayingKeepsOneTimerAndJumpsToZero) {
    ManualClock c;
    Playback p(nullptr, c.clock());
    p.restart();
    ASSERT_TRUE(p.hasTimer());
    // The timer is found as a child object of the Playback; the pointer is kept to show that a
    // restart reuses the same timer and does not replace it.
    QObject* timer = p.findChild<QTimer*>();
    c.now += 2;
    p.tick();
    p.restart();
    EXPECT_EQ(p.time(), 0);
    EXPECT_EQ(p.findChildren<QTimer*>().size(), 1);
    EXPECT_EQ(p.findChild<QTimer*>(), timer);
    c.now += 0.5;
    p.tick();
    EXPECT_DOUBLE_EQ(p.time(), 0.5);
}

TEST(Playback, TheEndWithoutLoopStopsAtTotalAndTogglePlaysFromZero) {
    ManualClock c;
    Playback p(nullptr, c.clock());
    p.restart();
    c.now += 7;
    p.tick();
    EXPECT_EQ(p.time(), 5.0);
    EXPECT_FALSE(p.isPlaying());
    EXPECT_FALSE(p.hasTimer());
    p.togglePlay();
    EXPECT_TRUE(p.isPlaying());
    EXPECT_EQ(p.time(), 0);
    c.now += 1;
    p.tick();
    EXPECT_DOUBLE_EQ(p.time(), 1.0);
}

TEST(Playback, WithLoopTheFirstTickAtTheEndShowsZeroAndTheNextCycleCountsFromThere) {
    ManualClock c;
    Playback p(nullptr, c.clock());
    p.setLoop(true);
    p.restart();
    c.now += 5.3; // the overshoot is dropped
    p.tick();
    EXPECT_EQ(p.time(), 0);
    EXPECT_TRUE(p.isPlaying());
    // Counting goes on from the tick that wrapped, at 5.3: 0.4 later the time is 0.4. Had the
    // overshoot of 0.3 been kept, it would be 0.7.
    c.now += 0.4;
    p.tick();
    EXPECT_NEAR(p.time(), 0.4, 1e-9);
}

// Close enough to the end, togglePlay starts from zero instead of resuming. The limit lies between
// the two near cases: 0.00005 s before the end starts over, 0.001 s before it resumes at 4.999.
TEST(Playback, TogglePlayResumesWhereItStandsOrFromZeroNearTheEnd) {
    struct Case {
        double pausedAt;
        double resumesAt;
    };
    for (Case k :
         {Case{1.2, 1.2}, Case{5.0 - 0.00005, 0.0}, Case{5.0 - 0.001, 5.0 - 0.001}, Case{5.0, 0.0}}) {
        ManualClock c;
        Playback p(nullptr, c.clock());
        p.seek(k.pausedAt);
        p.togglePlay();
        EXPECT_TRUE(p.isPlaying());
        EXPECT_DOUBLE_EQ(p.time(), k.resumesAt) << k.pausedAt;
        // Shorter than the 0.001 s left in the third case, so no case reaches the end in this
        // tick: 4.999 becomes 4.9995.
        c.now += 0.0005;
        p.tick();
        EXPECT_NEAR(p.time(), std::min(k.resumesAt + 0.0005, 5.0), 1e-9) << k.pausedAt;
    }
    // Paused in the middle: a tick half a second after resuming shows 1.7 s.
    ManualClock c;
    Playback p(nullptr, c.clock());
    p.restart();
    c.now += 1.2;
    p.tick();
    p.togglePlay();
    EXPECT_FALSE(p.isPlaying());
    c.now += 30; // time spent paused does not count
    // Resuming takes a new starting point on the clock: 1.2 s played and 0.5 s after the pause
    // give 1.7, not 31.7.
    p.togglePlay();
    c.now += 0.5;
    p.tick();
    EXPECT_NEAR(p.time(), 1.7, 1e-9);
}

TEST(Playback, SeekClampsAndPauses) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double to;
        double time;
    };
    // NaN needs its own case, since its comparisons with both limits are false and a plain clamp
    // could let it through; it has to give 0.
    for (Case k : {Case{-3, 0}, Case{9, 5}, Case{2.5, 2.5}, Case{nan, 0}}) {
        ManualClock c;
        Playback p(nullptr, c.clock());
        p.restart();
        p.seek(k.to);
        EXPECT_FALSE(p.isPlaying()) << k.to;
        EXPECT_FALSE(p.hasTimer()) << k.to;
        EXPECT_EQ(p.time(), k.time) << k.to;
    }
}

TEST(Playback, UpdateTotalPullsTimeIntoTheNewLength) {
    ManualClock c;
    Playback p(nullptr, c.clock());
    p.seek(4);
    p.updateTotal(3);
    EXPECT_EQ(p.time(), 3);
    // The time is cut only when it no longer fits: 4 became 3, and the longer length does not
    // bring the 4 back.
    p.updateTotal(8);
    EXPECT_EQ(p.time(), 3);
    EXPECT_EQ(p.total(), 8);
}

TEST(Playback, ALengthOfZeroStopsOrLoopsAtZero) {
    // With a length of zero the first tick is already at the end: without loop it stops playback
    // and the timer, with loop playing goes on and the time stays 0.
    for (bool loop : {false, true}) {
        ManualClock c;
        Playback p(nullptr, c.clock());
        p.setLoop(loop);
        p.updateTotal(0);
        p.restart();
        for (int i = 0; i < 3; ++i) {
            c.now += 1.0 / 60;
            p.tick();
            EXPECT_EQ(p.time(), 0);
        }
        EXPECT_EQ(p.isPlaying(), loop);
        EXPECT_EQ(p.hasTimer(), loop);
    }
}

TEST(Playback, EveryAssignmentNotifiesAndAnEqualPlayStateStartsNoSecondTimer) {
    ManualClock c;
    Playback p(nullptr, c.clock());
    QSignalSpy time(&p, &Playback::timeChanged), playing(&p, &Playback::isPlayingChanged),
        loop(&p, &Playback::loopChanged), total(&p, &Playback::totalChanged);
    // These three equal the starting values and still send one signal each, so listeners must
    // expect signals without a change.
    p.setTime(0);
    p.setLoop(false);
    p.setTotal(5);
    p.setIsPlaying(true);
    p.setIsPlaying(true);
    EXPECT_EQ(time.count(), 1);
    EXPECT_EQ(loop.count(), 1);
    EXPECT_EQ(total.count(), 1);
    EXPECT_EQ(playing.count(), 2);
    EXPECT_EQ(p.findChildren<QTimer*>().size(), 1);
}

TEST(Playback, TheTimerRunsTheClockToItsEndAndStopsItselfThere) {
    Playback p; // the real monotonic clock and timer
    p.updateTotal(0.1);
    QSignalSpy time(&p, &Playback::timeChanged);
    p.restart();
    // The last tick stops the timer from inside the timer's own call.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.isPlaying(); }, 10000));
    EXPECT_GT(time.count(), 1);
    // Exactly the length, although the last tick may have come at a later clock reading.
    EXPECT_EQ(p.time(), 0.1);
    EXPECT_FALSE(p.hasTimer());
    p.togglePlay();
    EXPECT_TRUE(p.hasTimer());
    EXPECT_EQ(p.time(), 0);
}
