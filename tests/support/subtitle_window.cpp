/*
 * Shows outlined white subtitle lines on a plain shade and gives GUI tests two ways to wait:
 * sync_display for the X server to catch up, spin_until for a condition that needs Qt's event loop
 * to run.
 */
#include "support/subtitle_window.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include "platform/xcb_reply.h"

#include <cstdlib>

namespace tirven::testing {

SubtitleWindow::SubtitleWindow(const std::array<int, 4>& rect)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint) {
    setGeometry(rect[0], rect[1], rect[2], rect[3]);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SubtitleWindow::show_lines(const QStringList& lines, int shade) {
    lines_ = lines;
    shade_ = shade;
    if (!isVisible()) show();
    // Paints at once, where update() would only queue a paint that the synchronising below could
    // miss.
    repaint();
    sync_display();
}

void SubtitleWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(shade_, shade_, shade_ + 6));
    QFont font("DejaVu Sans");
    font.setPixelSize(34);
    const QFontMetrics fm(font);
    const int step = fm.height() + 6;
    // Centres the block and then moves down to the first baseline: two lines with a step of 46 in
    // a height of 300 start at 104 plus the ascent.
    int y = (height() - step * int(lines_.size())) / 2 + fm.ascent();
    for (const auto& line : lines_) {
        QPainterPath path;
        path.addText((width() - fm.horizontalAdvance(line)) / 2, y, font, line);
        // Stroked first, so that the fill covers the inner half of the 4 px pen and 2 px of
        // outline remain.
        p.strokePath(path, QPen(Qt::black, 4));
        p.fillPath(path, Qt::white);
        y += step;
    }
}

void sync_display() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) std::abort();  // needs the xcb platform
    platform::round_trip(x11->connection());
}

bool spin_until(const std::function<bool()>& done, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asked once more, so a condition met during the last round of events counts even after the
    // deadline.
    return done();
}

}  // namespace tirven::testing
