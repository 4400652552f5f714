// The toggle switch: its resting states, its animation and its colours.
#include "ui/toggle.h"

#include "support/subtitle_window.h"
#include "ui/theme.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QSignalSpy>
#include <QTest>

namespace tirven::ui {
namespace {

using testing::pixel;
using testing::render;
using testing::spin_until;

// False means that the animation was still running when the wait gave up, so callers assert the
// result before they look at the resting knob.
bool settled(const Toggle& t) {
    return spin_until([&] { return t.animation().state() == QAbstractAnimation::Stopped; }, 10000);
}

// A pixel of the track clear of the knob: right of it when off, left of it when on.
QString track_pixel(Toggle& t) {
    // The widget is 42 by 24, so y 12 is the middle row. The knob covers x 12 when off and x 30
    // when on, hence the samples at 32 and 10. The result is meant for a knob at rest.
    const QImage image = render(t);
    return pixel(image, t.get_knob() < 0.5 ? 32 : 10, 12);
}

// Each channel is off + (on - off) * knob with the fraction cut off. For 200 to 45 at 0.5 that is
// 122.5, so 122, and 10 to 255 gives 132.5, so 132; rounding would give 123 and 133. At 0.999,
// 254.745 stays 254, so full colour comes only at the end.
TEST(Toggle, TrackColourIsTruncatedPerChannel) {
    struct Case {
        QColor off, on;
        double knob;
        QColor expected;
    };
    const std::vector<Case> cases = {
        {QColor(200, 10, 0), QColor(45, 255, 0), 0.5, QColor(122, 132, 0)},
        {QColor(220, 230, 247), QColor(31, 94, 255), 0.0, QColor(220, 230, 247)},
        {QColor(220, 230, 247), QColor(31, 94, 255), 1.0, QColor(31, 94, 255)},
        {QColor(0, 0, 0), QColor(255, 255, 255), 0.999, QColor(254, 254, 254)},
    };
    for (const auto& c : cases) {
        const QColor got = track_colour(c.off, c.on, c.knob);
        EXPECT_EQ(got, c.expected) << c.knob;
        EXPECT_EQ(got.alpha(), 255);
    }
}

// The knob must be in its final place right after construction, with no events processed in
// between. The pixel texts are upper-case hex like the theme's values, so the two compare
// directly.
TEST(Toggle, StartsAtItsStateWithoutAnimating) {
    Toggle on(true);
    EXPECT_TRUE(on.isChecked());
    EXPECT_DOUBLE_EQ(on.get_knob(), 1.0);
    EXPECT_EQ(on.animation().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(track_pixel(on), C()["accent"]);
    EXPECT_EQ(pixel(render(on), 30, 12), "#FFFFFF");  // the knob

    Toggle off;
    EXPECT_DOUBLE_EQ(off.get_knob(), 0.0);
    EXPECT_EQ(off.animation().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(track_pixel(off), C()["line"]);
}

// QAbstractButton returns early when the state is unchanged, so neither the signal nor the
// animation may start.
TEST(Toggle, SameStateMovesNothing) {
    Toggle t(true);
    QSignalSpy spy(&t, &QAbstractButton::toggled);
    t.setChecked(true);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(t.animation().state(), QAbstractAnimation::Stopped);
}

// Pages set switches with signals blocked; the knob must follow all the same.
TEST(Toggle, BlockedSignalsStillMoveTheKnob) {
    Toggle t(true);
    QSignalSpy spy(&t, &QAbstractButton::toggled);
    t.blockSignals(true);
    t.setChecked(false);
    t.blockSignals(false);
    EXPECT_EQ(spy.count(), 0);
    // The spy saw no signal, yet the animation is already running: the movement can't depend on
    // toggled being delivered.
    EXPECT_EQ(t.animation().state(), QAbstractAnimation::Running);
    ASSERT_TRUE(settled(t));
    EXPECT_DOUBLE_EQ(t.get_knob(), 0.0);
    EXPECT_EQ(track_pixel(t), C()["line"]);
}

TEST(Toggle, ClickTogglesAndAnimatesToTheEnd) {
    QWidget w;
    // Adding the switch to the layout makes w its parent, so w deletes it.
    auto* t = new Toggle;
    (new QHBoxLayout(&w))->addWidget(t);
    // The window is larger than the switch on purpose: the size checks at the end show that the
    // layout doesn't stretch it beyond 42 by 24.
    w.resize(200, 80);
    w.show();
    QSignalSpy spy(t, &QAbstractButton::toggled);
    // The point lies near the corner, away from the middle, and must still count as a click on the
    // switch.
    QTest::mouseClick(t, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.front().front().toBool());
    ASSERT_TRUE(settled(*t));
    EXPECT_DOUBLE_EQ(t->get_knob(), 1.0);
    EXPECT_EQ(t->size(), QSize(42, 24));
    EXPECT_EQ(t->sizeHint(), QSize(42, 24));
}

TEST(Toggle, SpaceKeyTogglesAndAnimates) {
    Toggle t(true);
    t.show();
    // A button acts on Space when the key is released; keyClick sends both press and release.
    QTest::keyClick(&t, Qt::Key_Space);
    EXPECT_FALSE(t.isChecked());
    EXPECT_EQ(t.animation().state(), QAbstractAnimation::Running);
    ASSERT_TRUE(settled(t));
    EXPECT_DOUBLE_EQ(t.get_knob(), 0.0);
}

// Only the on state has a colour of its own when disabled. A disabled switch that is off keeps the
// same track colour as an enabled one.
TEST(Toggle, DisabledTrackColours) {
    Toggle on(true);
    on.setEnabled(false);
    EXPECT_EQ(track_pixel(on), C()["dim"]);
    Toggle off(false);
    off.setEnabled(false);
    EXPECT_EQ(track_pixel(off), C()["line"]);
    EXPECT_EQ(pixel(render(off), 12, 12), "#FFFFFF");  // the knob stays white
}

// A toggle back while moving keeps the animation's start and elapsed time: the knob goes back at once.
TEST(Toggle, ToggleWhileMovingRetargets) {
    Toggle t;
    t.setChecked(true);
    ASSERT_EQ(t.animation().state(), QAbstractAnimation::Running);
    t.setChecked(false);
    EXPECT_EQ(t.animation().state(), QAbstractAnimation::Running);
    // The second toggle replaces only the end value. The animation began at 0 and now also ends at
    // 0.
    EXPECT_DOUBLE_EQ(t.animation().endValue().toDouble(), 0.0);
    // Waits until the clock of the animation has moved, so the knob value checked next comes from
    // a running step and not from the state before it.
    spin_until([&] { return t.animation().currentTime() > 0; }, 10000);
    EXPECT_DOUBLE_EQ(t.get_knob(), 0.0);  // from 0 to 0
    ASSERT_TRUE(settled(t));
    EXPECT_DOUBLE_EQ(t.get_knob(), 0.0);
}

}  // namespace
}  // namespace tirven::ui
