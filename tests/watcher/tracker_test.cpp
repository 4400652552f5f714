/*
 * Feeds made-up lists of boxes and times to a Tracker and checks what comes back, with no screen
 * or real clock involved. A step takes one scan's boxes and returns the blocks to report, plus
 * whether the shown entries changed. An add then records a block as shown, tied to the boxes of
 * the latest step, so a step has to come first. Later steps drop entries whose boxes are gone or
 * whose time is up, and the texts given to add also feed the repeat check.
 */
#include "watcher/tracker.h"
#include "printers.h"

#include <gtest/gtest.h>

using namespace tirven;
using watcher::Box;
using watcher::Tracker;

namespace {

const Box A{240, 480, 480, 510};  // a line of text in the middle of the screen
const Box B{960, 96, 1200, 144};  // another one, far away
const Box HUD{24, 24, 120, 48};   // a counter that is always there

// A positive dw moves only the right edge, so the box gets wider while its height stays: moved(A,
// 24, -24, 24) is {264, 456, 528, 486}, 264 wide instead of 240.
Box moved(const Box& b, int dx, int dy, int dw = 0) {
    return {b.x0 + dx, b.y0 + dy, b.x1 + dx + dw, b.y1 + dy};
}

// The blocks that each scan reports, one second apart.
std::vector<std::vector<Box>> run(Tracker& t, const std::vector<std::vector<Box>>& scans, double t0 = 100.0) {
    // Scan i runs at t0 + i, so with the default start four scans end at 103; the tests below
    // carry on from that time.
    std::vector<std::vector<Box>> out;
    for (std::size_t i = 0; i < scans.size(); ++i) out.push_back(t.step(scans[i], t0 + double(i)).blocks);
    return out;
}

}  // namespace

TEST(WatcherTracker, WhichScansReportABox) {
    using Scans = std::vector<std::vector<Box>>;
    // Entry i of want belongs to scan i, and the first two are always empty because of the
    // warm-up. A box must be absent from the first scan and seen in two scans to be reported, as A
    // is in its second.
    const struct {
        const char* name;
        Scans scans;
        Scans want;
    } cases[] = {
        {"nothing during the warm-up, whatever the boxes", {{A}, {A, B}}, {{}, {}}},
        {"a box there from the first scan is never reported",
         {{HUD}, {HUD}, {HUD}, {HUD}, {HUD}, {HUD}, {HUD}, {HUD}},
         {{}, {}, {}, {}, {}, {}, {}, {}}},
        {"a box seen in one scan only is never reported", {{HUD}, {HUD}, {HUD, A}, {HUD}, {HUD}}, {{}, {}, {}, {}, {}}},
        {"a box that comes up and stays is reported in its second scan only",
         {{HUD}, {HUD}, {HUD, A}, {HUD, A}, {HUD, A}, {HUD, A}, {HUD, A}, {HUD, A}, {HUD, A}, {HUD, A}},
         {{}, {}, {}, {A}, {}, {}, {}, {}, {}, {}}},
        {"coming up in the second scan, reported in the third", {{}, {A}, {A}, {A}}, {{}, {}, {A}, {}}},
        {"a shift of one cell in x, y and width is the same box",
         {{}, {}, {A}, {moved(A, 24, -24, 24)}, {A}},
         {{}, {}, {}, {moved(A, 24, -24, 24)}, {}}},
        {"a change of the height cell is another box", {{}, {}, {A}, {{A.x0, A.y0, A.x1, A.y1 + 24}}}, {{}, {}, {}, {}}},
        {"away for two scans: not reported again", {{}, {}, {A}, {A}, {}, {}, {A}, {A}}, {{}, {}, {}, {A}, {}, {}, {}, {}}},
        {"away for three scans: reported again in its second scan back",
         {{}, {}, {A}, {A}, {}, {}, {}, {A}, {A}, {A}},
         {{}, {}, {}, {A}, {}, {}, {}, {}, {A}, {}}},
        {"two boxes with one key count as one; the later is reported",
         {{}, {}, {A, moved(A, 3, 2)}, {A, moved(A, 3, 2)}},
         {{}, {}, {}, {moved(A, 3, 2)}}},
        {"lines of a heading come back as one block",
         {{}, {}, {A, {250, 515, 470, 545}}, {A, {250, 515, 470, 545}}},
         {{}, {}, {}, {{240, 480, 480, 545}}}},
    };
    for (const auto& c : cases) {
        // Each case needs a new tracker, since warm-up and known boxes carry over from step to
        // step.
        Tracker t;
        EXPECT_EQ(run(t, c.scans), c.want) << c.name;
    }
}

