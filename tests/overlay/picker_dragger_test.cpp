// Region picker and position dragger gestures, driven with QTest; the physical conversion as a table.
#include "overlay/position_dragger.h"
#include "overlay/recording_platform.h"
#include "overlay/region_picker.h"
#include "overlay/screen_geometry.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace tirven::overlay {
namespace {

// The screen's origin is added unscaled, while the window's offset from it plus the rectangle is
// multiplied by the ratio. In the last row y is 0 + (30 + 200) * 1.5 = 345. Fractions are cut: 401
// * 1.5 = 601.5 gives 601.
TEST(ScreenGeometry, PhysicalRect) {
    struct Case {
        const char* name;
        QPoint screen;
        QPoint window;
        QRect r;
        double d;
        QList<int> want;
    };
    const Case cases[] = {
        {"ratio 1 at the origin", {0, 0}, {0, 0}, {10, 20, 640, 96}, 1.0, {10, 20, 640, 96}},
        {"second screen at ratio 1.5", {800, 0}, {800, 0}, {100, 200, 401, 51}, 1.5, {950, 300, 601, 76}},
        // toward zero: -900 + 126.25 is -773, not -774
        {"screen left of the primary", {-900, 0}, {-900, 0}, {101, 0, 100, 40}, 1.25, {-773, 0, 125, 50}},
        // a window the window manager moved off the screen's origin
        {"window below the screen's origin", {0, 0}, {0, 30}, {100, 200, 400, 60}, 1.5, {150, 345, 600, 90}},
    };
    for (const Case& c : cases) EXPECT_EQ(physical_rect(c.screen, c.window, c.r, c.d), c.want) << c.name;
}

// The picker is already started when a test begins, and the spies are connected before that start,
// so they see whatever it emits.
class PickerTest : public ::testing::Test {
protected:
    PickerTest()
        : picker_(LayerDeps{platform_}),
          picked_(&picker_, &RegionPicker::picked),
          cancelled_(&picker_, &RegionPicker::cancelled) {
        picker_.start("Altyazının çıktığı şeridi seç");
    }
    // Coordinates are local to the picker. They equal screen coordinates while the picker sits at
    // the origin.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(&picker_, Qt::LeftButton, {}, from);
        QTest::mouseMove(&picker_, to);
        QTest::mouseRelease(&picker_, Qt::LeftButton, {}, to);
    }
    // Reads the first recorded signal: argument 0 is the logical rectangle, argument 1 the
    // physical x, y, width and height. It needs at least one emission.
    QRect picked_logical() const { return picked_.at(0).at(0).toRect(); }
    QList<int> picked_physical() const { return picked_.at(0).at(1).value<QList<int>>(); }

    testing::RecordingPlatform platform_;
    RegionPicker picker_;
    QSignalSpy picked_;
    QSignalSpy cancelled_;
};

TEST_F(PickerTest, CoversTheScreenAndStartsEmpty) {
    EXPECT_TRUE(picker_.isVisible());
    EXPECT_EQ(picker_.geometry(), QGuiApplication::primaryScreen()->geometry());
    EXPECT_TRUE(picker_.selection().isNull());
    EXPECT_EQ(picker_.hint(), "Altyazının çıktığı şeridi seç");
}

// Both corner pixels count: from 100 to 139 is 40 columns and from 100 to 113 is 14 rows. One less
// either way, 39 or 13, cancels instead of picking.
TEST_F(PickerTest, SmallestSelectionIs40By14) {
    struct Case {
        QPoint to;
        bool picked;
    };
    const Case cases[] = {{{139, 113}, true}, {{138, 113}, false}, {{139, 112}, false}, {{100, 100}, false}};
    for (const Case& c : cases) {
        // The spies keep their records across starts, so they are emptied for each row to count
        // that drag alone.
        picked_.clear();
        cancelled_.clear();
        picker_.start("");
        drag({100, 100}, c.to);
        EXPECT_FALSE(picker_.isVisible());
        EXPECT_EQ(picked_.size(), c.picked ? 1 : 0) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(cancelled_.size(), c.picked ? 0 : 1);
    }
    // The last row above ended in a cancel with picked_ empty, so the drag below becomes entry 0.
    picker_.start("");
    drag({100, 100}, {139, 113});
    EXPECT_EQ(picked_logical(), QRect(100, 100, 40, 14));
    EXPECT_EQ(picked_physical(), (QList<int>{100, 100, 40, 14}));
}

TEST_F(PickerTest, DragToTheUpperLeftIsNormalisedByQtsRule) {
    // The same drag the other way round would select 301 by 51. Going up and left leaves out both
    // corner pixels, which gives 299 by 49.
    drag({400, 300}, {100, 250});
    ASSERT_EQ(picked_.size(), 1);
    // QRect::normalized of corners (400, 300) and (100, 250): (101, 251) to (399, 299)
    EXPECT_EQ(picked_logical(), QRect(101, 251, 299, 49));
}

