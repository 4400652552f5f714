#pragma once
// Subtitle strips rendered with Qt's painter, as a game or video player would draw them.
#include <QColor>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

#include "engine/frame.h"
#include "text/ocr_types.h"

// Test messages show texts as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tirven::testing {

enum class Style { Outline, Shadow, Boxed, Plain };
// Leaves: small leaves in many greens with specks of sunlight, as game foliage looks.
enum class Backdrop { Dark, Bright, Gradient, Busy, Noise, Leaves };

struct StripSpec {
    QStringList lines;
    QString family = "DejaVu Sans";
    int pixel_size = 32;
    Style style = Style::Outline;
    Backdrop backdrop = Backdrop::Dark;
    bool bold = false;
    int width = 1280;
    int height = 0;       // 0: fitted to the lines, at most 220
    QColor colour{};      // invalid: pale yellow in a box, else near white
    bool hinted = false;  // the text drawn with hinted glyphs, as a game's engine draws it, not filled as outlines
};

// A BGR strip with the lines centred one below the other. Needs a QGuiApplication.
engine::BgrFrame render_strip(const StripSpec& spec);

// Items joined into visual lines, top to bottom and left to right, as the text processing joins
// them: each text stripped, one space between them.
QStringList lines_of(std::vector<text::OcrItem> items);

// Makes the offscreen Qt application that font rendering needs, once per process.
void ensure_gui();

}  // namespace tirven::testing
