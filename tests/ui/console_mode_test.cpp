// Console mode with a fake window finder and run control, the real LAN viewer on 127.0.0.1 and the
// real remote-screen page; and once with the real finder on a private Xvfb under openbox.
#include "ui/console_mode.h"
#include "remote/loopback_client.h"
#include "remote/loopback_server.h"
#include "support/log_capture.h"
#include "support/openbox_session.h"
#include "support/subtitle_window.h"
#include "support/wait.h"
#include "ui/remote_page.h"
#include "ui/toggle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace tirven::ui {
namespace {

using testing::loopback;
using testing::spin_until;

const QRect FULL_HD(0, 0, 1920, 1080);

config::Json list(std::initializer_list<int> v) {
    return config::Json(std::vector<int>(v));
}

// Wires a ConsoleMode to recording fakes, so a test sets the public fields, calls the mode and
// reads back what was called. The callbacks capture this and look the fields up at each call, so
// changing window, ready or running between calls takes effect at once. The page refers to server
// and s, which therefore have to be declared before it.
struct Console {
    // `real_finder`: the desktop's windows instead of `window`.
    explicit Console(int port = testing::free_loopback_port(), bool real_finder = false)
        : server(port, loopback()),
          s(config::Json{{"remote", {{"enabled", false}, {"port", port}}}, {"rect", nullptr}}),
          page({server, s, [this] { ++page_saves; }, [](const QUrl&) {}}) {
        timer.setInterval(1500);
        ConsoleModeDeps d;
        // Left unset for the real finder, so that the default in ConsoleModeDeps applies.
        if (!real_finder) d.find_window = [this] { return window; };
        d.screens = [this] { return screens; };
        d.primary = [this] { return screens.front(); };
        d.models_ready = [this] { return ready; };
        d.run = {[this] { return running; },
                 [this] {
                     calls.push_back("start");
                     running = true;
                 },
                 [this] {
                     calls.push_back("stop");
                     // Stopping a run also ends the follow timer, so a restart made while
                     // following has to arm the timer again; FollowTicks checks that.
                     timer.stop();
                     running = false;
                 }};
        d.server = &server;
        d.page = &page;
        // The tests read through the fixture's s what the mode writes through d.s, so both have to
        // reach the same document.
        d.s = s;
        // Keeps the document as it was at the moment of saving, so a later change of the strip
        // doesn't alter the recorded entry.
        d.save_settings = [this] { saved.push_back(s.doc()); };
        d.update_area_lbl = [this] { ++area_updates; };
        d.open_url = [this](const QUrl& u) { opened.push_back(u); };
        // Answers at once with help_downloads; a real modal box would hold the test until somebody
        // clicked it.
        d.ask_help = [this](QWidget*) {
            ++helps;
            return help_downloads;
        };
        d.warn = [this](QWidget*, const QString& t) { warnings.push_back(t); };
        d.show_dialog = [this](QWidget*, const QString& url) { dialogs.push_back(url); };
        mode = std::make_unique<ConsoleMode>(std::move(d), &window_widget, &timer);
    }
    config::Json rect() const { return s.top().get("rect"); }
    config::Json rect_logical() const { return s.top().get("rect_logical"); }

    remote::RemoteServer server;
    config::Settings s;
    int page_saves = 0;
    RemotePage page;
    QWidget window_widget;
    QTimer timer;
    std::unique_ptr<ConsoleMode> mode;

