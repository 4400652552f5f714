#pragma once
// Geometry of detected text boxes: grid keys that survive the detector's jitter, nearness between
// scans, strict overlap and the merging of boxes into blocks. Pure functions of plain integers.
#include "text/ocr_types.h"

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <vector>

namespace tirven::watcher {

// A rectangle (x0, y0, x1, y1): left, top, right, bottom edges in pixels.
using Box = text::TextBox;

inline constexpr int GRID = 24;  // pixels per grid cell

// The cells of a box's left edge, top edge, width and height.
struct GridKey {
    int cx = 0;
    int cy = 0;
    int cw = 0;
    int ch = 0;
    bool operator==(const GridKey&) const = default;
};

struct GridKeyHash {
    std::size_t operator()(const GridKey& k) const noexcept;
};

using KeySet = std::unordered_set<GridKey, GridKeyHash>;

// The grid key of b: each value divided by GRID, halves rounded to even.
GridKey grid_key(const Box& b);

// True when k, or a key whose left, top and width cells are each at most one cell away (the
// height cell equal), is in keys: "1 hücrelik kayma aynı kutu sayılır."
bool is_near(const GridKey& k, const KeySet& keys);

// True when a and b overlap on both axes; a shared edge or corner is no overlap.
bool intersects(const Box& a, const Box& b);

// Boxes that are close vertically and overlap (or nearly touch) horizontally, merged into their
// bounding blocks, in the order the blocks were made; boxes are taken by top, then left edge.
// "Dikeyde yakın ve yatayda örtüşen kutuları blok yap (çok satırlı başlıklar)."
std::vector<Box> merge_blocks(const std::vector<Box>& boxes);

}  // namespace tirven::watcher
