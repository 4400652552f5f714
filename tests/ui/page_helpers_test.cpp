// label() and the images of the assets folder.
#include "ui/page_helpers.h"

#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace tirven::ui {
namespace {

TEST(Label, NameWrapAndTextFormat) {
    struct Case {
        const char* name;
        QString object_name;
        bool wrap;
        Qt::TextFormat format;
    };
    // A null name and an empty one must both leave the object name empty; Qt compares the two as
    // equal.
    const std::vector<Case> cases = {
        {"text only", QString(), false, Qt::AutoText},
        {"empty name is no name", QStringLiteral(""), false, Qt::AutoText},
        {"muted and wrapping", QStringLiteral("muted"), true, Qt::AutoText},
        {"plain text", QStringLiteral("tr"), true, Qt::PlainText},
    };
    for (const auto& c : cases) {
        // The label is made without a parent, so the unique_ptr is its sole owner; the parent
        // check below guards that, since a parent would delete it too.
        std::unique_ptr<QLabel> l(label(QStringLiteral("Merhaba"), c.object_name, c.wrap, c.format));
        EXPECT_EQ(l->text(), "Merhaba") << c.name;
        EXPECT_EQ(l->objectName(), c.object_name.isNull() ? QString() : c.object_name) << c.name;
        EXPECT_EQ(l->wordWrap(), c.wrap) << c.name;
        EXPECT_EQ(l->textFormat(), c.format) << c.name;
        EXPECT_EQ(l->parent(), nullptr) << c.name;
    }
}

// Recognised text with markup must show as typed, not as italics.
TEST(Label, PlainTextShowsMarkupAsTyped) {
    std::unique_ptr<QLabel> plain(label(QStringLiteral("<i>Move</i>"), {}, false, Qt::PlainText));
    std::unique_ptr<QLabel> automatic(label(QStringLiteral("<i>Move</i>")));
    plain->adjustSize();
    automatic->adjustSize();
    // As plain text the seven characters of the two tags are drawn as well, while automatic
    // detection takes them as markup and draws only the word, so the plain label must be wider.
    EXPECT_GT(plain->sizeHint().width(), automatic->sizeHint().width());
}

TEST(Pixmap, ScaledForThePixelRatio) {
    QPixmap square(256, 256);
    square.fill(Qt::red);
    QPixmap wide(300, 60);
    wide.fill(Qt::blue);
    struct Case {
        const char* name;
        const QPixmap* image;
        int size;
        bool by_height;
        qreal dpr;
        QSize physical;
    };
    // Sizes are in physical pixels, fractions dropped: 38 * 1.25 = 47.5 gives 47. The wide image
    // keeps its 5:1 shape, so a 38 pixel square holds it at 38 by 7 (7.6 cut), and by height at
    // ratio 2 it is 24 * 2 = 48 high and 240 wide.
    const std::vector<Case> cases = {
        {"icon at 1.25", &square, 38, false, 1.25, {47, 47}},
        {"icon at 1", &square, 38, false, 1.0, {38, 38}},
        {"wide into a square", &wide, 38, false, 1.0, {38, 7}},
        {"wordmark by height at 2", &wide, 24, true, 2.0, {240, 48}},
        {"wordmark by height at 1.5", &wide, 24, true, 1.5, {180, 36}},
    };
    for (const auto& c : cases) {
        const QPixmap p = scaled_pixmap(*c.image, c.size, c.by_height, c.dpr);
        EXPECT_EQ(p.size(), c.physical) << c.name;
        EXPECT_DOUBLE_EQ(p.devicePixelRatio(), c.dpr) << c.name;
    }
    // A null image has no proportions to scale by and must come back null.
    EXPECT_TRUE(scaled_pixmap(QPixmap(), 38, false, 2.0).isNull());
}

TEST(Pixmap, ReadsTheAssetsFolder) {
    // The expected sizes follow the application's own ratio, so the test does not depend on the
    // screen it runs on.
    const qreal dpr = qApp->devicePixelRatio();
    const QPixmap icon = asset_pixmap(QStringLiteral("icon_256.png"), 38);
    EXPECT_EQ(icon.size(), QSize(int(38 * dpr), int(38 * dpr)));
    EXPECT_DOUBLE_EQ(icon.devicePixelRatio(), dpr);
    // Only the height is fixed when scaling by height; the width follows from the file's
    // proportions.
    EXPECT_EQ(asset_pixmap(QStringLiteral("wide.png"), 24, true).height(), int(24 * dpr));
    EXPECT_TRUE(asset_pixmap(QStringLiteral("missing.png"), 38).isNull());
}

}  // namespace
}  // namespace tirven::ui
