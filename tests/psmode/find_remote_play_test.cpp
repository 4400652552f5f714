// The remote-play window found and followed on a private Xvfb under openbox.
#include <gtest/gtest.h>

#include "psmode/remote_play.h"
#include "support/openbox_session.h"

namespace tirven::psmode {
namespace {

using tirven::testing::wait_until;

TEST(FindRemotePlay, FindsTheClientUnderOpenboxAndFollowsItsMoves) {
    tirven::testing::DesktopSession desk(true);
    // An empty desktop gives no window, not an error.
    EXPECT_FALSE(find_remote_play());
    // The title contains the wanted name and the size is ample, so only the window class can rule
    // it out. The explicit length 21 is 9 + 1 + 11, keeping the part after the zero byte.
    tirven::testing::StandInWindow browser(desk, QRect(0, 0, 1200, 800), "PS Remote Play | PlayStation — Mozilla Firefox",
                                           tirven::testing::TitleKind::Utf8, std::string("Navigator\0firefox-esr", 21));
    tirven::testing::StandInWindow tiny(desk, QRect(900, 50, 200, 150), "PS Remote Play");
    tirven::testing::StandInWindow client(desk, QRect(160, 90, 1280, 720), "PS Remote Play");
    // Mapped first, so the browser and the tiny window come up after it, and taking the newest
    // matching title would pick the wrong one.
    client.map();
    browser.map();
    tiny.map();
    const RemotePlayWindow want{"PS Remote Play", QRect(160, 90, 1280, 720)};
    ASSERT_TRUE(wait_until([&] { return find_remote_play() == want; }));
    // In a 1280 x 720 client the strip starts 102 to the right and 489 down: 160 + 102 = 262 and
    // 90 + 489 = 579.
    EXPECT_EQ(subtitle_strip(find_remote_play()->client), QRect(262, 579, 1075, 194));
    client.move_to(400, 300);
    EXPECT_TRUE(wait_until([&] { return find_remote_play() == RemotePlayWindow{"PS Remote Play", QRect(400, 300, 1280, 720)}; }));
    // The browser and the 200 x 150 window are still open, so the empty answer also shows that
    // neither serves as a fallback.
    client.minimise();
    EXPECT_TRUE(wait_until([&] { return !find_remote_play(); }));
}

}  // namespace
}  // namespace tirven::psmode