    // Empty stands for no window found, or one that is closed or minimised.
    std::optional<psmode::RemotePlayWindow> window;
    std::vector<psmode::ScreenInfo> screens = {{FULL_HD, 1.0}};
    bool ready = true;
    bool running = false;
    bool help_downloads = false;
    std::vector<std::string> calls;
    std::vector<config::Json> saved;
    int area_updates = 0, helps = 0;
    std::vector<QUrl> opened;
    std::vector<QString> warnings, dialogs;
};

TEST(ConsoleMode, NothingBeforeTheModelsAreReady) {
    Console c;
    c.ready = false;
    // A window is present, so the ready flag alone can be what holds the mode back.
    c.window = psmode::RemotePlayWindow{"PS Remote Play", FULL_HD};
    c.mode->activate();
    EXPECT_TRUE(c.calls.empty());
    EXPECT_EQ(c.helps, 0);
    EXPECT_TRUE(c.dialogs.empty());
    EXPECT_FALSE(c.mode->client());
}

TEST(ConsoleMode, NoWindowOpensTheHelpAndChangesNothing) {
    for (bool download : {false, true}) {
        Console c;
        c.help_downloads = download;
        c.mode->activate();
        EXPECT_EQ(c.helps, 1);
        // The download page opens only when the help was answered with yes; the strip, the
        // settings, the viewer and the timer stay untouched either way.
        EXPECT_EQ(c.opened, download ? std::vector<QUrl>{QUrl(CLIENT_DOWNLOAD_URL)} : std::vector<QUrl>{});
        EXPECT_TRUE(c.rect().is_null());
        EXPECT_TRUE(c.calls.empty());
        EXPECT_TRUE(c.saved.empty());
        EXPECT_FALSE(c.server.running());
        EXPECT_FALSE(c.timer.isActive());
    }
}

TEST(ConsoleMode, TheHelpBoxButtonNamesTheClientItsTextTellsToInstall) {
    for (bool take : {true, false}) {
        QString text, button;
        QTimer poll;
        // show_help_box blocks in its own event loop until a button is clicked, so the click has
        // to come from a timer that fires inside that loop. It must be started before the call.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may not be up at the first ticks; polling goes on until it is the active
            // modal widget.
            if (!box) return;
            poll.stop();
            text = box->informativeText();
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::ActionRole) button = b->text();
            // With take true this clicks the action button, with take false a button of another
            // role, so both return values are covered.
            for (QAbstractButton* b : box->buttons())
                if ((box->buttonRole(b) == QMessageBox::ActionRole) == take) b->click();
        });
        poll.start(20);
        EXPECT_EQ(ui::ConsoleModeDeps::show_help_box(nullptr), take);
        EXPECT_EQ(button, QString::fromUtf8(ui::CLIENT_BUTTON));
        EXPECT_TRUE(button.contains(QStringLiteral("Chiaki")) && text.contains(QStringLiteral("Chiaki"))) << button.toStdString();
    }
}

TEST(ConsoleMode, FoundWindowTakesTheStripStartsTheViewerRestartsAndFollows) {
    testing::LogCapture log;
    Console c;
    c.window = psmode::RemotePlayWindow{"PS Remote Play", FULL_HD};
    // A run is already on, so taking the new strip has to stop it before starting again.
    c.running = true;
    c.mode->activate();
    EXPECT_EQ(c.rect(), list({153, 734, 1612, 291}));
    EXPECT_EQ(c.rect_logical(), list({153, 734, 1612, 291}));
    EXPECT_EQ(c.area_updates, 1);
    EXPECT_TRUE(log.contains("INFO ui: PlayStation modu: 'PS Remote Play' penceresi, altyazı şeridi [153, 734, 1612, 291]"));
    EXPECT_TRUE(c.server.running());
    EXPECT_TRUE(c.page.t_remote->isChecked());
    EXPECT_EQ(c.page_saves, 0) << "the switch was turned on without its handler";
    EXPECT_EQ(c.page.r_addr->text(), c.server.address()) << "the page was refreshed";
    // One save, made after both the strip and the viewer switch were written, since the saved
    // document holds both.
    ASSERT_EQ(c.saved.size(), 1u);
    EXPECT_EQ(c.saved[0]["rect"], list({153, 734, 1612, 291}));
    EXPECT_EQ(c.saved[0]["remote"]["enabled"], true);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"stop", "start"}));
    EXPECT_TRUE(c.timer.isActive());
    EXPECT_EQ(c.mode->client(), FULL_HD);
    EXPECT_EQ(c.dialogs, std::vector<QString>{c.server.address()});

    // Pressed again while following: the whole sequence again, the running viewer left alone.
    c.mode->activate();
    EXPECT_EQ(c.calls, (std::vector<std::string>{"stop", "start", "stop", "start"}));
    EXPECT_EQ(c.saved.size(), 2u);
    EXPECT_EQ(c.dialogs.size(), 2u);
    EXPECT_TRUE(c.warnings.empty());
}

