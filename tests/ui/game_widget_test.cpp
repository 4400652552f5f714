// The in-game panel on a private X server: placement, texts, clicks without focus, dragging.
#include "ui/game_widget.h"

#include "overlay/recording_platform.h"
#include "private_display.h"
#include "support/subtitle_window.h"
#include "support/x11_client.h"
#include "ui/theme.h"
#include "ui_test_main.h"

#include <gtest/gtest.h>

#include <xcb/xtest.h>

#include <QApplication>
#include <QScreen>

namespace tirven::ui {
namespace {

using testing::spin_until;
using testing::sync_display;

// The expected points leave 24 px from the top and right edges of the available area.
// QRect::right() is left + width - 1, so the first row gives 1919 - 270 - 24 = 1625. The third
// starts at 1920, giving 3199 - 270 - 24 = 2905.
TEST(GamePanel, FirstPositionNearTheTopRight) {
    struct Case {
        QRect available;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {{0, 0, 1920, 1040}, {1625, 24}},     // taskbar of 40 px at the bottom
        {{0, 30, 1920, 1050}, {1625, 54}},    // a panel at the top
        {{1920, 0, 1280, 1024}, {2905, 24}},  // a primary screen right of another
    };
    for (const auto& c : cases) EXPECT_EQ(GameWidget::first_position(c.available, 270), c.expected) << c.available.x();
}

// 12.5 and 13.5 tell the rule apart: rounding halves up would give 13 and 14, halves to even gives
// 12 and 14.
TEST(GamePanel, LastTimeRoundsHalvesToEven) {
    const std::vector<std::pair<double, const char*>> cases = {
        {12.5, "Son çeviri: 12 ms"}, {13.5, "Son çeviri: 14 ms"},      {287.6, "Son çeviri: 288 ms"},
        {0.0, "Son çeviri: 0 ms"},   {1234.49, "Son çeviri: 1234 ms"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(GameWidget::ms_text(ms).toStdString(), text) << ms;
}

// The panel is the last member because its callbacks read the state and the counters and it works
// with the platform. It is built after them and destroyed before them. Tests steer it by setting
// `state_`, which it reads through the callback.
class GamePanelX11 : public ::testing::Test {
protected:
    GamePanelX11() : panel_({[this] { return state_; }, [this] { ++toggles_; }, [this] { ++picks_; }, platform_}) {}

    // winId() creates the native window if there is none yet.
    xcb_window_t id() { return static_cast<xcb_window_t>(panel_.winId()); }
    void show() {
        // This is a toggle, so the helper must be called only while the panel is hidden.
        panel_.toggle_visible();
        sync_display();
        // Qt's own flag may be set before the server has mapped the window, so a second X
        // connection confirms it. A failed ASSERT here leaves only this helper, and the test
        // itself goes on.
        ASSERT_TRUE(spin_until([&] { return panel_.isVisible() && x_.viewable(id()); }, 10000));
    }
    // The centre of a child widget, in root coordinates.
    QPoint centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }
    // A press, a move and a release of `button` through XTest.
    void drag(QPoint from, QPoint to, int button) {
        // XTest input passes through the X server like that of a real mouse, so the server decides
        // which window gets it. The stop halfway gives the panel more than one motion event to
        // follow.
        auto* c = x_.connection();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_.root(), int16_t(from.x()), int16_t(from.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        const QPoint mid = (from + to) / 2;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_.root(), int16_t(mid.x()), int16_t(mid.y()), 0);
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_.root(), int16_t(to.x()), int16_t(to.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, uint8_t(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x_.sync();
    }

    RunState state_ = RunState::Ready;
    int toggles_ = 0;
    int picks_ = 0;
    testing::RecordingPlatform platform_;
    testing::X11Client x_;
    GameWidget panel_;
};

TEST_F(GamePanelX11, StartsHiddenWithItsFirstTexts) {
    EXPECT_FALSE(panel_.isVisible());
    EXPECT_EQ(panel_.state()->text(), "Hazır");
    EXPECT_EQ(panel_.ms()->text(), "Henüz çeviri yok");
    EXPECT_EQ(panel_.go()->text(), "Başlat");
    EXPECT_EQ(panel_.go()->objectName(), "primary");
    EXPECT_EQ(panel_.dot()->styleSheet(), "color:" + C()["accent2"]);
    EXPECT_EQ(panel_.width(), 270);
    // Nothing is asked of the platform before the first show.
    EXPECT_TRUE(platform_.calls.empty());
}

TEST_F(GamePanelX11, RefreshFollowsTheStateAlsoWhileHidden) {
    const struct {
        RunState state;
        const char *text, *colour, *button;
        bool area;
    } rows[] = {
        {RunState::Loading, "Model yükleniyor…", "warn", "Başlat", true},
        {RunState::Running, "Çeviri çalışıyor", "ok", "Durdur", false},
        {RunState::Failed, "Hata", "err", "Başlat", true},
        {RunState::Ready, "Hazır", "accent2", "Başlat", true},
    };
    for (const auto& r : rows) {
        // Changing `state_` alone does not reach the panel, which reads it again on refresh().
        // Choosing an area is blocked only during a run.
        state_ = r.state;
        panel_.refresh();
        EXPECT_EQ(panel_.dot()->styleSheet(), "color:" + C()[r.colour]) << r.text;
        EXPECT_EQ(panel_.state()->text(), QString::fromUtf8(r.text));
        EXPECT_EQ(panel_.go()->text(), QString::fromUtf8(r.button)) << r.text;
        EXPECT_EQ(panel_.area_button()->isEnabled(), r.area) << r.text;
        EXPECT_EQ(look(r.state).text, QString::fromUtf8(r.text));  // the side bar's badge says the same
    }
    // Leaves the panel with the texts of a run while the state is already Ready, so the checks
    // below pass only if showing it refreshes it first.
    state_ = RunState::Running;
    panel_.refresh();
    state_ = RunState::Ready;
    panel_.set_ms(287.6);
    show();  // refreshes before it shows
    EXPECT_EQ(panel_.state()->text(), "Hazır");
    EXPECT_TRUE(panel_.area_button()->isEnabled());
    EXPECT_EQ(panel_.ms()->text(), "Son çeviri: 288 ms");
}

TEST_F(GamePanelX11, PlacedOnceThenKeptWhereDragged) {
    show();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel_.pos(), GameWidget::first_position(area, 270));
    // The window style is set before the raise, and the list must match exactly, so an extra call
    // fails too.
    EXPECT_EQ(platform_.calls, (std::vector<std::string>{"style hidden topmost", "exclude", "raise"}));

    const QPoint grip = panel_.mapToGlobal(QPoint(150, 4));  // the top edge, above the labels
    drag(grip, grip - QPoint(700, -300), 3);                 // the right button drags too
    // The panel must move by the same offset as the pointer: subtracting (700, -300) is a move of
    // 700 left and 300 down.
    const QPoint dragged = GameWidget::first_position(area, 270) + QPoint(-700, 300);
    ASSERT_TRUE(spin_until([&] { return panel_.pos() == dragged; }, 10000)) << panel_.pos().x() << "," << panel_.pos().y();

    panel_.toggle_visible();
    EXPECT_FALSE(panel_.isVisible());
    show();
    EXPECT_EQ(panel_.pos(), dragged);
    // The second show only raises the panel. Styling and placing belong to the first, otherwise
    // the dragged position would be lost.
    EXPECT_EQ(platform_.count("style hidden topmost"), 1);
    EXPECT_EQ(platform_.count("raise"), 2);

    // Partly off the screen is allowed.
    const QPoint edge = panel_.mapToGlobal(QPoint(150, 4));
    // The grip is 150 px from the left edge of a panel 270 px wide. With the pointer 20 px short
    // of the screen's right edge, the panel ends 99 px beyond it.
    drag(edge, QPoint(area.right() - 20, edge.y()), 1);
    ASSERT_TRUE(spin_until([&] { return panel_.geometry().right() > area.right(); }, 10000));
}

TEST_F(GamePanelX11, ButtonsWorkWithoutTakingTheFocus) {
    const xcb_window_t game = x_.make_window({0, 0, 1280, 800}, QColor(30, 60, 30), false);
    // The focus is given to the other window by hand, so that any change after the clicks can only
    // come from the panel.
    xcb_set_input_focus(x_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, game, XCB_CURRENT_TIME);
    x_.sync();
    ASSERT_EQ(x_.focus(), game);
    show();
    EXPECT_TRUE(x_.above(id(), game));

    x_.click(centre(panel_.go()).x(), centre(panel_.go()).y());
    ASSERT_TRUE(spin_until([&] { return toggles_ == 1; }, 10000));
    x_.click(centre(panel_.area_button()).x(), centre(panel_.area_button()).y());
    ASSERT_TRUE(spin_until([&] { return picks_ == 1; }, 10000));
    EXPECT_EQ(x_.focus(), game);
    // Qt must agree with the server that none of its windows took the focus.
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);

    const QPoint at = panel_.pos();
    x_.click(centre(panel_.close_button()).x(), centre(panel_.close_button()).y());
    ASSERT_TRUE(spin_until([&] { return !panel_.isVisible(); }, 10000));
    EXPECT_EQ(x_.focus(), game);
    state_ = RunState::Running;
    show();
    EXPECT_EQ(panel_.pos(), at);
    EXPECT_EQ(panel_.state()->text(), "Çeviri çalışıyor");
    // During a run "Alan seç" is off: a click on it picks nothing.
    x_.click(centre(panel_.area_button()).x(), centre(panel_.area_button()).y());
    // Clicks are handled in order, so once this one has counted, the one on the disabled button
    // has been dealt with as well. Only then does an unchanged `picks_` prove something.
    x_.click(centre(panel_.go()).x(), centre(panel_.go()).y());
    ASSERT_TRUE(spin_until([&] { return toggles_ == 2; }, 10000));
    EXPECT_EQ(picks_, 1);
}

}  // namespace
}  // namespace tirven::ui

// The private display has to run before the application object connects to one, hence a main of
// its own with the start in the hook. `x` lives in main, so the display outlasts the whole run.
int main(int argc, char** argv) {
    tirven::testing::PrivateDisplay x;
    return tirven::testing::run_ui_tests(argc, argv, {.before_app = [&] { x.start(); }, .assets = {}, .before_tests = {}});
}
