// The windows over the game under a window manager (openbox on a private X server), without and
// with a compositor (xcompmgr), and screenshots over a bright and a dark game picture.
#include <xcb/xtest.h>
#include "overlay/overlay.h"
#include "overlay/popup_layer.h"
#include "overlay/position_dragger.h"
#include "overlay/region_picker.h"
#include "platform/x11_platform.h"
#include "support/desktop_process.h"
#include "support/openbox_session.h"
#include "support/subtitle_window.h"
#include "support/x11_client.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QSignalSpy>

#include <cmath>

#include <opencv2/imgproc.hpp>

namespace tirven::overlay {
namespace {

using testing::spin_until;
using testing::sync_display;
using testing::xid;

const text::TranslatedSegments TWO_LINES{{.speaker = QString("Ayla"), .tr = "Kapıyı kapat, içerisi buz gibi oldu."},
                                         {.speaker = std::nullopt, .tr = "Şimdi geliyorum, biraz bekle."}};
constexpr QRect STRIP{140, 590, 1000, 70};

// An overlay with the default settings over the real X11 platform, and a second view of the same
// server through x_, so that tests check what the server has and not only what Qt believes. Tests
// change settings_ and show the overlay again to see the effect.
class OpenboxTest : public ::testing::Test {
protected:
    OpenboxTest() : settings_(config::Json{{"overlay", config::defaults()["overlay"]}}) {
        // Without animations the window has its final look as soon as it is drawn, which the pixel
        // checks need.
        settings_.section("overlay").set("animations", false);
        overlay_ = std::make_unique<Overlay>(settings_.section("overlay"), LayerDeps{platform_});
        overlay_->set_capture(STRIP);
    }
    // A window of another program that openbox manages, full screen and focused.
    xcb_window_t focused_full_screen_game(QColor colour) {
        const xcb_window_t game = x_.make_window({0, 0, 1280, 720}, colour, false);
        // The window manager maps the window in its own time, and focus can only go to a viewable
        // window. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(spin_until([&] { return x_.viewable(game); }, 20000));
        x_.request_fullscreen_and_focus(game);
        // Waits for focus and state together; they arrive separately, and a check of the stacking
        // in between would see a half-finished change.
        EXPECT_TRUE(spin_until(
            [&] {
                const auto s = x_.net_wm_state(game);
                return x_.focus() == game && std::count(s.begin(), s.end(), "_NET_WM_STATE_FULLSCREEN") == 1;
            },
            20000));
        return game;
    }
    // A failed ASSERT leaves only this function; the calling test goes on.
    void show_overlay() {
        overlay_->show_segments(TWO_LINES);
        sync_display();
        ASSERT_TRUE(spin_until([&] { return x_.viewable(xid(*overlay_)); }, 20000));
    }

