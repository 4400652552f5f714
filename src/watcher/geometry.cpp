/*
 * Turns pixel boxes into coarse grid keys and groups neighbouring boxes into blocks, without any
 * state. grid_key() rounds through cell(), and is_near() absorbs the jitter that rounding leaves
 * at cell borders, while merge_blocks() compares raw pixels.
 */
#include "watcher/geometry.h"

#include <algorithm>

namespace tirven::watcher {
namespace {

// value / GRID to the nearest integer, an exact half to the even one.
int cell(int value) {
    // 36 gives q 1 and rem 12, an exact half, and the odd 1 goes up to 2; 60 also gives 2. -12
    // becomes floor_q -1 with rem 12 and rounds to 0.
    const int q = value / GRID;
    const int r = value % GRID;
    // Truncating division: bring the remainder into [0, GRID) first.
    const int floor_q = r < 0 ? q - 1 : q;
    const int rem = r < 0 ? r + GRID : r;
    if (2 * rem < GRID) return floor_q;
    if (2 * rem > GRID) return floor_q + 1;
    return floor_q % 2 == 0 ? floor_q : floor_q + 1;
}

}  // namespace

std::size_t GridKeyHash::operator()(const GridKey& k) const noexcept {
    std::size_t h = std::hash<int>{}(k.cx);
    for (int v : {k.cy, k.cw, k.ch}) h = h * 1000003u ^ std::hash<int>{}(v);
    return h;
}

GridKey grid_key(const Box& b) {
    return {cell(b.x0), cell(b.y0), cell(b.x1 - b.x0), cell(b.y1 - b.y0)};
}

// The exact key is tried first, then up to 27 shifted ones.
bool is_near(const GridKey& k, const KeySet& keys) {
    if (keys.contains(k)) return true;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dw = -1; dw <= 1; ++dw)
                if (keys.contains({k.cx + dx, k.cy + dy, k.cw + dw, k.ch})) return true;
    return false;
}

bool intersects(const Box& a, const Box& b) {
    return a.x1 > b.x0 && b.x1 > a.x0 && a.y1 > b.y0 && b.y1 > a.y0;
}

std::vector<Box> merge_blocks(const std::vector<Box>& boxes) {
    std::vector<Box> sorted = boxes;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Box& a, const Box& b) { return a.y0 != b.y0 ? a.y0 < b.y0 : a.x0 < b.x0; });
    std::vector<Box> blocks;
    for (const Box& b : sorted) {
        const int h = b.y1 - b.y0;
        const auto joins = [&](const Box& k) {
            // Negative when the box overlaps the block vertically. With h = 20, gaps from -20 to
            // 18 join, and sideways a gap of up to 19 pixels. The first fitting block takes the
            // box.
            const int vgap = b.y0 - k.y1;
            const int hover = std::min(b.x1, k.x1) - std::max(b.x0, k.x0);
            return -h <= vgap && vgap <= 0.9 * h && hover > -h;
        };
        const auto it = std::find_if(blocks.begin(), blocks.end(), joins);
        if (it == blocks.end()) {
            blocks.push_back(b);
            continue;
        }
        *it = {std::min(it->x0, b.x0), std::min(it->y0, b.y0), std::max(it->x1, b.x1), std::max(it->y1, b.y1)};
    }
    return blocks;
}

}  // namespace tirven::watcher
