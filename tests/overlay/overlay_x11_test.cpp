// The subtitle window on a real X server without a window manager: click-through, never focused,
// kept on top, styled once, and cut to its box when no compositor runs.
#include "overlay/overlay.h"
#include "overlay/region_picker.h"
#include "platform/x11_platform.h"
#include "support/subtitle_window.h"
#include "support/x11_client.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace tirven::overlay {
namespace {

using testing::spin_until;
using testing::sync_display;

const text::TranslatedSegments TWO_LINES{{.speaker = QString("Ayla"), .tr = "Kapıyı kapat, içerisi buz gibi."},
                                         {.speaker = std::nullopt, .tr = "Şimdi geliyorum, bekle."}};

class OverlayX11Test : public ::testing::Test {
protected:
    OverlayX11Test() : settings_(config::Json{{"overlay", config::defaults()["overlay"]}}) {
        // Animations off puts the window at full opacity straight away, which the pixel checks
        // need, and lets clear hide it before the next show.
        settings_.section("overlay").set("animations", false);
        overlay_ = std::make_unique<Overlay>(settings_.section("overlay"), LayerDeps{platform_});
        overlay_->set_capture(STRIP);
    }
    // Asking for winId makes Qt create the native window if there is none yet.
    xcb_window_t id() const { return static_cast<xcb_window_t>(overlay_->winId()); }
    // Returns once Qt reports the window visible and the server reports it viewable; Qt's flag
    // alone can come before the server has mapped it.
    void show() {
        overlay_->show_segments(TWO_LINES);
        sync_display();
        ASSERT_TRUE(spin_until([&] { return overlay_->isVisible() && x_.viewable(id()); }, 10000));
    }

    // Lies inside the 1100 by 400 window the tests put beneath it at (100, 450), with 150 px of it
    // above the strip and 190 below.
    static constexpr QRect STRIP{200, 600, 900, 60};
    config::Settings settings_;
    platform::X11Platform platform_;
    testing::X11Client x_;
    // Last member, so the overlay is destroyed while the platform and the test's own X connection
    // still exist.
    std::unique_ptr<Overlay> overlay_;
};

// An empty input shape makes the server pass pointer events on to the next window down. The
// stacking check comes first, because a click would reach the game anyway if the overlay were not
// above it.
TEST_F(OverlayX11Test, ClicksReachTheWindowBeneath) {
    const xcb_window_t game = x_.make_window({100, 450, 1100, 400}, QColor(40, 90, 40));
    show();
    EXPECT_TRUE(x_.above(id(), game));
    EXPECT_TRUE(x_.input_shape(id()).empty());
    const QPoint inside = overlay_->geometry().center();
    x_.click(inside.x(), inside.y());
    EXPECT_TRUE(spin_until([&] { return x_.presses(game) == 1; }, 10000));
}

TEST_F(OverlayX11Test, NeverTakesTheFocus) {
    const xcb_window_t game = x_.make_window({100, 450, 1100, 400}, QColor(40, 90, 40));
    // No window manager is running to hand out focus, so the test gives it to the game directly
    // and then checks that it stays there.
    xcb_set_input_focus(x_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, game, XCB_CURRENT_TIME);
    x_.sync();
    show();
    const QPoint inside = overlay_->geometry().center();
    x_.click(inside.x(), inside.y());
    // Lets the click arrive before the focus is read; otherwise the check could pass simply
    // because nothing had happened yet.
    spin_until([&] { return x_.presses(game) == 1; }, 10000);
    EXPECT_EQ(x_.focus(), game);
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
    EXPECT_FALSE(overlay_->isActiveWindow());
}

TEST_F(OverlayX11Test, RaiseTimerPutsItAboveAWindowMappedLater) {
    show();
    const xcb_window_t later = x_.make_window({150, 500, 1000, 300}, QColor(90, 40, 40));
    // A newly mapped window goes on top of the stack. Confirming that the overlay is covered makes
    // its return below the work of the raise timer.
    ASSERT_TRUE(x_.above(later, id()));
    EXPECT_TRUE(spin_until([&] { return x_.above(id(), later); }, 10000));
}

// Applying the style a second time must leave the same list of states, with no entry doubled or
// dropped.
TEST_F(OverlayX11Test, StylingTwiceChangesNothing) {
    show();
    const auto once = x_.net_wm_state(id());
    EXPECT_EQ(once, (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_SKIP_TASKBAR",
                                              "_NET_WM_STATE_STAYS_ON_TOP"}));
    // Styling happens on a show from hidden, so the window has to be cleared as well as its flag
    // before show applies the style again.
    overlay_->clear();
    overlay_->clear_styled();
    show();
    EXPECT_EQ(x_.net_wm_state(id()), once);
    EXPECT_TRUE(x_.override_redirect(id()));
}

