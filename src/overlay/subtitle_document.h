#pragma once
// The subtitle text document: the centred rich-text block of display segments that every Turkish
// text over the game is drawn from.
#include "overlay/display_segments.h"

#include <QColor>
#include <QString>
#include <QTextDocument>
#include <memory>

namespace tirven::overlay {

// HTML escaping of & < > " and ' (QString::toHtmlEscaped leaves the apostrophe).
QString escape_html(const QString& text);

// The markup: one centred block in `color`, a line per segment, a speaker in ACCENT with two
// no-break spaces after it; the shadow variant is black throughout.
QString subtitle_html(const DisplaySegments& segs, const QColor& color, bool shadow);

// A new document of the segments: FONT_FAMILY at `size` pixels, demi-bold, margin 0, text width
// not set. The shadow variant lays out exactly like the normal one.
std::unique_ptr<QTextDocument> subtitle_document(const DisplaySegments& segs, int size, const QColor& color,
                                                 bool shadow = false);

}  // namespace tirven::overlay
