#pragma once
// A capture rectangle on the screen.
#include <array>

namespace tirven::loop {

using Rect = std::array<int, 4>;  // x, y, width, height in physical pixels

}  // namespace tirven::loop
