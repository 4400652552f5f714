/*
 * Turns display segments into rich text and, where wanted, into an image. subtitle_document wraps
 * the markup of subtitle_html in a document whose width the caller sets. document_image and
 * draw_document_image belong together: the first shifts the text in by the margin, the second
 * takes the same margin off again.
 */
#include "overlay/subtitle_document.h"

#include "overlay/overlay_constants.h"

#include <QFont>
#include <QPainter>
#include <QStringList>

namespace tirven::overlay {

QString escape_html(const QString& text) {
    QString out;
    out.reserve(text.size());
    // One pass over the source, so the ampersands written here are not escaped again. Surrogate
    // halves pass through unchanged.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#x27;"); break;
        default: out += c;
        }
    }
    return out;
}

QString subtitle_html(const text::TranslatedSegments& segs, const QColor& color, bool shadow) {
    // The shadow differs in colour alone, which keeps its line breaks and glyph positions equal to
    // those of the normal text.
    const QString text_colour = shadow ? QStringLiteral("#000000") : color.name();
    const QString speaker_colour = shadow ? QStringLiteral("#000000") : QColor(ACCENT).name();
    QStringList rows;
    for (const auto& seg : segs) {
        QString row;
        // Without a speaker the no-break spaces are left out too, as they would push the centred
        // line off its middle.
        if (seg.speaker && !seg.speaker->isEmpty())
            row = QStringLiteral("<span style=\"color:") + speaker_colour + QStringLiteral("\">") + escape_html(*seg.speaker) +
                  QStringLiteral("</span>&nbsp;&nbsp;");
        rows.push_back(row + escape_html(seg.tr));
    }
    return QStringLiteral("<div align=\"center\" style=\"color:") + text_colour + QStringLiteral("\">") +
           rows.join(QStringLiteral("<br>")) + QStringLiteral("</div>");
}

std::unique_ptr<QTextDocument> subtitle_document(const text::TranslatedSegments& segs, int size, const QColor& color,
                                                 bool shadow) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(overlay_font(size, QFont::DemiBold));
    // With no margin, the document's size is that of its text, and callers add their own padding.
    doc->setDocumentMargin(0);
    doc->setHtml(subtitle_html(segs, color, shadow));
    return doc;
}

QImage document_image(QTextDocument& doc, qreal dpr) {
    const QSizeF size = doc.size() + QSizeF(2 * DOCUMENT_IMAGE_MARGIN, 2 * DOCUMENT_IMAGE_MARGIN);
    // A 200 x 50 document at a ratio of 2 needs 208 x 58 logical, hence 416 x 116 image pixels.
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that painting uses logical units and the text comes out at
    // full resolution.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.translate(DOCUMENT_IMAGE_MARGIN, DOCUMENT_IMAGE_MARGIN);
    doc.drawContents(&p);
    return image;
}

void draw_document_image(QPainter& p, const QImage& image, QPointF top_left) {
    p.drawImage(top_left - QPointF(DOCUMENT_IMAGE_MARGIN, DOCUMENT_IMAGE_MARGIN), image);
}

}  // namespace tirven::overlay
