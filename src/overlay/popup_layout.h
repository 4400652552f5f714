#pragma once
// Boxes of the popup layer, pure functions: a found text's physical rectangle becomes a box in the
// layer's logical coordinates (origin at the primary screen's top-left), centred over the text.
#include <QRect>
#include <QRectF>

namespace tirven::overlay {

struct PopupFrame {
    QRectF found;  // the found text in layer coordinates
    int font_px = 15;
    double width = 280;  // of the box; the document's text width is 24 less
};

// `physical` is [x, y, w, h] in physical desktop pixels; `geo` and `dpr` are the primary screen's.
PopupFrame popup_frame(const QRect& physical, int segments, const QRect& geo, double dpr);

// The box for a document `doc_height` high, kept 4 px inside the screen's left and right edges.
QRectF popup_box(const PopupFrame& frame, double doc_height, const QRect& geo);

}  // namespace tirven::overlay
