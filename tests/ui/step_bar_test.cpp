// The step bar: its geometry, its press zone, its pulse and decay, and its colours.
#include "ui/step_bar.h"

#include "support/subtitle_window.h"
#include "ui/theme.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace tirven::ui {
namespace {

using testing::pixel;
using testing::render;

// Three gaps of 8 px separate four equal boxes: at 460 px each is (460 - 24) / 4 = 109 wide, and
// the second starts at 109 + 8 = 117. Widths are not rounded, so 461 px gives 109.25 and the last
// box still ends exactly at the bar's edge.
TEST(StepBar, BoxesFillTheWidthExactly) {
    struct Case {
        double width;
        double box_width;
        std::array<double, 4> left;
    };
    const std::vector<Case> cases = {
        {460, 109, {0, 117, 234, 351}},
        {800, 194, {0, 202, 404, 606}},
        {461, 109.25, {0, 117.25, 234.5, 351.75}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) {
            const QRectF r = StepBar::box(i, c.width);
            EXPECT_DOUBLE_EQ(r.left(), c.left[i]) << c.width << " box " << i;
            EXPECT_DOUBLE_EQ(r.width(), c.box_width) << c.width << " box " << i;
            EXPECT_DOUBLE_EQ(r.top(), 2);
            EXPECT_DOUBLE_EQ(r.height(), 30);
        }
        EXPECT_DOUBLE_EQ(StepBar::box(3, c.width).right(), c.width);
    }
}

// The zone ends at a quarter of the width, not at the first box's edge: at 460 px the limit is
// 115, so 114.9 in the gap counts and 115 does not.
TEST(StepBar, CaptureZoneIsTheFirstQuarter) {
    struct Case {
        double x, width;
        bool inside;
    };
    const std::vector<Case> cases = {
        {0, 460, true},    {109, 460, true},   {114.9, 460, true}, {115, 460, false},
        {300, 460, false}, {199.5, 800, true}, {200, 800, false},
    };
    for (const auto& c : cases) EXPECT_EQ(StepBar::in_capture_zone(c.x, c.width), c.inside) << c.x << " of " << c.width;
}

// The arguments are the box, whether a run is on, and the lit step, with -1 for none. Being idle
// wins over a highlight, even on the lit box.
TEST(StepBar, LookByRunAndHighlight) {
    using L = StepBar::Look;
    EXPECT_EQ(StepBar::look(0, false, 0), L::Idle);
    EXPECT_EQ(StepBar::look(2, true, 2), L::Highlighted);
    EXPECT_EQ(StepBar::look(1, true, 2), L::Running);
    EXPECT_EQ(StepBar::look(0, true, -1), L::Running);
}

TEST(StepBar, PulseLightsAStepThatDecays) {
    StepBar bar;
    bar.resize(460, 34);
    bar.show();
    bar.set_running(true);
    bar.pulse(2);
    EXPECT_EQ(bar.current(), 2);
    EXPECT_TRUE(bar.decay().isActive());
    const QImage lit = render(bar);
    const int y = 17;
    // Samples 8 px inside a box's left edge, at half of its height (2 + 30 / 2 = 17), clear of the
    // border.
    EXPECT_EQ(pixel(lit, 234 + 8, y), C()["accent"]);  // highlighted
    EXPECT_EQ(pixel(lit, 117 + 8, y), C()["card2"]);   // running
    // Waits for the decay timer to put the step out. The run is still on, so the box returns to
    // the running colour and not to the idle one.
    ASSERT_TRUE(testing::spin_until([&] { return bar.current() == -1; }, 20000));
    EXPECT_EQ(pixel(render(bar), 234 + 8, y), C()["card2"]);
}

TEST(StepBar, IdleBarShowsNoHighlight) {
    StepBar bar;
    bar.resize(460, 34);
    bar.pulse(1);  // a stage report while idle
    EXPECT_EQ(bar.current(), 1);
    const QImage idle = render(bar);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel(idle, int(StepBar::box(i, 460).left()) + 8, 17), C()["card"]) << i;
    bar.set_running(true);
    // Starting a run drops a step recorded while idle, so the run does not open with a stale
    // highlight.
    EXPECT_EQ(bar.current(), -1);
}

TEST(StepBar, StopClearsTheHighlightAtOnce) {
    StepBar bar;
    bar.set_running(true);
    bar.pulse(3);
    bar.set_running(false);
    EXPECT_FALSE(bar.active());
    EXPECT_EQ(bar.current(), -1);
    EXPECT_TRUE(bar.decay().isActive());  // its end later changes nothing visible
}

// A pulse of -1 lights nothing but still starts the decay timer.
TEST(StepBar, OutOfRangePulseRestartsTheCountdown) {
    StepBar bar;
    bar.set_running(true);
    bar.pulse(-1);
    EXPECT_EQ(bar.current(), -1);
    EXPECT_TRUE(bar.decay().isActive());
}

TEST(StepBar, PressesOnTheCaptureStepEmit) {
    StepBar bar;
    bar.resize(460, 34);
    bar.show();
    QSignalSpy spy(&bar, &StepBar::clicked_capture);
    // Each mouse button counts, and so does x = 114, which lies in the gap after the first box. x
    // = 115 is the first position outside the zone.
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(10, 17));
    QTest::mousePress(&bar, Qt::RightButton, {}, QPoint(114, 17));
    QTest::mousePress(&bar, Qt::MiddleButton, {}, QPoint(50, 17));
    EXPECT_EQ(spy.count(), 3);
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(115, 17));
    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(400, 17));
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(bar.height(), 34);
    EXPECT_EQ(bar.minimumWidth(), 460);
}

}  // namespace
}  // namespace tirven::ui
