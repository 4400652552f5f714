/*
 * Pins down the exact limits of the watcher's box geometry with tables of boxes and expected
 * results. Boxes are turned into keys on a 24-pixel grid, keys are compared with a tolerance,
 * boxes are tested for overlap, and neighbouring boxes are merged into blocks. Most rows sit right
 * on a limit or one pixel beside it, so a changed comparison or rounding shows up as a failed row.
 * A last test shuffles random boxes to show that merging does not depend on their order. Equality
 * and readable output of boxes come from printers.h.
 */
#include "watcher/geometry.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace tirven;
using watcher::Box;
using watcher::GridKey;
using watcher::KeySet;

// A key holds left, top, width and height, each divided by 24 and rounded, with halves going to
// the even number. The first box has left 12 (0.5, so 0), top 36 (1.5, so 2) and width and height
// 60 (2.5, so 2). Rounding halves away from zero would give 1, 2, 3, 3.
TEST(WatcherGeometry, GridKeyHalvesRoundToEven) {
    const struct {
        Box box;
        GridKey key;
    } cases[] = {
        {{12, 36, 72, 96}, {0, 2, 2, 2}},   // 0.5, 1.5, 2.5, 2.5
        {{84, 0, 108, 11}, {4, 0, 1, 0}},   // 3.5 to 4, 11/24 down
        {{60, 13, 71, 37}, {2, 1, 0, 1}},   // 2.5 to 2; 13/24 up; 11 down; 24 exact
        {{11, 0, 47, 0}, {0, 0, 2, 0}},     // 11 below half; 36/24 = 1.5 to 2
        {{-12, -36, 0, 0}, {0, -2, 0, 2}},  // negative halves go to even too
        {{0, 0, 10, 5}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // These rows have no names, so the trace puts the box itself into the failure message.
        SCOPED_TRACE(::testing::PrintToString(c.box));
        EXPECT_EQ(watcher::grid_key(c.box), c.key);
    }
}

// Left, top and width may each differ by one cell, even at the same time, but the height cell must
// be equal. Against {5, 5, 10, 1}, the key {6, 4, 11, 1} is near and {5, 5, 10, 2} is not. One
// near key in the set is enough, and an empty set has none.
TEST(WatcherGeometry, NearIsOneCellInLeftTopAndWidthButNeverHeight) {
    const GridKey k{5, 5, 10, 1};
    const struct {
        const char* name;
        KeySet keys;
        bool near;
    } cases[] = {
        {"the same key", {{5, 5, 10, 1}}, true},
        {"x, y and width each one cell away", {{6, 4, 11, 1}}, true},
        {"all three one cell the other way", {{4, 6, 9, 1}}, true},
        {"height cell differs", {{5, 5, 10, 2}}, false},
        {"left cell two cells away", {{7, 5, 10, 1}}, false},
        {"width two cells away", {{5, 5, 12, 1}}, false},
        {"empty set", {}, false},
        {"one near key among others", {{0, 0, 0, 0}, {50, 50, 3, 1}, {5, 6, 10, 1}}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(watcher::is_near(k, c.keys), c.near) << c.name;
}

// The right and bottom edges don't belong to a box: one that ends at x 10 and one that starts at x
// 10 share no pixel.
TEST(WatcherGeometry, TouchingIsNotIntersecting) {
    const struct {
        Box a, b;
        bool hit;
    } cases[] = {
        {{0, 0, 10, 10}, {10, 0, 20, 10}, false},                                           // shared edge
        {{0, 0, 10, 10}, {0, 10, 10, 20}, false},                                           // shared bottom edge
        {{0, 0, 10, 10}, {10, 10, 20, 20}, false},                                          // shared corner
        {{0, 0, 10, 10}, {9, 9, 20, 20}, true},    {{0, 0, 10, 10}, {0, 0, 10, 10}, true},  // itself
        {{0, 0, 100, 10}, {40, -5, 60, 20}, true},                                          // a cross
        {{0, 0, 10, 10}, {20, 20, 30, 30}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " " + ::testing::PrintToString(c.b));
        EXPECT_EQ(watcher::intersects(c.a, c.b), c.hit);
        // The answer must be the same with the boxes swapped.
        EXPECT_EQ(watcher::intersects(c.b, c.a), c.hit);
    }
}

// The limits scale with h, the height of the box being added. A 30-pixel line may start up to 27
// pixels (0.9 h) below the block's bottom or up to 30 pixels above it. Sideways the gap must stay
// below h: 19 joins at height 20, 20 does not. With h 0, a box must truly overlap the block
// sideways, so the one starting at x 100, where the block ends, stays apart.
TEST(WatcherGeometry, MergeBoundaries) {
    const struct {
        const char* name;
        std::vector<Box> boxes;
        std::vector<Box> blocks;
    } cases[] = {
        {"nothing", {}, {}},
        {"one box", {{3, 4, 50, 20}}, {{3, 4, 50, 20}}},
        {"two heading lines", {{100, 100, 300, 130}, {110, 135, 290, 165}}, {{100, 100, 300, 165}}},
        {"gap of exactly 0.9 h joins", {{0, 0, 300, 100}, {0, 127, 300, 157}}, {{0, 0, 300, 157}}},
        {"gap one pixel more stays apart", {{0, 0, 300, 100}, {0, 128, 300, 158}}, {{0, 0, 300, 100}, {0, 128, 300, 158}}},
        {"overlap of exactly h joins", {{0, 0, 300, 100}, {0, 70, 300, 100}}, {{0, 0, 300, 100}}},
        {"overlap one pixel more stays apart", {{0, 0, 300, 100}, {0, 69, 300, 99}}, {{0, 0, 300, 100}, {0, 69, 300, 99}}},
        {"side by side, 19 px apart", {{0, 0, 100, 20}, {119, 0, 200, 20}}, {{0, 0, 200, 20}}},
        {"side by side, 20 px apart", {{0, 0, 100, 20}, {120, 0, 200, 20}}, {{0, 0, 100, 20}, {120, 0, 200, 20}}},
        {"a lower neighbour on the same top stays apart",
         {{0, 0, 100, 20}, {110, 0, 200, 18}},
         {{0, 0, 100, 20}, {110, 0, 200, 18}}},
        {"a taller neighbour on the same top joins", {{0, 0, 100, 18}, {110, 0, 200, 20}}, {{0, 0, 200, 20}}},
        {"a box joins the earlier block only; blocks never merge",
         {{0, 0, 100, 20}, {300, 0, 400, 20}, {90, 25, 310, 45}},
         {{0, 0, 310, 45}, {300, 0, 400, 20}}},
        {"the sort is by top, then left", {{110, 135, 290, 165}, {100, 100, 300, 130}}, {{100, 100, 300, 165}}},
        {"zero height joins a block ending at its top", {{0, 0, 100, 20}, {10, 20, 50, 20}}, {{0, 0, 100, 20}}},
        {"zero height without horizontal overlap stays apart",
         {{0, 0, 100, 20}, {100, 20, 150, 20}},
         {{0, 0, 100, 20}, {100, 20, 150, 20}}},
        {"an upside-down box stays a block of its own", {{0, 0, 100, 20}, {0, 30, 100, 10}}, {{0, 0, 100, 20}, {0, 30, 100, 10}}},
    };
    // In the row with three boxes, the last one reaches both blocks but widens only the first, to
    // {0, 0, 310, 45}. That block now overlaps the second one, and they still stay two.
    for (const auto& c : cases) EXPECT_EQ(watcher::merge_blocks(c.boxes), c.blocks) << c.name;
}

// With all (top, left) pairs different, the blocks do not depend on the order of the boxes.
TEST(WatcherGeometry, MergeIsOrderIndependent) {
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> pos(0, 400), size(4, 60);
    for (int round = 0; round < 300; ++round) {
        std::vector<Box> boxes;
        std::vector<std::pair<int, int>> corners;
        // Rounds cycle through one to nine boxes.
        const int n = 1 + round % 9;
        while (static_cast<int>(boxes.size()) < n) {
            const int x = pos(rng), y = pos(rng);
            // Two boxes with the same top and left would tie in the sort, and their input order
            // could then change the blocks. Such a corner is drawn again.
            if (std::find(corners.begin(), corners.end(), std::pair{y, x}) != corners.end()) continue;
            corners.emplace_back(y, x);
            boxes.push_back({x, y, x + size(rng) * 3, y + size(rng)});
        }
        const auto want = watcher::merge_blocks(boxes);
        for (int shuffle = 0; shuffle < 5; ++shuffle) {
            // Each shuffle starts from the last one, while the expected blocks come from the first
            // order.
            std::shuffle(boxes.begin(), boxes.end(), rng);
            ASSERT_EQ(watcher::merge_blocks(boxes), want) << "round " << round;
        }
    }
}
