#pragma once
// Subtitle strips rendered with Qt's painter, as a game or video player would draw them.
#include <QString>
#include <QStringList>

#include "engine/frame.h"

namespace tirven::test {

enum class Style { Outline, Shadow, Boxed, Plain };
enum class Backdrop { Dark, Bright, Gradient, Busy, Noise };

struct StripSpec {
    QStringList lines;
    QString family = "DejaVu Sans";
    int pixel_size = 32;
    Style style = Style::Outline;
    Backdrop backdrop = Backdrop::Dark;
    bool bold = false;
    int width = 1280;
};

// A BGR strip with the lines centred one below the other. Needs a QGuiApplication.
engine::BgrFrame render_strip(const StripSpec& spec);

// Makes the offscreen Qt application that font rendering needs, once per process.
void ensure_gui();

}  // namespace tirven::test