TEST(ConsoleMode, LogicalStripOnEachScreen) {
    struct Case {
        const char* name;
        std::vector<psmode::ScreenInfo> screens;
        QRect client;
        config::Json rect, logical;
    };
    // Only the offset within the screen is divided by the ratio, and fractions are dropped: 734 /
    // 1.5 = 489.3 gives 489, 1612 / 1.5 = 1074.7 gives 1074. On the second screen 2713 - 2560 =
    // 153, 153 / 1.5 = 102, and 2560 + 102 = 2662. Dividing the whole 2713 would give 1808, which
    // lies on the first screen.
    const std::vector<Case> cases = {
        {"ratio 1.5", {{QRect(0, 0, 1280, 720), 1.5}}, FULL_HD, list({153, 734, 1612, 291}), list({102, 489, 1074, 194})},
        {"second screen at ratio 1.5",
         {{QRect(0, 0, 2560, 1440), 1.0}, {QRect(2560, 0, 1280, 720), 1.5}},
         QRect(2560, 0, 1920, 1080),
         list({2713, 734, 1612, 291}),
         list({2662, 489, 1074, 194})},
    };
    for (const auto& k : cases) {
        Console c;
        c.screens = k.screens;
        c.window = psmode::RemotePlayWindow{"chiaki", k.client};
        c.mode->activate();
        EXPECT_EQ(c.rect(), k.rect) << k.name;
        EXPECT_EQ(c.rect_logical(), k.logical) << k.name;
        EXPECT_EQ(c.calls, std::vector<std::string>{"start"}) << k.name << ": no run to stop";
    }
}

TEST(ConsoleMode, ViewerAlreadyRunningOrPortTaken) {
    {
        Console c;
        // Started directly, not through the page, so the switch and the stored setting are still
        // off when the mode finds the viewer running.
        c.server.start();
        c.window = psmode::RemotePlayWindow{"PSPlay", FULL_HD};
        c.mode->activate();
        EXPECT_FALSE(c.page.t_remote->isChecked()) << "the switch is not touched";
        EXPECT_EQ(c.s.section("remote").get_bool("enabled"), false) << "not written";
        EXPECT_TRUE(c.warnings.empty());
    }
    const int port = testing::free_loopback_port();
    // Occupies the port that the console's own server is given below, so that starting the viewer
    // fails.
    remote::RemoteServer holder(port, loopback());
    holder.start();
    Console c(port);
    c.window = psmode::RemotePlayWindow{"PSPlay", FULL_HD};
    c.mode->activate();
    EXPECT_EQ(c.warnings,
              std::vector<QString>{QStringLiteral("Uzak ekran açılamadı: port %1 başka bir programda kullanımda").arg(port)});
    EXPECT_FALSE(c.s.section("remote").get_bool("enabled"));
    EXPECT_FALSE(c.page.t_remote->isChecked());
    EXPECT_EQ(c.calls, std::vector<std::string>{"start"}) << "console mode goes on without the viewer";
    EXPECT_EQ(c.dialogs, std::vector<QString>{c.server.address()});
}