TEST(WatcherTracker, ShownEntriesGoWithTheirTextOrAfterTheLongestTime) {
    Tracker t;
    run(t, {{}, {}, {A, B}});
    // The scans before ran at 100, 101 and 102, so this is the second sighting of A and B and both
    // are due.
    const auto r = t.step({A, B}, 103);
    ASSERT_EQ(r.blocks, (std::vector<Box>{B, A}));  // by top edge
    EXPECT_FALSE(r.changed) << "finding blocks is no change";
    EXPECT_EQ(t.add(B, {}, 103, "b"), 1);
    EXPECT_EQ(t.add(A, {}, 103, "a"), 2);

    // A moves by one cell: still there. B is gone: its entry goes.
    auto s = t.step({moved(A, 24, 0)}, 104);
    EXPECT_TRUE(s.changed);
    ASSERT_EQ(t.shown().size(), 1u);
    EXPECT_EQ(t.shown().begin()->first, 2);

    // Exactly MAX_SHOW_S after the add it survives; past it, it goes although the text stays.
    EXPECT_FALSE(t.step({A}, 103 + watcher::MAX_SHOW_S).changed);
    EXPECT_EQ(t.shown().size(), 1u);
    s = t.step({A}, 103 + watcher::MAX_SHOW_S + 0.01);
    EXPECT_TRUE(s.changed);
    EXPECT_TRUE(t.shown().empty());
    EXPECT_TRUE(s.blocks.empty()) << "the text that stayed is not new";

    // Ids are never handed out again.
    EXPECT_EQ(t.add(A, {}, 112, "c"), 3);
}

TEST(WatcherTracker, AnEntryWithoutBoxesGoesAtTheNextScan) {
    Tracker t;
    run(t, {{}, {}, {A}, {A}});
    t.add(B, {}, 103, "nothing of the scan meets B");
    // The latest scan held only A, which does not meet B, so the entry has no box that could keep
    // it alive.
    ASSERT_TRUE(t.shown().at(1).keys.empty());
    EXPECT_TRUE(t.step({A}, 104).changed);
    EXPECT_TRUE(t.shown().empty());
}

// The shown block ends at x 480 and y 530. A fresh box from (400, 520) shares an 80 by 10 area
// with it and is held back; one starting at x 480 shares none, as right edges are exclusive.
TEST(WatcherTracker, NewBlocksOverAShownOneWait) {
    const Box shown{240, 480, 480, 530};
    const struct {
        const char* name;
        Box fresh;
        bool reported;
    } cases[] = {
        {"overlapping the shown block", {400, 520, 700, 550}, false},
        {"touching its right edge", {480, 520, 700, 550}, true},
    };
    for (const auto& c : cases) {
        Tracker t;
        run(t, {{}, {}, {A}, {A}});
        t.add(shown, {}, 103, "a");
        // First sighting of the fresh box; it would be due at 105, so an empty result there comes
        // from the overlap. A stays in the scan to keep the shown entry alive.
        t.step({A, c.fresh}, 104);
        EXPECT_EQ(t.step({A, c.fresh}, 105).blocks.size(), c.reported ? 1u : 0u) << c.name;
    }
}

TEST(WatcherTracker, RepeatWindow) {
    Tracker t;
    // Only here because add throws before the first step.
    t.step({A}, 0);
    EXPECT_FALSE(t.is_repeat("we have to go", 0)) << "never added";
    t.add(A, {}, 50.0, "we have to go");
    EXPECT_TRUE(t.is_repeat("we have to go", 50.0));
    EXPECT_TRUE(t.is_repeat("we have to go", 69.9));
    EXPECT_FALSE(t.is_repeat("we have to go", 50.0 + watcher::REPEAT_S));
    EXPECT_FALSE(t.is_repeat("another text", 50.0));
    // Many other texts later, the key is still remembered while it is recent.
    for (int i = 0; i < 400; ++i) t.add(A, {}, 55.0 + i * 0.01, QString::number(i));
    // The 400 adds run from 55.0 to 58.99, so at 60.0 the first text is 10 s old and "0" is 5 s
    // old, both within the window.
    EXPECT_TRUE(t.is_repeat("we have to go", 60.0));
    EXPECT_TRUE(t.is_repeat("0", 60.0));
}

TEST(WatcherTracker, AddNeedsAStep) {
    Tracker t;
    EXPECT_THROW(t.add(A, {}, 0, "a"), std::logic_error);
}
