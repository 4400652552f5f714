// Our windows tell the screen watcher where they are, in physical pixels, while they are shown.
#include "main_window_fixture.h"
#include "platform/null_platform.h"
#include "ui/game_widget.h"
#include "ui/own_window_publisher.h"
#include "watcher/screen_watcher.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace tirven;
namespace tt = tirven::testing;

namespace {

// Lays the boxes end to end as x0, y0, x1, y1, so one vector comparison checks both their number
// and their edges; no boxes give an empty vector.
std::vector<int> flat(const std::vector<watcher::Box>& boxes) {
    std::vector<int> out;
    for (const auto& b : boxes) out.insert(out.end(), {b.x0, b.y0, b.x1, b.y1});
    return out;
}

}  // namespace

TEST(OwnWindows, PhysicalBoxes) {
    // Only the offset from the screen's origin is scaled, the origin itself is kept. In the last
    // case x is 1920 + (2020 - 1920) * 2 = 2120, and the right edge, one past the last pixel, is
    // 2120 + 200 * 2 = 2520.
    const struct {
        QRect logical;
        QPoint origin;
        double dpr;
        std::vector<int> box;
    } cases[] = {
        {{100, 200, 300, 50}, {0, 0}, 1.0, {100, 200, 400, 250}},
        {{200, 400, 100, 20}, {0, 0}, 1.5, {300, 600, 450, 630}},
        {{1920 + 100, 0, 200, 100}, {1920, 0}, 2.0, {2120, 0, 2520, 200}},  // offset from a right-hand screen
    };
    for (const auto& c : cases) EXPECT_EQ(flat({ui::physical_box(c.logical, c.origin, c.dpr)}), c.box);
}

TEST(OwnWindows, PublishedWhileShownWhereTheDesktopCannotExcludeThem) {
    tt::CapturingPlatform cannot;
    platform::NullPlatform can;  // nothing of ours in its captures
    for (platform::Platform* p : {static_cast<platform::Platform*>(&cannot), static_cast<platform::Platform*>(&can)}) {
        const bool publishes = p == &cannot;
        // Lets both platforms run the same steps: where nothing is to be published, the expected
        // box becomes an empty list.
        const auto published = [&](std::vector<int> box) { return publishes ? box : std::vector<int>{}; };
        watcher::OwnWindows windows;
        QWidget w(nullptr, Qt::FramelessWindowHint | Qt::Tool);
        w.setGeometry(100, 200, 300, 50);
        new ui::OwnWindowPublisher(&w, "overlay", windows, *p);
        EXPECT_TRUE(windows.snapshot().windows.empty()) << "hidden";
        w.show();
        ASSERT_TRUE(tt::spin_until([&] { return w.isVisible(); }, 10000));
        EXPECT_EQ(flat(windows.snapshot().windows), published(std::vector<int>{100, 200, 400, 250}));
        // The snapshot is read with no turn of the event loop in between, so the new box must be
        // published during the call itself.
        w.setGeometry(120, 220, 300, 80);
        EXPECT_EQ(flat(windows.snapshot().windows), published(std::vector<int>{120, 220, 420, 300}));
        // The mask is relative to the window: rows 40 to 80 of a window at y 220 give 260 to 300.
        // The window then grows to 81 rows, but the box still ends at 300, not 301.
        w.setMask(QRegion(0, 40, 300, 40));
        w.resize(300, 81);
        EXPECT_EQ(flat(windows.snapshot().windows), published(std::vector<int>{120, 260, 420, 300})) << "the painted part only";
        w.hide();
        EXPECT_TRUE(windows.snapshot().windows.empty());
    }
}

TEST(OwnWindows, TheMainWindowPublishesItsOverlaysAndPanel) {
    tt::Fakes f;
    tt::CapturingPlatform capturing;
    tirven::testing::TestWindow w(tt::settings_with(), f.deps(&capturing));
    w.game()->show();
    ASSERT_TRUE(tt::spin_until([&] { return w.game()->isVisible(); }, 10000));
    const auto snap = w.watcher()->own_windows().snapshot();
    ASSERT_EQ(snap.windows.size(), 1u) << "the panel, the overlays being hidden";
    const QRect g = w.game()->geometry();
    // Adds width and height because QRect's right() and bottom() are one less than the exclusive
    // edges of a box. Logical geometry can stand for physical pixels here only at a pixel ratio of
    // 1.
    EXPECT_EQ(flat(snap.windows), (std::vector<int>{g.x(), g.y(), g.x() + g.width(), g.y() + g.height()}));
    w.game()->hide();
    EXPECT_TRUE(w.watcher()->own_windows().snapshot().windows.empty());
}
