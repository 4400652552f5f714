#pragma once
// Colours and the font family of the windows over the game.

namespace tirven::overlay {

inline constexpr char ACCENT[] = "#7DB8FF";  // speaker names, popup frames, dragger hints
inline constexpr char BLUE[] = "#1F5EFF";    // picker and dragger frames
// The theme code substitutes a Debian font with every Turkish letter for this family.
inline constexpr char FONT_FAMILY[] = "Segoe UI";

}  // namespace tirven::overlay