// Checks the cut twice: through the bounding shape the server holds, and through the pixels on the
// screen.
TEST_F(OverlayX11Test, WithoutACompositorOnlyTheBoxIsDrawn) {
    ASSERT_FALSE(platform_.compositing_active());
    const QColor green(40, 160, 40);
    x_.make_window({100, 450, 1100, 400}, green);
    show();
    const QRect box = overlay_->box()->toAlignedRect();
    QRect drawn;
    // The server gives the shape as a list of rectangles; their union is what is compared with the
    // box.
    for (const QRect& r : x_.bounding_shape(id())) drawn |= r;
    EXPECT_TRUE(box.contains(drawn));
    EXPECT_GE(drawn.width(), box.width() - 2);
    EXPECT_GE(drawn.height(), box.height() - 2);
    // A window pixel outside the box shows the game, one inside it the dark box.
    const QPoint origin = overlay_->geometry().topLeft();
    // The pixel read next is 2 px from the window's left edge, so the box has to begin further in
    // for that pixel to lie outside it.
    ASSERT_GT(box.left(), 4);
    EXPECT_EQ(x_.pixel(origin.x() + 2, origin.y() + overlay_->height() / 2), green);
    const QPoint inside = origin + QPoint(box.left() + 3, box.center().y());
    // value() is the largest colour channel, so below 40 means dark in all three. It is polled
    // because painting may reach the server later than the map.
    EXPECT_TRUE(spin_until([&] { return x_.pixel(inside.x(), inside.y()).value() < 40; }, 10000));
}

// The picker is built inside each test, after the game window is mapped, so that it opens above
// it.
class PickerX11Test : public ::testing::Test {
protected:
    platform::X11Platform platform_;
    testing::X11Client x_;
};

TEST_F(PickerX11Test, HoldsTheKeyboardWhileShown) {
    const xcb_window_t game = x_.make_window({0, 0, 1920, 1080}, QColor(40, 90, 40));
    xcb_set_input_focus(x_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, game, XCB_CURRENT_TIME);
    RegionPicker picker(LayerDeps{platform_});
    QSignalSpy cancelled(&picker, &RegionPicker::cancelled);
    picker.start("Altyazının çıktığı şeridi seç");
    sync_display();
    // Another client cannot grab the keyboard while the picker holds it, so a refused grab proves
    // the hold. The second check proves that it was let go.
    EXPECT_FALSE(x_.can_grab_keyboard());
    x_.key(0xff1b);  // Escape, typed while the game has the focus
    EXPECT_TRUE(spin_until([&] { return cancelled.size() == 1; }, 10000));
    EXPECT_FALSE(picker.isVisible());
    sync_display();
    EXPECT_TRUE(x_.can_grab_keyboard());
}

// Alpha cannot blend with the screen here, so the picker has to paint the screen's picture itself,
// dimmed outside the selection.
TEST_F(PickerX11Test, WithoutACompositorTheScreenShowsUnderTheDim) {
    ASSERT_FALSE(platform_.compositing_active());
    const QColor green(40, 160, 40);
    x_.make_window({0, 0, 1920, 1080}, green);
    RegionPicker picker(LayerDeps{platform_});
    picker.start("");
    // The button is left down, so the selection from (100, 300) to (900, 700) is still open while
    // its picture is taken. Sample (50, 900) lies outside it and (500, 500) inside.
    QTest::mousePress(&picker, Qt::LeftButton, {}, {100, 300});
    QTest::mouseMove(&picker, {900, 700});
    const QImage img = picker.grab().toImage();
    const QColor dimmed = img.pixelColor(50, 900);
    EXPECT_EQ(dimmed.alpha(), 255);  // no transparent pixel to turn black
    EXPECT_GT(dimmed.green(), 30);
    EXPECT_LT(dimmed.green(), 120);
    EXPECT_EQ(img.pixelColor(500, 500), green);  // the selection undimmed
    QTest::keyClick(&picker, Qt::Key_Escape);
}

}  // namespace
}  // namespace tirven::overlay

#include "overlay/app_main.h"

// Hands the run to the helper and returns its result as the exit code.
int main(int argc, char** argv) {
    return tirven::testing::run_gui_tests_on_own_server(argc, argv);
}
