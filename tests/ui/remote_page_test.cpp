// The remote-screen page against a real LAN viewer server on 127.0.0.1.
#include "ui/remote_page.h"
#include "remote/loopback_client.h"
#include "remote/loopback_server.h"
#include "support/subtitle_window.h"
#include "ui/toggle.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace tirven::ui {
namespace {

using testing::loopback;
using testing::LoopbackClient;
using testing::spin_until;

// The page comes last because members are built in declaration order and destroyed in reverse: its
// handlers write to saved and opened and read s, so these must exist before it and outlive it. The
// server is built here but not started.
struct PageHarness {
    explicit PageHarness(bool enabled, int port = testing::free_loopback_port())
        : server(port, loopback()),
          s(config::Json{{"remote", {{"enabled", enabled}, {"port", port}}}}),
          page({server, s, [this] { saved.push_back(s.section("remote").get_bool("enabled")); },
                [this](const QUrl& u) { opened.push_back(u); }}) {}
    bool enabled() const { return s.section("remote").get_bool("enabled"); }

    remote::RemoteServer server;
    config::Settings s;
    std::vector<bool> saved;  // remote.enabled at every save
    std::vector<QUrl> opened;
    RemotePage page;
};

TEST(RemotePage, BuildsQuietlyAndActsOnTheAddressBeforeTheFirstTick) {
    // The setting is off and no tick has run yet, so the label already says "Kapalı" while both
    // buttons still work on the address the stopped server reports.
    PageHarness h(false);
    EXPECT_FALSE(h.page.t_remote->isChecked());
    EXPECT_EQ(h.page.r_addr->text(), "Kapalı");
    EXPECT_TRUE(h.page.r_copy->isEnabled());
    EXPECT_TRUE(h.page.r_open->isEnabled());
    EXPECT_EQ(h.page.r_clients->text(), "");
    EXPECT_TRUE(h.saved.empty()) << "building runs no handler";
    EXPECT_TRUE(h.page.r_timer->isActive());
    EXPECT_EQ(h.page.r_timer->interval(), 1500);
    EXPECT_EQ(h.page.r_addr->textInteractionFlags(), Qt::TextSelectableByMouse);

    QTest::mouseClick(h.page.r_copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), h.server.address());
    QTest::mouseClick(h.page.r_open, Qt::LeftButton);
    ASSERT_EQ(h.opened.size(), 1u);
    EXPECT_EQ(h.opened[0], QUrl(h.server.address()));
}

TEST(RemotePage, SwitchOnShowsTheAddressAndTheViewers) {
    PageHarness h(false);
    h.page.show();
    QTest::mouseClick(h.page.t_remote, Qt::LeftButton);
    ASSERT_TRUE(h.server.running());
    // Exactly one save, made with the setting already on.
    EXPECT_EQ(h.saved, std::vector<bool>{true});
    EXPECT_EQ(h.page.r_addr->text(), h.server.address());
    EXPECT_TRUE(h.page.r_copy->isEnabled());
    EXPECT_EQ(h.page.r_clients->text(), "Henüz bağlı cihaz yok");

    // Each open /events connection counts as one device. The page's timer ticks every 1500 ms, so
    // the 20 s below are a ceiling, not the expected wait.
    LoopbackClient a(h.server.port()), b(h.server.port());
    a.get("/events");
    b.get("/events");
    // The page's own timer brings the count.
    EXPECT_TRUE(spin_until([&] { return h.page.r_clients->text() == "Bağlı cihaz: 2"; }, 20000));
    h.page.resize(900, 440);
    h.page.grab().save("remote_page.png");  // for a look
    // Dropping one of the two connections has to bring the count down to 1 at a later tick.
    b.reset();
    EXPECT_TRUE(spin_until([&] { return h.page.r_clients->text() == "Bağlı cihaz: 1"; }, 20000));

    QTest::mouseClick(h.page.r_copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), h.page.r_addr->text());

    QTest::mouseClick(h.page.t_remote, Qt::LeftButton);
    EXPECT_FALSE(h.server.running());
    EXPECT_EQ(h.saved, (std::vector<bool>{true, false}));
    EXPECT_EQ(h.page.r_addr->text(), "Kapalı");
    // Unlike before the first tick, a switch-off greys out both buttons at once.
    EXPECT_FALSE(h.page.r_copy->isEnabled());
    EXPECT_FALSE(h.page.r_open->isEnabled());
    EXPECT_EQ(h.page.r_clients->text(), "");
}

TEST(RemotePage, ATakenPortTurnsTheSwitchBackOff) {
    const int port = testing::free_loopback_port();
    // The holder occupies the port before the page tries it, so the page's own server can't start.
    remote::RemoteServer holder(port, loopback());
    holder.start();
    PageHarness h(false, port);
    // The whole round trip runs inside this call: the handler saves true, the start fails, the
    // switch goes back and false is saved. That is why saved holds both values in this order.
    h.page.t_remote->setChecked(true);
    EXPECT_FALSE(h.page.t_remote->isChecked());
    EXPECT_FALSE(h.enabled());
    EXPECT_EQ(h.saved, (std::vector<bool>{true, false}));
    EXPECT_EQ(h.page.r_addr->text(), "Kapalı");
    EXPECT_FALSE(h.page.r_copy->isEnabled());
    // The error takes the place of the device count and stays until the timer refreshes that
    // label.
    EXPECT_EQ(h.page.r_clients->text(), QStringLiteral("Sunucu başlatılamadı: port %1 başka bir programda kullanımda").arg(port));
    EXPECT_TRUE(spin_until([&] { return h.page.r_clients->text().isEmpty(); }, 20000)) << "the next tick empties it";
}

TEST(RemotePage, SettingOnWithTheServerOffAndConsoleModesQuietSwitch) {
    PageHarness on(true);
    EXPECT_TRUE(on.page.t_remote->isChecked());
    // The stored setting alone checks the switch and starts no server; refresh() is called by hand
    // so the test needn't wait for a tick.
    on.page.refresh();
    EXPECT_EQ(on.page.r_addr->text(), "Kapalı");
    EXPECT_FALSE(on.page.r_open->isEnabled());

    PageHarness off(false);
    // Changes what the switch shows without running its handler, so nothing is saved and no server
    // starts.
    off.page.show_switched_on();
    EXPECT_TRUE(off.page.t_remote->isChecked());
    EXPECT_TRUE(off.saved.empty()) << "no handler ran";
    EXPECT_FALSE(off.server.running());
}

TEST(RemotePage, HelpTellsTheLinuxFirewallStepWithThePort) {
    const QString help = remote_help_text(8765);
    EXPECT_TRUE(help.startsWith("1. Anahtarı aç. Bilgisayarda bir güvenlik duvarı (ör. ufw) açıksa yerel ağdan 8765"));
    EXPECT_FALSE(help.contains("Windows"));
    // Paragraphs are separated by an empty line, so five parts mean four separators.
    EXPECT_EQ(help.split("\n\n").size(), 5);
}

}  // namespace
}  // namespace tirven::ui
