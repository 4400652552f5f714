#pragma once
// The subtitle text document: the centred rich-text block of display segments that every Turkish
// text over the game is drawn from.
#include "text/translated_segment.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QTextDocument>
#include <memory>

class QPainter;

namespace tirven::overlay {

// HTML escaping of & < > " and ' (QString::toHtmlEscaped leaves the apostrophe).
QString escape_html(const QString& text);

// The markup: one centred block in `color`, a line per segment, a speaker in ACCENT with two
// no-break spaces after it; the shadow variant is black throughout.
QString subtitle_html(const text::TranslatedSegments& segs, const QColor& color, bool shadow);

// A new document of the segments: FONT_FAMILY at `size` pixels, demi-bold, margin 0, text width
// not set. The shadow variant lays out exactly like the normal one.
std::unique_ptr<QTextDocument> subtitle_document(const text::TranslatedSegments& segs, int size, const QColor& color,
                                                 bool shadow = false);

// Room around a document's image for glyph parts that stand out of its layout box.
inline constexpr int DOCUMENT_IMAGE_MARGIN = 4;

// The document drawn at full opacity on a transparent image DOCUMENT_IMAGE_MARGIN pixels larger
// on each side, at the device pixel ratio `dpr`. Text drawn under a painter opacity below 1
// leaves Qt's glyph cache for its path filler, which is about a hundred times slower and shapes
// the glyphs differently, so faded text is drawn as this image.
QImage document_image(QTextDocument& doc, qreal dpr);

// Draws an image of document_image() with the document's top-left corner at `top_left`.
void draw_document_image(QPainter& p, const QImage& image, QPointF top_left);

}  // namespace tirven::overlay
