#pragma once
// Readable boxes and grid keys in test failures.
#include "watcher/geometry.h"

#include <ostream>

namespace tirven {

namespace text {
inline bool operator==(const TextBox& a, const TextBox& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}
inline void PrintTo(const TextBox& b, std::ostream* os) {
    *os << '(' << b.x0 << ", " << b.y0 << ", " << b.x1 << ", " << b.y1 << ')';
}
}  // namespace text

namespace watcher {
inline void PrintTo(const GridKey& k, std::ostream* os) {
    *os << '(' << k.cx << ", " << k.cy << ", " << k.cw << ", " << k.ch << ')';
}
}  // namespace watcher

}  // namespace tirven