    config::Settings settings_;
    platform::X11Platform platform_;
    testing::X11Client x_;
    // Declared last and so destroyed first: it was built on settings_ and platform_, which have to
    // outlive it.
    std::unique_ptr<Overlay> overlay_;
};

TEST_F(OpenboxTest, OverlayStaysAboveAFocusedFullScreenGame) {
    const QColor green(40, 160, 40);
    const xcb_window_t game = focused_full_screen_game(green);
    show_overlay();
    // box() is relative to the window, so the window's corner is added to get a screen position.
    const QPoint box_centre = overlay_->geometry().topLeft() + overlay_->box()->center().toPoint();
    EXPECT_TRUE(spin_until([&] { return x_.pixel(box_centre.x(), box_centre.y()) != green; }, 20000));
    EXPECT_TRUE(x_.above(xid(*overlay_), game));
    // The game keeps the focus and stays full screen; a later raise of the game is undone by the timer.
    x_.raise(game);
    EXPECT_TRUE(spin_until([&] { return x_.above(xid(*overlay_), game); }, 20000));
    EXPECT_EQ(x_.focus(), game);
}

TEST_F(OpenboxTest, ClicksReachTheFocusedGame) {
    const xcb_window_t game = focused_full_screen_game(QColor(40, 160, 40));
    show_overlay();
    // With an empty input shape the X server passes pointer events through to the window below,
    // whatever the overlay draws there.
    EXPECT_TRUE(x_.input_shape(xid(*overlay_)).empty());
    const QPoint inside = overlay_->geometry().center();
    x_.click(inside.x(), inside.y());
    EXPECT_TRUE(spin_until([&] { return x_.presses(game) == 1; }, 20000));
    EXPECT_EQ(x_.focus(), game);
}

TEST_F(OpenboxTest, PlacedAsEachPositionSays) {
    // The anchor: the centre column the window is centred on, and the window's last row.
    struct Case {
        const char* position;
        config::Json custom;
        int cx;
        int bottom;
    };
    // In numbers: the strip covers columns 140 to 1139 and rows 590 to 659, so cx is 639 and the
    // last rows are 662 for "over" and 581 for "above", which leaves 8 rows free. "bottom" gives
    // 719 - 57 - 1 = 661. The custom area's centre column is (200 + 799) / 2 = 499.
    const Case cases[] = {
        // Over the English line: its last row 3 px below the strip's (captures leave it out).
        {"over", nullptr, STRIP.center().x(), STRIP.bottom() + 3},
        {"above", nullptr, STRIP.center().x(), STRIP.top() - 9},
        {"bottom", nullptr, 639, 719 - int(720 * 0.08) - 1},
        {"custom", config::Json::array({200, 100, 600, 150}), 499, 249 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        settings_.section("overlay").set("position", c.position);
        settings_.section("overlay").set("custom_rect", c.custom);
        // Hidden first, so that the next show has to place the window by the changed settings.
        overlay_->clear();
        show_overlay();
        // Where the X server has the window, not only what Qt asked for.
        auto* at = xcb_translate_coordinates_reply(
            x_.connection(), xcb_translate_coordinates(x_.connection(), xid(*overlay_), x_.root(), 0, 0), nullptr);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(QPoint(at->dst_x, at->dst_y), overlay_->geometry().topLeft());
        std::free(at);
        EXPECT_EQ(overlay_->geometry().bottom(), c.bottom);
        // Not geometry().center(), which rounds down for an even width: a window 1016 wide at x =
        // 131 has its centre at 638 there, while 131 + 508 gives the 639 it was placed on.
        EXPECT_EQ(overlay_->x() + overlay_->width() / 2, c.cx);
    }
}

TEST_F(OpenboxTest, LayersAreNoClientsOfTheWindowManager) {
    show_overlay();
    PopupLayer popups(LayerDeps{platform_});
    popups.set_items({{1, {300, 300, 200, 40}, {{std::nullopt, "Exit", "Çıkış"}}}});
    sync_display();
    for (const xcb_window_t w : {xid(*overlay_), xid(popups)}) {
        // A window manager leaves override-redirect windows alone. They are therefore missing from
        // its client list, and the states below have to be set by the program itself.
        EXPECT_TRUE(x_.override_redirect(w));
        const auto clients = x_.client_list();
        EXPECT_EQ(std::count(clients.begin(), clients.end(), w), 0);  // on no taskbar or pager
        EXPECT_EQ(x_.net_wm_state(w), (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER",
                                                                "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_STAYS_ON_TOP"}));
    }
}

TEST_F(OpenboxTest, PickerTakesKeysAndMouseOverAFocusedGame) {
    focused_full_screen_game(QColor(40, 90, 40));
    RegionPicker picker(LayerDeps{platform_});
    QSignalSpy picked(&picker, &RegionPicker::picked);
    QSignalSpy cancelled(&picker, &RegionPicker::cancelled);
    picker.start("Altyazının çıktığı şeridi seç");
    // A failing grab means that another client, here the picker, holds the keyboard. Input sent
    // before that would go to the game.
    ASSERT_TRUE(spin_until([&] { return x_.viewable(xid(picker)) && !x_.can_grab_keyboard(); }, 20000));
    EXPECT_EQ(picker.geometry(), QRect(0, 0, 1280, 720));
    // A real drag with the X server's pointer.
    x_.drag({200, 500}, {500, 560});
    ASSERT_TRUE(spin_until([&] { return picked.size() == 1; }, 20000));
    // At a ratio of 1 logical and physical pixels are the same, so both arguments hold the same
    // numbers. First and last pixel count: 500 - 200 + 1 = 301.
    EXPECT_EQ(picked.at(0).at(0).toRect(), QRect(200, 500, 301, 61));
    EXPECT_EQ(picked.at(0).at(1).value<QList<int>>(), (QList<int>{200, 500, 301, 61}));

    // The same picker is started again after a finished selection and has to take the keyboard
    // anew for Escape to reach it.
    picker.start("");
    ASSERT_TRUE(spin_until([&] { return x_.viewable(xid(picker)) && !x_.can_grab_keyboard(); }, 20000));
    x_.key(0xff1b);  // Escape
    EXPECT_TRUE(spin_until([&] { return cancelled.size() == 1; }, 20000));
}

TEST_F(OpenboxTest, DraggerTakesTheKeyboard) {
    focused_full_screen_game(QColor(40, 90, 40));
    PositionDragger dragger;
    QSignalSpy placed(&dragger, &PositionDragger::placed);
    dragger.start({400, 500, 500, 110});
    // Waits for the focus and not for a grab, as with the picker: the dragger is an ordinary
    // managed window and gets its keys through the window manager.
    ASSERT_TRUE(spin_until([&] { return x_.focus() == xid(dragger); }, 20000));
    x_.key(0xff0d);  // Return
    ASSERT_TRUE(spin_until([&] { return placed.size() == 1; }, 20000));
    // Return without any movement reports the starting rectangle unchanged.
    EXPECT_EQ(placed.at(0).at(0).toRect(), QRect(400, 500, 500, 110));
}

// A game-like picture with an English subtitle in the strip: a sunny day or a night town.
engine::BgrFrame game_picture(bool bright, QSize size) {
    // Three bytes per pixel in the order red, green, blue, the layout that the cv::Mat at the end
    // is laid over.
    QImage img(size, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height() * 0.65);
    sky.setColorAt(0, bright ? QColor(110, 180, 245) : QColor(8, 10, 30));
    sky.setColorAt(1, bright ? QColor(225, 238, 250) : QColor(30, 28, 60));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    if (bright) {
        p.setBrush(QColor(255, 250, 215));
        p.drawEllipse(QPoint(1020, 110), 60, 60);
    } else {
        p.setBrush(QColor(235, 235, 210));
        p.drawEllipse(QPoint(1020, 110), 32, 32);
        // The remainders scatter the 60 dots without a random generator, so the picture is the
        // same in every run.
        for (int i = 0; i < 60; ++i) p.drawEllipse(QPoint((i * 397) % size.width(), (i * 151) % 330), 1, 1);
    }
    QPainterPath hills;
    hills.moveTo(0, size.height() * 0.62);
    // The last ridge point lies on the right edge only if the width is a multiple of 40, as 1280
    // is.
    for (int x = 0; x <= size.width(); x += 40) hills.lineTo(x, size.height() * 0.62 - 60 * std::sin(x / 170.0));
    hills.lineTo(size.width(), size.height());
    hills.lineTo(0, size.height());
    p.setBrush(bright ? QColor(120, 170, 80) : QColor(18, 24, 30));
    p.drawPath(hills);
    // Nine houses 135 px apart: the last starts at 60 + 8 * 135 = 1140 and ends within the 1280
    // px.
    for (int i = 0; i < 9; ++i) {
        const QRect house(60 + i * 135, 330 + (i % 3) * 25, 90, 150);
        p.setBrush(bright ? QColor(230, 215, 190) : QColor(35, 35, 48));
        p.drawRect(house);
        p.setBrush(bright ? QColor(90, 120, 160) : QColor(250, 210, 110));
        for (int w = 0; w < 4; ++w) p.drawRect(house.x() + 12 + (w % 2) * 40, house.y() + 20 + (w / 2) * 50, 24, 28);
    }
    QFont font("DejaVu Sans");
    font.setPixelSize(34);
    QPainterPath text;
    const QString english = "Close the door, it's freezing in here.";
    // y is the baseline of the text, row 639 of a strip that ends at row 659.
    text.addText(STRIP.center().x() - QFontMetrics(font).horizontalAdvance(english) / 2, STRIP.bottom() - 20, font, english);
    // Outline first, then fill: the 4 px stroke is centred on the edge of the glyphs, and the
    // white covers the half that falls inside.
    p.strokePath(text, QPen(Qt::black, 4));
    p.fillPath(text, Qt::white);
    // Painting has to be finished before the pixels are read through bits().
    p.end();
    // Borrows the image's memory. The row length is passed because QImage pads rows to a multiple
    // of 4 bytes. cvtColor then writes to a buffer of its own, which remains valid when img is
    // gone.
    cv::Mat rgb(img.height(), img.width(), CV_8UC3, img.bits(), size_t(img.bytesPerLine()));
    engine::BgrFrame bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// xcompmgr for one test.
class CompositedTest : public OpenboxTest {
protected:
    // The base class has already built the overlay when the compositor starts, so the platform has
    // to notice it at run time. A test body begins only after this wait.
    CompositedTest() : compositor_({"xcompmgr"}, testing::DesktopProcess::Output::Discarded) {
        EXPECT_TRUE(spin_until([&] { return platform_.compositing_active(); }, 20000));
    }
    testing::DesktopProcess compositor_;
};

TEST_F(CompositedTest, PixelsOutsideTheBoxShowTheGame) {
    const QColor green(40, 160, 40);
    x_.make_window({0, 0, 1280, 720}, green);
    show_overlay();
    EXPECT_TRUE(overlay_->mask().isEmpty());
    const QPoint origin = overlay_->geometry().topLeft();
    const QRect box = overlay_->box()->toAlignedRect();
    // The check outside the box samples 2 px from the window's left edge, which has to lie clear
    // of the box.
    ASSERT_GT(box.left(), 4);
    // 4 px into the box is still within the 14 px of padding, so no letter is hit, and the middle
    // row is far from the rounded corners.
    const QPoint inside = origin + QPoint(box.left() + 4, box.center().y());
    // The box blends its 95 % dark colour over the game; outside it the game shows unchanged.
    EXPECT_TRUE(spin_until([&] { return x_.pixel(inside.x(), inside.y()).green() < 30; }, 20000));
    // At 95 % the alpha is 242: green is 10 * 242 / 255 + 160 * 13 / 255, about 17.6. An opaque
    // box would give exactly 10, so a value above 10 proves that the game shines through.
    EXPECT_GT(x_.pixel(inside.x(), inside.y()).green(), 10);
    EXPECT_EQ(x_.pixel(origin.x() + 2, origin.y() + overlay_->height() / 2), green);
}

// Screenshots to look at: the overlay over a bright and a dark game, with and without a compositor.
void screenshot(const char* name, testing::X11Client& x, const Overlay& overlay, const engine::BgrFrame& game) {
    // Once the box covers a white pixel of the English line (a compositor draws a frame later).
    const QRect box = overlay.box()->toAlignedRect().translated(overlay.geometry().topLeft());
    // Used when the box covers no white pixel. Otherwise the loops leave the last white one found,
    // as they do not stop at the first. The game picture starts at the screen's corner, so picture
    // and screen coordinates agree.
    QPoint probe = box.topLeft() + QPoint(6, 6);
    for (int y = box.top() + 4; y < box.bottom() - 4; ++y)
        for (int x0 = box.left() + 12; x0 < box.right() - 12; ++x0)
            if (const auto px = game.at<cv::Vec3b>(y, x0); px[0] > 240 && px[1] > 240 && px[2] > 240) probe = {x0, y};
    EXPECT_TRUE(spin_until([&] { return x.pixel(probe.x(), probe.y()).value() < 60; }, 20000));
    const QString path = QDir::current().filePath(QString::fromLatin1(name));
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path));
    std::printf("screenshot: %s\n", qPrintable(path));
}

TEST_F(CompositedTest, ScreenshotsOverBrightAndDarkGames) {
    for (bool bright : {true, false}) {
        const engine::BgrFrame picture = game_picture(bright, {1280, 720});
        tirven::testing::PixelWindow game(x_.connection(), 0, 0, picture);
        show_overlay();
        screenshot(bright ? "overlay_bright_composited.png" : "overlay_dark_composited.png", x_, *overlay_, picture);
        // Hidden before the game window goes at the end of the round, so that the next round shows
        // the overlay afresh over the other picture.
        overlay_->clear();
    }
}

// Saves at once, without waiting for the drawing; callers first wait for a pixel that shows it is
// done.
void save_screen(const char* name) {
    const QString path = QDir::current().filePath(QString::fromLatin1(name));
    ASSERT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path));
    std::printf("screenshot: %s\n", qPrintable(path));
}

