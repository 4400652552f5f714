#pragma once
// Colours and the font of the windows over the game.
#include <QFont>
#include <QString>

namespace tirven::overlay {

inline constexpr char ACCENT[] = "#7DB8FF";  // speaker names, popup frames, dragger hints
inline constexpr char BLUE[] = "#1F5EFF";    // picker and dragger frames
// The theme code substitutes a Debian font with every Turkish letter for this family.
inline constexpr char FONT_FAMILY[] = "Segoe UI";

inline QFont overlay_font(int pixel_size, QFont::Weight weight) {
    QFont f(QString::fromLatin1(FONT_FAMILY));
    f.setPixelSize(pixel_size);
    f.setWeight(weight);
    return f;
}

}  // namespace tirven::overlay