TEST_F(PickerTest, RightPressDuringADragCancels) {
    QTest::mousePress(&picker_, Qt::LeftButton, {}, {100, 100});
    QTest::mouseMove(&picker_, {300, 200});
    QTest::mousePress(&picker_, Qt::RightButton, {}, {300, 200});
    EXPECT_EQ(cancelled_.size(), 1);
    EXPECT_FALSE(picker_.isVisible());
    // The left button is still down when the cancel comes. Its release must not turn the dropped
    // selection into a pick.
    QTest::mouseRelease(&picker_, Qt::LeftButton, {}, {300, 200});
    EXPECT_EQ(picked_.size(), 0);
}

// A press of the middle button sets the anchor, but its release does not finish the selection,
// which then follows the pointer. From 10 to 200 is 191 columns and from 10 to 100 is 91 rows.
TEST_F(PickerTest, MiddlePressAnchorsOnlyALeftReleaseEnds) {
    QTest::mousePress(&picker_, Qt::MiddleButton, {}, {10, 10});
    QTest::mouseMove(&picker_, {200, 100});
    EXPECT_EQ(picker_.selection(), QRect(10, 10, 191, 91));
    QTest::mouseRelease(&picker_, Qt::MiddleButton, {}, {200, 100});
    EXPECT_TRUE(picker_.isVisible());
    QTest::mouseMove(&picker_, {250, 120});  // follows without a button
    EXPECT_EQ(picker_.selection(), QRect(10, 10, 241, 111));
    drag({300, 300}, {400, 350});  // a new left press anchors anew
    ASSERT_EQ(picked_.size(), 1);
    EXPECT_EQ(picked_logical(), QRect(300, 300, 101, 51));
}

TEST_F(PickerTest, KeysAndStrayReleases) {
    QTest::mouseRelease(&picker_, Qt::LeftButton, {}, {50, 50});  // nothing anchored: ignored
    QTest::keyClick(&picker_, Qt::Key_Return);                    // swallowed
    QTest::mouseMove(&picker_, {80, 80});                         // moves while waiting change nothing
    EXPECT_TRUE(picker_.isVisible());
    EXPECT_TRUE(picker_.selection().isNull());
    EXPECT_EQ(picked_.size() + cancelled_.size(), 0);
    QTest::keyClick(&picker_, Qt::Key_Escape);
    EXPECT_EQ(cancelled_.size(), 1);
    EXPECT_FALSE(picker_.isVisible());
}

// Starting again mid-drag drops the anchor, so the release that belongs to the old drag finds
// nothing to finish.
TEST_F(PickerTest, SecondStartForgetsTheSelection) {
    QTest::mousePress(&picker_, Qt::LeftButton, {}, {100, 100});
    QTest::mouseMove(&picker_, {300, 200});
    picker_.start("İkinci yazı alanını seç (ör. görev yazısı, sohbet kutusu)");
    EXPECT_TRUE(picker_.selection().isNull());
    QTest::mouseRelease(&picker_, Qt::LeftButton, {}, {300, 200});
    EXPECT_EQ(picked_.size(), 0);
}

TEST_F(PickerTest, DragPastTheScreenEdgeIsNotClamped) {
    drag({100, 100}, {-60, -30});
    ASSERT_EQ(picked_.size(), 1);
    // The corners (100, 100) and (-60, -30) become -59 to 99 across and -29 to 99 down, so 159 by
    // 129 with the negative origin kept.
    EXPECT_EQ(picked_logical(), QRect(-59, -29, 159, 129));
    EXPECT_EQ(picked_physical(), (QList<int>{-59, -29, 159, 129}));
}

// dragger_ is declared before the spies because they are constructed on its address. Unlike the
// picker, it is started by each test with its own box.
class DraggerTest : public ::testing::Test {
protected:
    DraggerTest() : placed_(&dragger_, &PositionDragger::placed), cancelled_(&dragger_, &PositionDragger::cancelled) {}
    QRect placed_box() const { return placed_.at(0).at(0).toRect(); }

    PositionDragger dragger_;
    QSignalSpy placed_;
    QSignalSpy cancelled_;
};

// Width and height are raised separately to 240 and 60 while the top left corner stays, and the
// reported box is the raised one.
TEST_F(DraggerTest, SmallStartBoxIsRaisedToTheMinimum) {
    dragger_.start({100, 100, 120, 30});
    EXPECT_EQ(dragger_.size(), QSize(240, 60));
    QTest::keyClick(&dragger_, Qt::Key_Return);
    ASSERT_EQ(placed_.size(), 1);
    EXPECT_EQ(placed_box(), QRect(100, 100, 240, 60));
    EXPECT_FALSE(dragger_.isVisible());
}

