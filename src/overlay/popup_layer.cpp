/*
 * Lays out and paints the popup boxes. set_items does the measuring once per list: popup_frame
 * fixes the font and width, the document wrapped to that width gives the height, and popup_box
 * turns both into the box. paintEvent then draws the kept boxes and documents without any layout
 * of its own. The layer's geometry is the whole primary screen, so box coordinates serve as paint
 * coordinates unchanged.
 */
#include "overlay/popup_layer.h"

#include "overlay/overlay_constants.h"
#include "overlay/popup_layout.h"
#include "overlay/subtitle_document.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace tirven::overlay {

PopupLayer::PopupLayer(LayerDeps deps) : LayerWindow(deps) {
    // The watcher's show signal reaches set_items queued from its own thread.
    qRegisterMetaType<QList<watcher::PopupItem>>();
}

void PopupLayer::set_items(const QList<watcher::PopupItem>& items) {
    if (items.isEmpty()) {
        items_.clear();
        hide_layer();
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect geo = screen->geometry();
    const double dpr = screen->devicePixelRatio();
    std::vector<Item> fresh;
    QRegion painted;
    for (const watcher::PopupItem& item : items) {
        const PopupFrame frame = popup_frame(item.rect, static_cast<int>(item.segs.size()), geo, dpr);
        auto doc = subtitle_document(item.segs, frame.font_px, QColor(0xFF, 0xFF, 0xFF));
        // 12 px of padding on either side, matching the shift in paintEvent. The width must be set
        // before size() is read, as the wrapping decides the height.
        doc->setTextWidth(frame.width - 24);
        const QRectF box = popup_box(frame, doc->size().height(), geo);
        QPainterPath outline;  // the frame's pen reaches a pixel past the box
        outline.addRoundedRect(box.adjusted(-1, -1, 1, 1), 10, 10);
        painted |= QRegion(outline.toFillPolygon().toPolygon());
        fresh.push_back({box, std::move(doc)});
    }
    items_ = std::move(fresh);
    setGeometry(geo);
    set_painted_region(painted);
    show_layer(true);
    update();
}

void PopupLayer::paintEvent(QPaintEvent*) {
    if (items_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (const Item& item : items_) {
        p.setPen(QPen(QColor(ACCENT), 1.5));
        p.setBrush(QColor(10, 10, 14, 235));
        p.drawRoundedRect(item.box, 10, 10);
        p.save();
        // The box can be taller than its text, since it also covers the found text: a 40 px
        // document in a 60 px box starts 10 px below the top.
        p.translate(item.box.left() + 12, item.box.top() + (item.box.height() - item.doc->size().height()) / 2);
        item.doc->drawContents(&p);
        p.restore();
    }
}

}  // namespace tirven::overlay
