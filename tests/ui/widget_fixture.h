#pragma once
// What the widget tests share: the generated assets folder and pixels of a rendered widget.
#include <QColor>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <ostream>

namespace tirven::testing {

const std::filesystem::path& assets_dir();

// The widget as it paints itself, at one physical pixel per logical pixel.
inline QImage render(QWidget& w) {
    if (!w.isVisible()) w.ensurePolished();
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QString hex(const QColor& c) {
    return c.name(QColor::HexRgb).toUpper();
}

inline QString pixel(const QImage& image, int x, int y) {
    return hex(image.pixelColor(x, y));
}

}  // namespace tirven::testing

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