// The resize margin is the last 13 px at the right and at the bottom: it begins at 400 - 13 = 387
// across and 100 - 13 = 87 down.
TEST_F(DraggerTest, MarginsStartAResize) {
    dragger_.start({100, 100, 400, 100});
    EXPECT_FALSE(dragger_.on_edge({386, 50}));
    EXPECT_TRUE(dragger_.on_edge({387, 50}));
    EXPECT_FALSE(dragger_.on_edge({200, 86}));
    EXPECT_TRUE(dragger_.on_edge({200, 87}));
    // A press in the right margin and a drag straight down: taller, same width.
    QTest::mousePress(&dragger_, Qt::LeftButton, {}, {390, 50});
    // The pointer moved 0 px across and 40 px down, so the height grows from 100 to 140 and the
    // width stays, although the press was in the right margin.
    QTest::mouseMove(&dragger_, {390, 90});
    EXPECT_EQ(dragger_.geometry(), QRect(100, 100, 400, 140));
    QTest::mouseRelease(&dragger_, Qt::LeftButton, {}, {390, 90});
    EXPECT_FALSE(dragger_.dragging());
}

TEST_F(DraggerTest, ResizeStopsAtTheMinimumAndGrowsBackFromThePress) {
    dragger_.start({100, 100, 400, 100});
    QTest::mousePress(&dragger_, Qt::LeftButton, {}, {395, 95});  // global (495, 195)
    QTest::mouseMove(&dragger_, {-200, -100});                    // global (-100, 0)
    EXPECT_EQ(dragger_.size(), QSize(240, 60));
    QTest::mouseMove(&dragger_, {445, 125});  // global (545, 225): 50 and 30 past the press
    // Size comes from the size at the press plus the whole distance since then: 400 + 50 and 100 +
    // 30. Adding each move to the limited size would give 240 + 645 = 885 for the width.
    EXPECT_EQ(dragger_.size(), QSize(450, 130));
}

TEST_F(DraggerTest, MoveKeepsTheSizeAndMayLeaveTheScreen) {
    dragger_.start({100, 100, 400, 100});
    QTest::mousePress(&dragger_, Qt::LeftButton, {}, {50, 30});
    QTest::mouseMove(&dragger_, {-4950, -4970});  // 5000 up and left
    // The pointer went from (50, 30) to (-4950, -4970), which is 5000 px each way, so the corner
    // goes from 100 to -4900.
    EXPECT_EQ(dragger_.geometry(), QRect(-4900, -4900, 400, 100));
    // Local (50, 30) in the moved window is the same screen point as the last move, so the release
    // adds no movement.
    QTest::mouseRelease(&dragger_, Qt::LeftButton, {}, {50, 30});
    // The keypad's Enter is a different key code from Return and has to accept as well.
    QTest::keyClick(&dragger_, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(placed_.size(), 1);
    EXPECT_EQ(placed_box(), QRect(-4900, -4900, 400, 100));
}

// Other keys leave the window open. A double click accepts with the right button too, and its
// several press and release events must yield one placed signal.
TEST_F(DraggerTest, AcceptAndCancel) {
    dragger_.start({100, 100, 400, 100});
    QTest::keyClick(&dragger_, Qt::Key_A);
    QTest::keyClick(&dragger_, Qt::Key_Space);
    EXPECT_TRUE(dragger_.isVisible());
    QTest::mouseDClick(&dragger_, Qt::RightButton, {}, {200, 50});
    EXPECT_EQ(placed_.size(), 1);
    dragger_.start({100, 100, 400, 100});
    QTest::keyClick(&dragger_, Qt::Key_Escape);
    EXPECT_EQ(cancelled_.size(), 1);
    EXPECT_FALSE(dragger_.isVisible());
}

// Qt delivers moves with no button held just when mouse tracking is on, so the cursor change
// depends on that. 395 is past the margin's start at 387.
TEST_F(DraggerTest, CursorFollowsTheMarginsWithoutAButton) {
    dragger_.start({100, 100, 400, 100});
    QTest::mouseMove(&dragger_, {200, 50});
    EXPECT_EQ(dragger_.cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(&dragger_, {395, 50});
    EXPECT_EQ(dragger_.cursor().shape(), Qt::SizeFDiagCursor);
}

// Ending the showing has to drop the drag too, because the release may never reach the hidden
// window.
TEST_F(DraggerTest, ShowingThatEndedMidDragLeavesNoDrag) {
    dragger_.start({100, 100, 400, 100});
    QTest::mousePress(&dragger_, Qt::LeftButton, {}, {50, 30});
    QTest::keyClick(&dragger_, Qt::Key_Escape);  // ended with the button still held
    EXPECT_FALSE(dragger_.dragging());
    dragger_.start({600, 500, 400, 100});
    // An old press at global (150, 130) would turn this pointer at (800, 560) into a jump of 650
    // by 430 px.
    QTest::mouseMove(&dragger_, {200, 60});
    EXPECT_EQ(dragger_.geometry(), QRect(600, 500, 400, 100));  // no jump
}

}  // namespace
}  // namespace tirven::overlay
