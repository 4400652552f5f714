/*
 * Lets the user place a sample box by moving or resizing the window itself. A left press stores
 * the pointer and the window's geometry in drag_, mouse moves apply the distance from that press,
 * and the release drops drag_. The double click and the keys end the showing through finish, which
 * reports the window's geometry as it then is.
 */
#include "overlay/position_dragger.h"

#include "overlay/overlay_constants.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace tirven::overlay {

PositionDragger::PositionDragger() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Moves must arrive with no button held too, so that the cursor shows resize or move before
    // the press.
    setMouseTracking(true);
    setMinimumSize(240, 60);
}

void PositionDragger::start(const QRect& rect) {
    // A drag left over from a showing that ended with the button held must not move this one.
    drag_.reset();
    setGeometry(rect);
    show();
    raise();
    activateWindow();
    setFocus();
}

void PositionDragger::finish(bool ok) {
    // Hidden before the signal, so a slot that runs at once finds the box gone and no drag
    // pending.
    drag_.reset();
    hide();
    if (ok) emit placed(geometry());
    else
        emit cancelled();
}

bool PositionDragger::on_edge(QPoint p) const {
    // At a width of 240 the margin starts at x 227. Either margin resizes both width and height.
    return p.x() > width() - EDGE || p.y() > height() - EDGE;
}

void PositionDragger::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    // The press is kept in global coordinates because the window moves under the pointer, which
    // would shift window coordinates along with it.
    drag_ = Drag{on_edge(e->position().toPoint()), e->globalPosition().toPoint(), geometry()};
}

void PositionDragger::mouseMoveEvent(QMouseEvent* e) {
    setCursor(on_edge(e->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    if (!drag_) return;
    const QPoint delta = e->globalPosition().toPoint() - drag_->press;
    // Taken from the start size, not the last one: a 300 px wide box dragged 100 px to the left
    // stops at 240 and grows again as soon as the pointer is back within 60 px of the press.
    if (drag_->resize) resize(std::max(240, drag_->start.width() + delta.x()), std::max(60, drag_->start.height() + delta.y()));
    else
        move(drag_->start.topLeft() + delta);
}

void PositionDragger::mouseReleaseEvent(QMouseEvent*) {
    drag_.reset();
}

// Qt's default handler would treat the second click as another press and begin a drag.
void PositionDragger::mouseDoubleClickEvent(QMouseEvent*) {
    finish(true);
}

void PositionDragger::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) finish(true);
    else if (e->key() == Qt::Key_Escape)
        finish(false);
}

void PositionDragger::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPen frame(QColor(BLUE), 2);
    frame.setStyle(Qt::DashLine);
    p.setPen(frame);
    p.setBrush(QColor(10, 10, 14, 215));
    p.drawRoundedRect(r, 12, 12);

    // A third of the height: 20 px at the minimum height of 60, and 30 px from a height of 90 on.
    p.setFont(overlay_font(std::max(16, std::min(30, height() / 3)), QFont::DemiBold));
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawText(r.adjusted(12, 6, -12, -22), Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8("Çeviri burada görünecek"));
    p.setFont(overlay_font(12, QFont::Normal));
    p.setPen(QColor(ACCENT));
    p.drawText(r.adjusted(10, 0, -10, -6), Qt::AlignBottom | Qt::AlignHCenter,
               QString::fromUtf8("Sürükle · köşeden boyutlandır · Enter kaydet · Esc vazgeç"));
    p.fillRect(QRectF(r.right() - 10, r.bottom() - 10, 8, 8), QColor(BLUE));
}

}  // namespace tirven::overlay
