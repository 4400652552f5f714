// The window finder on a private Xvfb, with openbox and without a window manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "platform/top_level_windows.h"
#include "support/openbox_session.h"

namespace tirven::platform {
namespace {

using tirven::testing::DesktopSession;
using tirven::testing::StandInWindow;
using tirven::testing::TitleKind;
using tirven::testing::wait_until;

// Takes a new snapshot on each call, so it can be polled. Two calls in a row may see different
// states of the desktop.
std::optional<TopLevelWindow> listed(uint32_t id) {
    for (auto& w : top_level_windows())
        if (w.id == id) return w;
    return std::nullopt;
}

// Position of `id` in the list, topmost 0; -1 when absent.
int rank(uint32_t id) {
    // One snapshot serves both the search and the subtraction, since iterators of two different
    // lists could not be compared.
    const auto all = top_level_windows();
    const auto it = std::find_if(all.begin(), all.end(), [&](const TopLevelWindow& w) { return w.id == id; });
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

TEST(TopLevelWindows, OpenboxReportsTitlesClassAndExactClientArea) {
    DesktopSession desk(true);
    // The class text holds an instance and a class divided by a zero byte, so its length is given:
    // 10 + 1 + 6 = 17. Built from the literal alone, the string would end after "RemotePlay".
    StandInWindow utf8(desk, QRect(300, 200, 640, 360), "PS Remote Play — Oyun Ağı ışık", TitleKind::Utf8,
                       std::string("RemotePlay\0Chiaki", 17));
    // The byte E9 is é in Latin-1 and not valid UTF-8 on its own, so the title reads correctly
    // only if its declared encoding is respected.
    StandInWindow latin1(desk, QRect(50, 600, 320, 240), "PSPlay caf\xE9", TitleKind::Latin1);
    utf8.map();
    latin1.map();
    // Mapping reaches the list through the X server and the window manager, with a delay. It must
    // be an ASSERT, because the lines below dereference listed() without checking it.
    ASSERT_TRUE(wait_until([&] { return listed(utf8.id()) && listed(latin1.id()); }));
    // The window manager reparents into a decorated frame; the client area stays where it was asked.
    ASSERT_TRUE(wait_until([&] { return listed(utf8.id())->client == QRect(300, 200, 640, 360); }))
        << listed(utf8.id())->client.x() << "," << listed(utf8.id())->client.y();
    const auto u = *listed(utf8.id());
    EXPECT_EQ(u.title, QString::fromUtf8("PS Remote Play — Oyun Ağı ışık"));
    EXPECT_EQ(u.instance, "RemotePlay");
    EXPECT_EQ(u.wm_class, "Chiaki");
    // This window gets its own wait, as the two may reach their final places at different times.
    ASSERT_TRUE(wait_until([&] { return listed(latin1.id())->client == QRect(50, 600, 320, 240); }));
    EXPECT_EQ(listed(latin1.id())->title, QString::fromUtf8("PSPlay café"));
}

TEST(TopLevelWindows, OpenboxLeavesOutMinimisedAndWithdrawnWindows) {
    DesktopSession desk(true);
    StandInWindow minimised(desk, QRect(100, 100, 400, 300), "PS Remote Play");
    StandInWindow withdrawn(desk, QRect(600, 100, 400, 300), "PS Remote Play");
    // Created but left unmapped throughout, to show that existing on the server is not enough to
    // be listed.
    StandInWindow never_mapped(desk, QRect(100, 500, 400, 300), "PS Remote Play");
    minimised.map();
    withdrawn.map();
    // Both must be seen first. Otherwise their absence below could simply mean that they had not
    // appeared yet.
    ASSERT_TRUE(wait_until([&] { return listed(minimised.id()) && listed(withdrawn.id()); }));
    minimised.minimise();
    withdrawn.unmap();
    EXPECT_TRUE(wait_until([&] { return !listed(minimised.id()) && !listed(withdrawn.id()); }));
    EXPECT_FALSE(listed(never_mapped.id()));
}

TEST(TopLevelWindows, OpenboxListsTheWindowRaisedLastFirst) {
    DesktopSession desk(true);
    StandInWindow first(desk, QRect(100, 100, 400, 300), "chiaki one");
    StandInWindow second(desk, QRect(200, 200, 400, 300), "chiaki two");
    first.map();
    // Waiting here fixes the order in which the windows are mapped, and so which one starts on
    // top.
    ASSERT_TRUE(wait_until([&] { return listed(first.id()).has_value(); }));
    second.map();
    ASSERT_TRUE(wait_until([&] { return rank(second.id()) == 0 && rank(first.id()) == 1; }));
    // The window mapped first comes to the front, so the list has to follow the stacking order and
    // not the order of mapping.
    first.activate();
    EXPECT_TRUE(wait_until([&] { return rank(first.id()) == 0 && rank(second.id()) == 1; }));
}

TEST(TopLevelWindows, OpenboxFollowsAMovedWindow) {
    DesktopSession desk(true);
    StandInWindow w(desk, QRect(100, 100, 400, 300), "PXPlay");
    w.map();
    // The starting place is confirmed before the move, so the later match is a change the finder
    // followed and not a first placement.
    ASSERT_TRUE(wait_until([&] { return listed(w.id()) && listed(w.id())->client == QRect(100, 100, 400, 300); }));
    w.move_to(700, 400);
    EXPECT_TRUE(wait_until([&] { return listed(w.id())->client.topLeft() == QPoint(700, 400); }))
        << listed(w.id())->client.x() << "," << listed(w.id())->client.y();
}

// Without a window manager nothing publishes a list of clients or draws frames, so the finder has
// to manage with what the server itself knows. Geometry is then exactly as asked, and a window
// that was not mapped stays out.
TEST(TopLevelWindows, BareXvfbListsMappedOrdinaryWindowsTopmostFirst) {
    DesktopSession desk(false);
    StandInWindow lower(desk, QRect(10, 20, 300, 200), "PS Remote Play");
    StandInWindow upper(desk, QRect(400, 300, 500, 250), "PSPlay");
    StandInWindow unmapped(desk, QRect(0, 0, 300, 200), "chiaki");
    lower.map();
    upper.map();
    // Ranks 0 and 1 also mean that both windows are listed, so the dereferences below are valid.
    ASSERT_TRUE(wait_until([&] { return rank(upper.id()) == 0 && rank(lower.id()) == 1; }));
    EXPECT_EQ(listed(upper.id())->client, QRect(400, 300, 500, 250));
    EXPECT_EQ(listed(lower.id())->title, "PS Remote Play");
    EXPECT_FALSE(listed(unmapped.id()));
}

TEST(TopLevelWindows, NoDisplayGivesNothing) {
    // A display that cannot be opened gives an empty list, the same answer as a desktop without
    // windows.
    EXPECT_TRUE(top_level_windows(":9999").empty());
}

}  // namespace
}  // namespace tirven::platform
