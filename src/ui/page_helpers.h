#pragma once
// Small builders of page content: text labels with their style role, and images of ASSETS.
#include <QLabel>
#include <QPixmap>
#include <QString>

class QScrollArea;

namespace tirven::ui {

// A new label without a parent. `name` (if not empty) is its object name, its role in the style
// sheet. Recognised, translated, history and error texts take Qt::PlainText, so that markup in
// them is shown as typed; the automatic format is for the program's own texts with markup.
QLabel* label(const QString& text = {}, const QString& name = {}, bool wrap = false, Qt::TextFormat format = Qt::AutoText);

// `image` scaled for display at `size` logical pixels on a screen of ratio `dpr`: into a square of
// trunc(size × dpr) physical pixels, or to that height with `by_height`; smooth, tagged with `dpr`.
// A null image comes back unchanged.
QPixmap scaled_pixmap(const QPixmap& image, int size, bool by_height, qreal dpr);

// The file `name` of ASSETS, scaled by scaled_pixmap for the application's highest pixel ratio
// (1.0 without an application). A missing file gives a null pixmap.
QPixmap asset_pixmap(const QString& name, int size, bool by_height = false);

// A page's scroll area: its widget resizable, vertical scrolling only, no frame, transparent over
// the window (its inner widget named "scrollInner"), with the theme's thin scroll bar.
void style_page_scroll(QScrollArea* scroll);

}  // namespace tirven::ui
