// The subtitle text document: its markup, escaping, the shadow variant's layout and its image.
#include "overlay/subtitle_document.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTextBlock>

namespace tirven::overlay {
namespace {

const QColor WHITE(0xFF, 0xFF, 0xFF);

// Compares the whole markup string, so a change in attribute order or spacing fails here even if
// it renders the same.
TEST(SubtitleDocument, Markup) {
    struct Case {
        const char* name;
        text::TranslatedSegments segs;
        bool shadow;
        QString html;
    };
    // An empty speaker counts as none, so no coloured span and no gap appear. A speaker with an
    // empty text keeps both. Segments are joined by one <br> inside a single div, with none after
    // the last. In the shadow variant the name loses its own colour too, since a blue name would
    // show through as a coloured shadow.
    const Case cases[] = {
        {"no speaker",
         {{.speaker = std::nullopt, .tr = "Merhaba"}},
         false,
         R"(<div align="center" style="color:#ffffff">Merhaba</div>)"},
        {"empty speaker",
         {{.speaker = QString(""), .tr = "Merhaba"}},
         false,
         R"(<div align="center" style="color:#ffffff">Merhaba</div>)"},
        {"speaker",
         {{.speaker = QString("Ayla"), .tr = "Gel"}},
         false,
         R"(<div align="center" style="color:#ffffff"><span style="color:#7db8ff">Ayla</span>&nbsp;&nbsp;Gel</div>)"},
        {"two lines, each with its speaker",
         {{.speaker = QString("A"), .tr = "bir"}, {.speaker = QString("B"), .tr = "iki"}},
         false,
         R"(<div align="center" style="color:#ffffff"><span style="color:#7db8ff">A</span>&nbsp;&nbsp;bir<br>)"
         R"(<span style="color:#7db8ff">B</span>&nbsp;&nbsp;iki</div>)"},
        {"speaker with an empty text",
         {{.speaker = QString("Ayla"), .tr = ""}},
         false,
         R"(<div align="center" style="color:#ffffff"><span style="color:#7db8ff">Ayla</span>&nbsp;&nbsp;</div>)"},
        {"no segments", {}, false, R"(<div align="center" style="color:#ffffff"></div>)"},
        {"shadow: the speaker is black too",
         {{.speaker = QString("Ayla"), .tr = "Gel"}},
         true,
         R"(<div align="center" style="color:#000000"><span style="color:#000000">Ayla</span>&nbsp;&nbsp;Gel</div>)"},
    };
    for (const Case& c : cases) EXPECT_EQ(subtitle_html(c.segs, WHITE, c.shadow), c.html) << c.name;
}

TEST(SubtitleDocument, EscapesEveryMarkupCharacter) {
    // Both kinds of quote are escaped as well, so the result would also be harmless inside a
    // quoted attribute.
    EXPECT_EQ(escape_html(R"(<b>Tom & "Jerry"</b> 'n')"), "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt; &#x27;n&#x27;");
    // If the ampersand were replaced after the angle brackets, "<" would first become "&lt;" and
    // then "&amp;lt;", and the reader would see the entity instead of the character.
    EXPECT_EQ(escape_html("&amp;"), "&amp;amp;");  // the ampersand first
    // Markup in speaker and text is shown literally.
    auto doc = subtitle_document({{.speaker = QString("<i>Kim</i>"), .tr = "<b>Dur</b> & bak"}}, 30, WHITE);
    // The round trip through the document proves that the tags were neither applied nor dropped.
    // The two plain spaces are the non-breaking ones of the markup, as toPlainText() returns them.
    EXPECT_EQ(doc->toPlainText(), QString("<i>Kim</i>  <b>Dur</b> & bak"));
}

TEST(SubtitleDocument, FontMarginAndLines) {
    auto doc = subtitle_document({{.speaker = std::nullopt, .tr = "bir"}, {.speaker = QString("B"), .tr = "iki"}}, 29, WHITE);
    EXPECT_EQ(doc->defaultFont().pixelSize(), 29);
    EXPECT_EQ(doc->defaultFont().weight(), QFont::DemiBold);
    // This is the family asked for, not the one the system may substitute, so the check holds on a
    // machine without that font.
    EXPECT_EQ(doc->defaultFont().family(), "Segoe UI");
    // A QTextDocument has a margin of its own unless it is cleared. Any margin would shift the
    // text away from the corner it is drawn at and add to its height.
    EXPECT_EQ(doc->documentMargin(), 0);
    EXPECT_EQ(doc->blockCount(), 1);  // line breaks, not paragraphs
    // The alignment flags may also carry vertical bits, so only the horizontal part is compared.
    EXPECT_EQ(doc->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(doc->toPlainText(), QString("bir\nB  iki"));
}

// The shadow is a second document with the same words. If it wrapped at another word or had
// another size, it would not line up with the text it belongs to.
TEST(SubtitleDocument, ShadowLaysOutLikeTheText) {
    const text::TranslatedSegments segs{{.speaker = QString("Ayla"), .tr = "Şu kapıyı açık bırakma, içeri soğuk giriyor"}};
    auto text = subtitle_document(segs, 30, WHITE);
    auto shadow = subtitle_document(segs, 30, WHITE, true);
    // Both get the same width before anything is measured, because the size of a document depends
    // on the width it wraps at.
    for (auto* d : {text.get(), shadow.get()}) d->setTextWidth(300);
    EXPECT_EQ(text->size(), shadow->size());
    EXPECT_EQ(text->idealWidth(), shadow->idealWidth());
    // Makes sure the text really wrapped. Equal sizes of two single lines would not show that the
    // break falls alike in both.
    EXPECT_GT(text->size().height(), 60);  // wrapped to two lines at 300 px
}

// A transparent canvas of 420 x 160 logical pixels at `dpr`, painted by `paint`.
template <typename Paint>
QImage canvas(qreal dpr, Paint paint) {
    // The image size is in device pixels: at a ratio of 1.5 it is 630 x 240.
    QImage img(QSize(420, 160) * dpr, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that the painter works in logical pixels and the same
    // offsets serve every ratio.
    img.setDevicePixelRatio(dpr);
    // A new QImage holds undefined pixels. Without the fill, two canvases could differ where
    // nothing was painted.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    paint(p);
    return img;
}

TEST(SubtitleDocument, ImageDrawsWhatTheDocumentDraws) {
    // Wrapped lines, a speaker, descenders and a glyph at each edge of the layout box.
    const text::TranslatedSegments segs{{.speaker = QString("Ayla"), .tr = "Şu kapıyı açık bırakma, içeri soğuk giriyor"},
                                        {.speaker = std::nullopt, .tr = "ğjy W"}};
    // Corners on whole device pixels.
    struct Case {
        qreal dpr;
        QPointF at;
        bool shadow;
    };
    // Each corner times its ratio is whole: (10, 6) at 1.5 is (15, 9), (-2, 2) at 1.5 is (-3, 3)
    // and (7, 3.5) at 2 is (14, 7). A corner between pixels would need resampling, and the exact
    // comparison below could not hold. The negative corner also covers an image cut off at the
    // canvas edge.
    const Case cases[] = {
        {1.0, {10, 6}, false}, {1.0, {0, 0}, true}, {1.5, {10, 6}, false}, {1.5, {-2, 2}, true}, {2.0, {7, 3.5}, false},
    };
    for (const Case& c : cases) {
        auto doc = subtitle_document(segs, 26, WHITE, c.shadow);
        // The wrap width has to be set before the image is made, as both drawings use the layout
        // the document has at that time.
        doc->setTextWidth(380);
        const QImage image = document_image(*doc, c.dpr);
        EXPECT_EQ(image.devicePixelRatio(), c.dpr);
        const QImage direct = canvas(c.dpr, [&](QPainter& p) {
            // drawContents() paints from the document's own origin, so the painter is moved to the
            // corner first.
            p.translate(c.at);
            doc->drawContents(&p);
        });
        const QImage drawn = canvas(c.dpr, [&](QPainter& p) { draw_document_image(p, image, c.at); });
        // QImage equality is exact, pixel for pixel, with no tolerance for rounding or blending
        // differences.
        EXPECT_EQ(drawn, direct) << "dpr " << c.dpr << " at " << c.at.x() << "," << c.at.y();
    }
}

}  // namespace
}  // namespace tirven::overlay
