// The transport bar under the preview: its time text and what its controls do to the clock.
#include "app/playback.h"
#include "ui/transport_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace kelvaron {
namespace {

TEST(TransportBar, TimeTextHasTwoDecimalsAndADecimalComma) {
    struct Case {
        double time, total;
        const char* text;
    };
    const Case cases[] = {
        {1.23, 5, "1,23 / 5,00 s"}, {2.5, 5, "2,50 / 5,00 s"},   {0.004, 5, "0,00 / 5,00 s"},
        {0, 0, "0,00 / 0,00 s"},    {4.996, 5, "5,00 / 5,00 s"}, {12.345678, 60, "12,35 / 60,00 s"},
    };
    for (const Case& c : cases) EXPECT_EQ(TransportBar::timeText(c.time, c.total), QString(c.text)) << c.text;
}

TEST(TransportBar, ControlsDriveTheClockAndFollowIt) {
    Playback clock;
    TransportBar bar(clock);
    clock.updateTotal(4);
    EXPECT_EQ(bar.timeLabel()->text(), QString("0,00 / 4,00 s"));

    bar.playButton()->click();
    EXPECT_TRUE(clock.isPlaying());
    bar.playButton()->click();
    EXPECT_FALSE(clock.isPlaying());

    // Moving the slider seeks (and pauses) to the share of the length it stands at.
    clock.restart();
    bar.slider()->setValue(bar.slider()->maximum() / 4);
    EXPECT_FALSE(clock.isPlaying());
    EXPECT_NEAR(clock.time(), 1.0, 1e-3);
    EXPECT_EQ(bar.timeLabel()->text(), QString("1,00 / 4,00 s"));

    // The clock moves the slider without the slider seeking back.
    clock.seek(3);
    EXPECT_NEAR(double(bar.slider()->value()) / bar.slider()->maximum(), 0.75, 1e-4);
    EXPECT_DOUBLE_EQ(clock.time(), 3);

    bar.restartButton()->click();
    EXPECT_TRUE(clock.isPlaying());
    EXPECT_LT(clock.time(), 3);

    bar.loopBox()->click();
    EXPECT_TRUE(clock.loop());

    // A length of 0 still gives the slider a range.
    clock.updateTotal(0);
    EXPECT_DOUBLE_EQ(bar.sliderMaximum(), 0.01);
    EXPECT_EQ(bar.timeLabel()->text(), QString("0,00 / 0,00 s"));
}

} // namespace
} // namespace kelvaron
