// The desktop portal's colour scheme, read from a fake portal on a private bus.
#include "ui/desktop_portal.h"
#include "ui/theme.h"

#include "fake_portal.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>

namespace tirven::ui {
namespace {

using testing::FakePortalSettings;
using testing::PrivateBus;

TEST(Portal, ReadsTheColourSchemeInItsVariants) {
    PrivateBus bus;
    // A reference to the portal that the bus serves: what is set on it below changes the next
    // answer.
    FakePortalSettings& portal = bus.serve_portal();
    const QDBusConnection client = bus.client();
    ASSERT_TRUE(client.isConnected());

    struct Case {
        FakePortalSettings::Answer answer;
        uint value;
        std::optional<unsigned> expected;
    };
    // The number may come in one variant or in a variant within a variant, and is passed on as it
    // is. A text is no number and gives no value.
    const std::vector<Case> cases = {
        {FakePortalSettings::Answer::NestedVariant, 1, 1u},  {FakePortalSettings::Answer::NestedVariant, 0, 0u},
        {FakePortalSettings::Answer::NestedVariant, 2, 2u},  {FakePortalSettings::Answer::SingleVariant, 1, 1u},
        {FakePortalSettings::Answer::Text, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        portal.answer = c.answer;
        portal.value = c.value;
        EXPECT_EQ(read_color_scheme(client), c.expected) << int(c.answer) << " " << c.value;
    }
    portal.answer = FakePortalSettings::Answer::NestedVariant;
    portal.value = 1;
    // system_theme takes the reading as a callback; 1 means dark and 0 light.
    EXPECT_EQ(system_theme([&] { return read_color_scheme(client); }), "dark");
    portal.value = 0;
    EXPECT_EQ(system_theme([&] { return read_color_scheme(client); }), "light");
}

TEST(Portal, SilentPortalTimesOut) {
    PrivateBus bus;
    bus.serve_portal().answer = FakePortalSettings::Answer::Never;
    QElapsedTimer clock;
    clock.start();
    // The client waits 200 ms here for an answer that never comes.
    EXPECT_EQ(read_color_scheme(bus.client(), 200), std::nullopt);
    // D-Bus's own default is 25 s: the short time-out must have ended the wait.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST(Portal, NoPortalOnTheBusIsNoAnswer) {
    PrivateBus bus;
    // The bus works, but nobody on it offers the portal.
    EXPECT_EQ(read_color_scheme(bus.client()), std::nullopt);
    // A name under which no connection was ever made: this must give no value either, not fail.
    EXPECT_EQ(read_color_scheme(QDBusConnection(QStringLiteral("never-connected"))), std::nullopt);
}

TEST(Portal, SessionBusPresenceComesFromTheEnvironment) {
    testing::TempDir runtime;
    struct Case {
        const char* name;
        const char* address;  // DBUS_SESSION_BUS_ADDRESS; null: unset
        bool runtime_dir;     // XDG_RUNTIME_DIR set to a folder
        bool bus_socket;      // and it holds "bus"
        bool expected;
    };
    // A given address is enough, even one that leads nowhere: nothing is connected to find out. An
    // empty one counts as unset, and the runtime folder helps only if it holds "bus".
    const std::vector<Case> cases = {
        {"address given", "unix:path=/nowhere", false, false, true},
        {"nothing", nullptr, false, false, false},
        {"empty address", "", false, false, false},
        {"runtime folder without a bus", nullptr, true, false, false},
        {"runtime folder with a bus", nullptr, true, true, true},
    };
    for (const auto& c : cases) {
        // The folder is shared by the cases, so the file of an earlier one has to go first.
        std::filesystem::remove(runtime / "bus");
        // An ordinary empty file will do, as only its presence matters.
        if (c.bus_socket) testing::write_file(runtime / "bus", "");
        if (c.address) setenv("DBUS_SESSION_BUS_ADDRESS", c.address, 1);
        else
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (c.runtime_dir) setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        EXPECT_EQ(session_bus_present(), c.expected) << c.name;
    }
    // Without both variables the call below, which uses the default connection, finds no session
    // bus, not even that of the desktop the test runs on.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(read_color_scheme(), std::nullopt);
}

}  // namespace
}  // namespace tirven::ui
