/*
 * Draws subtitle lines over a chosen backdrop with Qt and hands the picture on as a BGR frame, and
 * joins recognised items back into lines that can be compared with the drawn ones. Rendering first
 * makes sure a Qt application exists, then paints backdrop, line decoration and glyphs in that
 * order, since each covers what lies beneath. One random generator, seeded from the text's length,
 * serves the whole picture.
 */
#include "engine/strip_render.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <algorithm>
#include <opencv2/imgproc.hpp>

namespace tirven::testing {

void ensure_gui() {
    // An application made elsewhere is used as it is. Otherwise the platform must be set before
    // construction, and the arguments are static because Qt keeps referring to them while the
    // application lives.
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tirven-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
}

namespace {

void paint_backdrop(QPainter& p, const QRect& r, Backdrop b, QRandomGenerator& rnd) {
    switch (b) {
    case Backdrop::Dark: p.fillRect(r, QColor(18, 16, 24)); break;
    case Backdrop::Bright: p.fillRect(r, QColor(205, 220, 235)); break;
    case Backdrop::Gradient: {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor(230, 200, 40));
        g.setColorAt(1, QColor(90, 30, 200));
        p.fillRect(r, g);
        break;
    }
    case Backdrop::Busy:
        p.fillRect(r, QColor(70, 90, 60));
        for (int i = 0; i < 25; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(rnd.bounded(256), rnd.bounded(256), rnd.bounded(256)));
            // Shapes may start up to 40 pixels left of the strip and 20 above it, so some are cut
            // by its edges.
            const QRect shape(rnd.bounded(r.width()) - 40, rnd.bounded(r.height()) - 20, 40 + rnd.bounded(260),
                              20 + rnd.bounded(90));
            if (i % 2) p.drawEllipse(shape);
            else
                p.drawRect(shape);
        }
        break;
    case Backdrop::Leaves: {
        p.fillRect(r, QColor(20, 45, 18));
        p.setPen(Qt::NoPen);
        const QColor greens[] = {{30, 70, 25}, {60, 110, 40}, {90, 140, 50}, {130, 170, 70}, {170, 200, 110}};
        // One leaf per 300 pixels of area: 1280 by 220 gives 938 leaves and 31 specks. The specks
        // come last in the loop, so they lie on top.
        const int leaves = r.width() * r.height() / 300;
        for (int i = 0; i < leaves + leaves / 30; ++i) {
            const bool speck = i >= leaves;
            const int size = speck ? 4 + rnd.bounded(8) : 8 + rnd.bounded(26);
            p.setBrush(speck ? QColor(240, 248, 220) : greens[rnd.bounded(5)]);
            p.drawEllipse(rnd.bounded(r.width()) - size / 2, rnd.bounded(r.height()) - size / 2, size,
                          size / 2 + rnd.bounded(size));
        }
        break;
    }
    case Backdrop::Noise: break;  // filled pixel by pixel before painting
    }
}

}  // namespace

engine::BgrFrame render_strip(const StripSpec& spec) {
    ensure_gui();
    QFont font(spec.family);
    font.setPixelSize(spec.pixel_size);
    font.setBold(spec.bold);
    const QFontMetrics fm(font);
    const int line_h = fm.height() * 5 / 4;
    // A line takes 5/4 of the font's height. With a font height of 38 that is 47, so two lines
    // give 134 and four would give 228, capped at 220. A height set in the spec is not capped.
    const int height = spec.height ? spec.height : std::min(220, line_h * static_cast<int>(spec.lines.size()) + 40);
    QImage img(spec.width, height, QImage::Format_RGB32);
    QRandomGenerator rnd(static_cast<quint32>(spec.lines.join("|").size() * 7919));
    if (spec.backdrop == Backdrop::Noise)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < spec.width; ++x) {
                // With v from 60 to 179 the channels stay within 40 to 199, so none overflows.
                const int v = 60 + rnd.bounded(120);
                img.setPixel(x, y, qRgb(v, v - 20, v + 20));
            }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint_backdrop(p, img.rect(), spec.backdrop, rnd);
    // Centres the block of lines, then each line's text within its 5/4 space. For height 134, two
    // lines of 47, font height 38 and ascent 30: 20 + 30 + 4 = 54.
    int baseline = (height - line_h * static_cast<int>(spec.lines.size())) / 2 + fm.ascent() + (line_h - fm.height()) / 2;
    for (const QString& line : spec.lines) {
        const int x = (spec.width - fm.horizontalAdvance(line)) / 2;
        QPainterPath path;
        path.addText(x, baseline, font, line);
        switch (spec.style) {
        // The stroke is centred on the glyph's edge and the fill below covers its inner half,
        // leaving about 1.5 pixels of black outside.
        case Style::Outline: p.strokePath(path, QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); break;
        case Style::Shadow: p.fillPath(path.translated(3, 3), QColor(0, 0, 0, 200)); break;
        case Style::Boxed:
            p.fillRect(QRect(x - 12, baseline - fm.ascent() - 4, fm.horizontalAdvance(line) + 24, fm.height() + 8),
                       QColor(0, 0, 0, 190));
            break;
        case Style::Plain: break;
        }
        const QColor fallback = spec.style == Style::Boxed ? QColor(255, 232, 110) : QColor(250, 250, 250);
        const QColor colour = spec.colour.isValid() ? spec.colour : fallback;
        if (spec.hinted) {
            p.setFont(font);
            p.setPen(colour);
            p.drawText(x, baseline, line);
        } else {
            p.fillPath(path, colour);
        }
        baseline += line_h;
    }
    p.end();
    // Only a view of the QImage's memory, with its row stride. The conversion writes into a buffer
    // of its own, so the returned frame outlives the image.
    const cv::Mat bgra(img.height(), img.width(), CV_8UC4, img.bits(), static_cast<std::size_t>(img.bytesPerLine()));
    engine::BgrFrame bgr;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

QStringList lines_of(std::vector<text::OcrItem> items) {
    // Sorting comes before any pointer is taken; afterwards `items` must stay unchanged, as the
    // rows point into it.
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.y_centre < b.y_centre; });
    std::vector<std::pair<double, std::vector<const text::OcrItem*>>> rows;
    for (const text::OcrItem& it : items) {
        // Compared with the row's first item, not its latest. With heights of 20 and centres 50,
        // 58 and 62, the second joins the first, but the third is 12 away and opens a new row.
        if (!rows.empty() && std::abs(it.y_centre - rows.back().first) < it.height / 2) rows.back().second.push_back(&it);
        else
            rows.push_back({it.y_centre, {&it}});
    }
    QStringList out;
    for (auto& [y, row] : rows) {
        std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->x_left < b->x_left; });
        QStringList parts;
        for (auto* it : row) parts << it->text.trimmed();
        out << parts.join(' ');
    }
    return out;
}

}  // namespace tirven::testing
