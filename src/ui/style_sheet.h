#pragma once
// The application style sheet and palette, built from a colour map.
#include <QPalette>
#include <QString>

#include "ui/theme.h"

class QApplication;

namespace tirven::ui {

// The family the sheet names, and the Debian font that stands in for it: it has every Turkish
// letter and the symbols the windows draw (● and ✕).
inline constexpr const char* SHEET_FONT = "Segoe UI";
inline constexpr const char* SUBSTITUTE_FONT = "DejaVu Sans";

// The style sheet of the application for `colours`.
QString build_qss(const ColourMap& colours);

// The style sheet of the theme in force, built by init().
const QString& QSS();

// The application palette from `colours`: Window bg, WindowText/Text/ButtonText/ToolTipText text,
// Base/Button/ToolTipBase card2, Highlight accent, HighlightedText white.
QPalette build_palette(const ColourMap& colours);

// Sets the palette and the style sheet of the theme in force on `app`, once at start.
void apply_theme(QApplication& app);

// Makes SHEET_FONT resolve to SUBSTITUTE_FONT.
void substitute_fonts();

}  // namespace tirven::ui
