/*
 * Draws a visual novel's scene into a window or, through the static paint_scene, onto the painter
 * it is given. show_dialogue stores the speaker, line and letter count, forces a paint and waits
 * for the X server; paintEvent hands that state to paint_scene. rows() uses the same font and box
 * as the painting, so its row breaks are the ones drawn.
 */
#include "support/novel_window.h"

#include "support/subtitle_window.h"

#include <QFont>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QStringList>

namespace tirven::testing {
namespace {

constexpr int BOX_TOP = 60;  // the dialogue box, under the name box
constexpr int TEXT_LEFT = 90;
constexpr int TEXT_SIZE = 33;  // the game's DejaVu Sans at 33 px
constexpr int NAME_SIZE = 30;
constexpr int MENU_SIZE = 22;

// The line broken into rows that fit `width`, at word boundaries.
QStringList wrap(const QString& line, const QFontMetrics& fm, int width) {
    // Filled greedily: with room for 10 equally wide letters, "the quick fox" gives "the quick"
    // and "fox". A word wider than `width` gets a row to itself, and an empty line gives no rows.
    QStringList rows;
    QString row;
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts)) {
        const QString longer = row.isEmpty() ? word : row + u' ' + word;
        if (!row.isEmpty() && fm.horizontalAdvance(longer) > width) {
            rows << row;
            row = word;
        } else {
            row = longer;
        }
    }
    if (!row.isEmpty()) rows << row;
    return rows;
}

// The dialogue box of a scene of `size`.
QRect dialogue_box(const QSize& size) {
    return QRect(30, BOX_TOP, size.width() - 60, size.height() - BOX_TOP - 10);
}

}  // namespace

NovelWindow::NovelWindow(const std::array<int, 4>& rect)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint) {
    setGeometry(rect[0], rect[1], rect[2], rect[3]);
    // Qt does not clear the window before a paint; the sky covers all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void NovelWindow::show_dialogue(const QString& speaker, const QString& line, int letters) {
    speaker_ = speaker;
    line_ = line;
    letters_ = letters < 0 ? int(line.size()) : letters;
    if (!isVisible()) show();
    repaint();
    sync_display();
}

void NovelWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_scene(p, size(), speaker_, line_, letters_);
}

QStringList NovelWindow::rows(const QString& line, const QSize& size) {
    QFont text("DejaVu Sans");
    text.setPixelSize(TEXT_SIZE);
    const QRect box = dialogue_box(size);
    // The text's left margin in the box, 90 - 30 = 60, is repeated on the right: a scene 1280 px
    // wide has a box of 1220 px and 1100 px for text.
    return wrap(line, QFontMetrics(text), box.width() - 2 * (TEXT_LEFT - box.left()));
}

void NovelWindow::paint_scene(QPainter& p, const QSize& size, const QString& speaker, const QString& line, int letters) {
    const int w = size.width(), h = size.height();
    p.setRenderHint(QPainter::Antialiasing);
    // The scene behind: an evening sky over a street.
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(250, 170, 120));
    sky.setColorAt(1, QColor(90, 70, 110));
    p.fillRect(QRect(QPoint(0, 0), size), sky);
    for (int i = 0; i < 12; ++i) p.fillRect(40 + i * 110, 10 + (i % 3) * 12, 70, h, QColor(70 + i * 5, 60, 80));

    const QRect box = dialogue_box(size);
    p.fillRect(box, QColor(15, 15, 35, 215));
    if (!speaker.isEmpty()) {
        QFont name("DejaVu Sans");
        name.setPixelSize(NAME_SIZE);
        const QFontMetrics fm(name);
        // Ends where the dialogue box begins, whatever the font's height, because its top moves up
        // by as much as it is tall.
        const QRect name_box(60, BOX_TOP - fm.height() - 14, fm.horizontalAdvance(speaker) + 40, fm.height() + 14);
        p.fillRect(name_box, QColor(60, 30, 70, 235));
        p.setFont(name);
        p.setPen(QColor(255, 220, 240));
        p.drawText(name_box, Qt::AlignCenter, speaker);
    }
    QFont text("DejaVu Sans");
    text.setPixelSize(TEXT_SIZE);
    const QFontMetrics fm(text);
    p.setFont(text);
    p.setPen(Qt::white);
    int left = letters;
    int y = BOX_TOP + 20 + fm.ascent();
    for (const QString& row : rows(line, size)) {
        if (left <= 0) break;
        p.drawText(TEXT_LEFT, y, row.left(left));
        // The extra one is the space dropped at the break. With "ab cd" split into two rows and 4
        // letters, the first row leaves 4 - 3 = 1, so "c" follows.
        left -= int(row.size()) + 1;
        y += fm.height() + 6;
    }
    QFont menu("DejaVu Sans");
    menu.setPixelSize(MENU_SIZE);
    const QFontMetrics mm(menu);
    p.setFont(menu);
    p.setPen(QColor(170, 170, 185));
    const QStringList buttons = MENU.split(u' ');
    // Summed before drawing, because the row's start depends on its whole width.
    int width_all = 0;
    for (const auto& b : buttons) width_all += mm.horizontalAdvance(b) + 40;
    int x = (w - width_all) / 2;
    for (const auto& b : buttons) {
        p.drawText(x, box.bottom() - 12, b);
        x += mm.horizontalAdvance(b) + 40;
    }
}

}  // namespace tirven::testing
