/*
 * Runs one pick at a time over a full-screen window. start covers the screen and takes the
 * keyboard, a press anchors origin_, moves carry current_ along, and the left release either
 * reports the rectangle or cancels when it is too small. The endings go through finish before
 * their signal is emitted. snapshot_ is null while a compositor runs, and paintEvent chooses by
 * that how the selection is uncovered.
 */
#include "overlay/region_picker.h"

#include "engine/grabber.h"
#include "overlay/overlay_constants.h"
#include "overlay/screen_geometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace tirven::overlay {
namespace {

// The screen as it is beneath our own windows, in its physical pixels.
QPixmap screen_beneath(QScreen* screen) {
    const QRect geo = screen->geometry();
    // Window and screen origin are the same here, so the origin stays and the size is scaled: 1920
    // x 1080 at a ratio of 1.5 becomes 2880 x 1620.
    const QList<int> r = physical_rect(geo.topLeft(), geo.topLeft(), QRect(QPoint(), geo.size()), screen->devicePixelRatio());
    try {
        engine::Grabber grabber({double(r[0]), double(r[1]), double(r[2]), double(r[3])});
        const engine::BgrFrame f = grabber.grab();
        // The QImage only borrows the frame's pixels, so copy() must take them before the frame
        // and the grabber go out of scope. The row length is passed because rows may be padded.
        return QPixmap::fromImage(
            QImage(f.data, f.cols, f.rows, static_cast<qsizetype>(f.step[0]), QImage::Format_BGR888).copy());
    } catch (const std::exception&) {
        // No capture of our own: the screen as Qt reads it, our windows in it.
        return screen->grabWindow(0, 0, 0, geo.width(), geo.height());
    }
}

}  // namespace

RegionPicker::RegionPicker(LayerDeps deps)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::Tool
                           // Unmanaged: mapped at once, so the keyboard grab of start() succeeds (a
                           // window manager maps later and the grab fails), and over a full-screen game.
                           | Qt::X11BypassWindowManagerHint),
      platform_(deps.platform) {
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
}

void RegionPicker::start(const QString& hint) {
    hint_ = hint;
    origin_.reset();
    current_.reset();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect geo = screen->geometry();
    screen_origin_ = geo.topLeft();
    // Without a compositor the translucent dim would be black: the screen is drawn beneath it.
    snapshot_ = platform_.compositing_active() ? QPixmap() : screen_beneath(screen);
    // The snapshot is complete before the window appears; otherwise the picker's own dim could end
    // up in the picture Qt reads.
    setGeometry(geo);
    show();
    raise();
    activateWindow();
    grabKeyboard();
    update();
}

// Callers emit after this returns, so a slot already finds the keyboard free and the window
// hidden.
void RegionPicker::finish() {
    releaseKeyboard();
    hide();
    // Each pick ends in one signal: a release that still arrives is not a second ending.
    origin_.reset();
    current_.reset();
    // Frees a whole screen of pixels between picks.
    snapshot_ = QPixmap();
}

QRect RegionPicker::selection() const {
    if (!origin_ || !current_) return {};
    // Both corners count as inside, so a drag from x 100 right to 139 is 40 wide. Drags up or to
    // the left come out with a positive size too.
    return QRect(*origin_, *current_).normalized();
}

void RegionPicker::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        finish();
        emit cancelled();
        return;
    }
    origin_ = current_ = e->position().toPoint();
    update();
}

void RegionPicker::mouseMoveEvent(QMouseEvent* e) {
    if (!origin_) return;
    current_ = e->position().toPoint();
    update();
}

void RegionPicker::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !origin_) return;
    const QRect r = selection();  // before finish forgets it
    const double d = devicePixelRatioF();
    const QPoint o = geometry().topLeft();
    finish();
    // Logical pixels. A plain click selects 1 x 1 and so ends as a cancel, as does a strip 13 px
    // high.
    if (r.width() < 40 || r.height() < 14) {
        emit cancelled();
        return;
    }
    // With screen and window at (1920, 0) and a ratio of 1.5, a selection at (10, 20) of 100 x 40
    // is reported as logical (1930, 20) with the same size, and as physical [1935, 30, 150, 60].
    emit picked(r.translated(o), physical_rect(screen_origin_, o, r, d));
}

void RegionPicker::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        finish();
        emit cancelled();
    }
}

void RegionPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!snapshot_.isNull()) p.drawPixmap(rect(), snapshot_);
    p.fillRect(rect(), QColor(8, 8, 12, 150));
    const QRect r = selection();
    if (!r.isNull()) {
        if (snapshot_.isNull()) {
            // Erases the dim inside the selection so that the live screen shows through. The
            // normal mode must come back afterwards, or the frame and the texts would erase as
            // well.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(r, Qt::transparent);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        } else {
            // The snapshot can have more pixels than the window has logical units: 2880 over 1920
            // gives 1.5, so x 100 is read from pixel 150. The lower bound of 1 prevents a division
            // by zero.
            const double sx = snapshot_.width() / double(std::max(1, width()));
            const double sy = snapshot_.height() / double(std::max(1, height()));
            p.drawPixmap(QRectF(r), snapshot_, QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy));
        }
        p.setPen(QPen(QColor(BLUE), 2));
        p.setBrush(Qt::NoBrush);
        // Moved out by one pixel, so the 2 px pen runs around the selection and not over it.
        p.drawRoundedRect(QRectF(r).adjusted(-1, -1, 1, 1), 4, 4);

        const double d = devicePixelRatioF();
        // Physical size, truncated like the reported one: 101 wide at a ratio of 1.25 reads 126.
        const QString size = QString::number(int(std::trunc(r.width() * d))) + QString::fromUtf8(" × ") +
                             QString::number(int(std::trunc(r.height() * d))) + QStringLiteral(" px");
        const QFont label_font = overlay_font(13, QFont::Normal);
        p.setFont(label_font);
        // Leaves a gap of 6 px above the selection. Near the top edge the label stops at 4 and may
        // cover part of the selection.
        const QRect label(r.left(), std::max(4, r.top() - 28), QFontMetrics(label_font).horizontalAdvance(size) + 16, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(BLUE));
        p.drawRoundedRect(label, 6, 6);
        p.setPen(Qt::white);
        p.drawText(label, Qt::AlignCenter, size);
    }
    p.setFont(overlay_font(18, QFont::DemiBold));
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawText(rect().adjusted(0, 48, 0, 0), Qt::AlignHCenter | Qt::AlignTop, hint_);
    p.setFont(overlay_font(13, QFont::Normal));
    p.setPen(QColor(0xB8, 0xB8, 0xC2));
    p.drawText(rect().adjusted(0, 78, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromUtf8("Sürükle ve bırak  •  Esc veya sağ tık: iptal"));
}

}  // namespace tirven::overlay