TEST_F(CompositedTest, ScreenshotsOfThePickerTheDraggerAndPopups) {
    {
        const engine::BgrFrame picture = game_picture(true, {1280, 720});
        tirven::testing::PixelWindow game(x_.connection(), 0, 0, picture);
        // Compares the screen with the picture that was put there. value() is the largest of the
        // three channels, and a drop of more than 40 counts as dimmed.
        const auto darker = [&](QPoint p) {
            const auto px = picture.at<cv::Vec3b>(p.y(), p.x());
            return x_.pixel(p.x(), p.y()).value() + 40 < std::max({px[0], px[1], px[2]});
        };
        RegionPicker picker(LayerDeps{platform_});
        picker.start("Altyazının çıktığı şeridi seç");
        ASSERT_TRUE(spin_until([&] { return !x_.can_grab_keyboard(); }, 20000));
        // Move, press, move, and no release yet, so the selection is still open while the
        // screenshot is taken.
        xcb_test_fake_input(x_.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_.root(), 140, 585, 0);
        xcb_test_fake_input(x_.connection(), XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(x_.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_.root(), 1140, 665, 0);
        x_.sync();
        // Dimmed outside the selection, clear inside it.
        EXPECT_TRUE(spin_until(
            [&] {
                // From 140 to 1140 with both ends counted is 1001. The point 200, 640 lies inside
                // the selection and has to keep its brightness.
                return picker.selection().width() == 1001 && darker({60, 60}) && !darker({200, 640});
            },
            20000));
        save_screen("picker_composited.png");
        xcb_test_fake_input(x_.connection(), XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        x_.sync();
        // The picker has to be gone before the popups are checked, or its dimming would pass for
        // theirs.
        ASSERT_TRUE(spin_until([&] { return !picker.isVisible(); }, 20000));

        PopupLayer popups(LayerDeps{platform_});
        popups.set_items({{1, {120, 360, 160, 40}, {{std::nullopt, "Bakery", "Fırın"}}},
                          {2, {880, 200, 300, 60}, {{QString("Ayla"), "Meet me at the old tower", "Beni eski kulede bekle"}}}});
        EXPECT_TRUE(spin_until([&] { return darker(popups.items()[0].box.center().toPoint() + QPoint(0, 14)); }, 20000));
        save_screen("popups_composited.png");
    }
    // The dragger is a window that the window manager manages: over a managed game window.
    x_.make_window({0, 0, 1280, 720}, QColor(110, 180, 245), false);
    PositionDragger dragger;
    dragger.start({340, 560, 600, 110});
    // The point is 15 px below the dragger's top edge. The window behind it has a value of 245
    // there, so less than 120 means that the dragger is drawn.
    EXPECT_TRUE(spin_until([&] { return x_.pixel(640, 575).value() < 120; }, 20000));
    save_screen("dragger_composited.png");
}

TEST_F(OpenboxTest, ScreenshotsWithoutACompositor) {
    // Fatal, as with a compositor still running the files would not show what their names say.
    // Without one the X server does no blending.
    ASSERT_FALSE(platform_.compositing_active());
    for (bool bright : {true, false}) {
        const engine::BgrFrame picture = game_picture(bright, {1280, 720});
        tirven::testing::PixelWindow game(x_.connection(), 0, 0, picture);
        show_overlay();
        screenshot(bright ? "overlay_bright_plain.png" : "overlay_dark_plain.png", x_, *overlay_, picture);
        overlay_->clear();
    }
}

}  // namespace
}  // namespace tirven::overlay

#include "overlay/app_main.h"

#include <optional>

int main(int argc, char** argv) {
    // Declared outside the callback so that the desktop lasts until the tests are over and
    // QApplication is gone. It is started only when tests run, not when they are listed.
    std::optional<tirven::testing::DesktopSession> session;
    return tirven::testing::run_gui_tests(argc, argv, [&] { session.emplace(true, 1280, 720); });
}
