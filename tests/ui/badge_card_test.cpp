// The status badge and the card.
#include "ui/card.h"
#include "ui/status_badge.h"

#include "ui/theme.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>

namespace tirven::ui {
namespace {

using testing::pixel;
using testing::render;

// Inside a card, as on a page: the badge's margins and the dot's ground are card2 too.
TEST(StatusBadge, UnsetBadgeShowsTheDotOnCard2) {
    Card card;
    // Made with new because adding it to the card's layout gives the card ownership; the card
    // deletes it at the end of the test.
    auto* badge = new StatusBadge;
    card.lay()->addWidget(badge);
    card.resize(260, 80);
    card.show();
    EXPECT_EQ(badge->dot()->text(), "●");
    EXPECT_TRUE(badge->text()->text().isEmpty());
    const QImage image = render(card);
    const QRect r = badge->geometry();
    // Six pixels in from the left edge at mid-height lies before the dot, so the colour comes from
    // the badge's own background and not from a label.
    EXPECT_EQ(pixel(image, r.left() + 6, r.center().y()), C()["card2"]);  // the margin: the badge itself
    EXPECT_EQ(pixel(image, r.right() - 20, r.center().y()), C()["card2"]);
}

TEST(StatusBadge, SetReplacesTheDotColourAndShowsPlainText) {
    StatusBadge badge;
    // A first state, so that the second call has something to replace; the exact style sheet
    // compared below leaves no room for a leftover accent2.
    badge.set(QStringLiteral("Model yükleniyor…"), C()["accent2"]);
    badge.set(QStringLiteral("<b>Hazır</b>"), C()["ok"]);
    EXPECT_EQ(badge.dot()->styleSheet(), "color:" + C()["ok"] + ";background:transparent");
    EXPECT_EQ(badge.text()->text(), "<b>Hazır</b>");
    // With plain text the tags appear as typed; a label left on automatic detection would take
    // them for bold markup.
    EXPECT_EQ(badge.text()->textFormat(), Qt::PlainText);
    badge.resize(240, 40);
    badge.show();
    const QImage image = render(badge);
    // Counts exact matches in the left 40 columns. The dot's smoothed edge blends with the ground
    // and doesn't match, hence a low threshold instead of an exact area.
    int dot = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 40; ++x) dot += pixel(image, x, y) == C()["ok"];
    EXPECT_GT(dot, 10);
}

TEST(Card, TitlesUpperCasedWithoutTheTurkishLocale) {
    // The default locale is global to the process, so it is kept here and put back at the end for
    // the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Turkish rules would turn "i" into a dotted capital; the expected headings have the plain
    // "I", as in "DIĞER". The last case also grows by a letter, since "ß" becomes "SS".
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("Son çeviriler"), QStringLiteral("SON ÇEVIRILER")},
        {QStringLiteral("Diğer"), QStringLiteral("DIĞER")},
        {QStringLiteral("Canlı önizleme"), QStringLiteral("CANLI ÖNIZLEME")},
        {QStringLiteral("Ekranda kalma süresi"), QStringLiteral("EKRANDA KALMA SÜRESI")},
        {QStringLiteral("Straße"), QStringLiteral("STRASSE")},
    };
    for (const auto& [title, shown] : cases) {
        Card card(title);
        ASSERT_EQ(card.lay()->count(), 1);
        auto* heading = qobject_cast<QLabel*>(card.lay()->itemAt(0)->widget());
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->text(), shown);
        EXPECT_EQ(heading->objectName(), "cardTitle");
    }
    QLocale::setDefault(before);
}

TEST(Card, UntitledCardStartsEmpty) {
    // A null and an empty string are different QString states, but both mean no title and must add
    // no heading.
    for (const QString& title : {QString(), QStringLiteral("")}) {
        Card card(title);
        EXPECT_EQ(card.objectName(), "card");
        EXPECT_EQ(card.lay()->count(), 0);
        auto* row = new QLabel(QStringLiteral("satır"));
        card.lay()->addWidget(row);
        EXPECT_EQ(card.lay()->itemAt(0)->widget(), row);
    }
    Card card(QStringLiteral("Motor"));
    EXPECT_EQ(card.lay()->contentsMargins(), QMargins(18, 16, 18, 16));
    EXPECT_EQ(card.lay()->spacing(), 10);
}

TEST(Card, DrawsTheCardSurfaceAndBorder) {
    Card card(QStringLiteral("Motor"));
    card.resize(200, 100);
    card.show();
    const QImage image = render(card);
    // With a bottom margin of 16, the rows from 84 on in this 100 pixel high card hold no content,
    // so row 90 shows the bare surface. Row 0 is the border.
    EXPECT_EQ(pixel(image, 100, 90), C()["card"]);
    EXPECT_EQ(pixel(image, 100, 0), C()["line"]);
}

}  // namespace
}  // namespace tirven::ui