TEST(ConsoleMode, FollowTicks) {
    testing::LogCapture log;
    Console c;
    c.window = psmode::RemotePlayWindow{"PS Remote Play", FULL_HD};
    c.mode->activate();
    // Drops the start recorded by activate(), so that the checks below see only what the ticks do.
    c.calls.clear();

    c.mode->follow();
    EXPECT_TRUE(c.calls.empty()) << "an unchanged window keeps the run";

    // One pixel to the right is already a change: the strip's left edge goes from 153 to 154 and
    // the run restarts.
    c.window = psmode::RemotePlayWindow{"PS Remote Play", QRect(1, 0, 1920, 1080)};
    c.mode->follow();
    EXPECT_EQ(c.calls, (std::vector<std::string>{"stop", "start"}));
    EXPECT_TRUE(c.timer.isActive()) << "armed again after its own stop";
    EXPECT_EQ(c.rect(), list({154, 734, 1612, 291}));
    EXPECT_EQ(c.rect_logical(), list({154, 734, 1612, 291}));
    EXPECT_EQ(c.saved.size(), 1u) << "a follow tick does not save";
    EXPECT_EQ(c.saved[0]["rect"], list({153, 734, 1612, 291}));
    EXPECT_EQ(c.area_updates, 1);
    EXPECT_TRUE(log.contains("INFO ui: Remote Play penceresi değişti, yeni altyazı alanı [154, 734, 1612, 291]"));

    c.calls.clear();
    // The game's window may come back, so a tick without one keeps the run, the strip and the
    // timer.
    c.window.reset();
    c.mode->follow();
    EXPECT_TRUE(c.calls.empty()) << "a closed or minimised window changes nothing";
    EXPECT_TRUE(c.timer.isActive());

    // The run ended elsewhere while the window also changed. The ended run comes first: the tick
    // stops the timer and ignores the new rectangle.
    c.running = false;
    c.window = psmode::RemotePlayWindow{"PS Remote Play", QRect(50, 50, 1280, 720)};
    c.mode->follow();
    EXPECT_FALSE(c.timer.isActive());
    EXPECT_EQ(c.mode->client(), QRect(1, 0, 1920, 1080)) << "kept after following ended";
    EXPECT_TRUE(c.calls.empty());
}

TEST(ConsoleMode, FollowsAStandInWindowUnderOpenbox) {
    tirven::testing::DesktopSession desk(true);
    tirven::testing::StandInWindow client(desk, QRect(100, 100, 1280, 720), "PS Remote Play");
    client.map();
    // The window manager maps the window some time after the request, so activate() has to wait
    // until the finder can see it.
    ASSERT_TRUE(testing::wait_until([] { return psmode::find_remote_play().has_value(); }));
    Console c(testing::free_loopback_port(), true);
    c.mode->activate();
    // The strip follows the client's size and place: for 1280 x 720 it starts 102 across and 489
    // down, which from (100, 100) gives 202 and 589.
    EXPECT_EQ(c.rect(), list({202, 589, 1075, 194}));
    ASSERT_EQ(c.saved.size(), 1u);

    client.move_to(300, 200);
    // Ticks are counted only once the finder reports the new place, so the window manager's delay
    // isn't charged to the mode.
    ASSERT_TRUE(testing::wait_until([] { return psmode::find_remote_play()->client.topLeft() == QPoint(300, 200); }));
    int ticks = 0;  // of the follow timer since the window has moved
    QObject::connect(&c.timer, &QTimer::timeout, [&ticks] { ++ticks; });
    // The same offsets from (300, 200) give 402 and 689. The wait has to run the event loop, or
    // the follow timer would never fire.
    ASSERT_TRUE(spin_until([&] { return c.rect() == list({402, 689, 1075, 194}); }, 20000));
    EXPECT_LE(ticks, 2);
    // Nothing ran at activation, hence the lone first start; the move then adds one stop and
    // start.
    EXPECT_EQ(c.calls, (std::vector<std::string>{"start", "stop", "start"}));
    EXPECT_EQ(c.saved.size(), 1u);
}

}  // namespace
}  // namespace tirven::ui
