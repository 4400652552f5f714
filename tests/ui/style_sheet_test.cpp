// The application style sheet: its rules, the colours they take and what Qt makes of them.
#include "ui/style_sheet.h"

#include "ui/object_names.h"
#include "ui/page_helpers.h"
#include "ui/theme.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyledItemDelegate>

#include <cmath>
#include <map>

namespace tirven::ui {
namespace {

using testing::pixel;
using testing::render;

// A colour map whose every entry has a value of its own, so each colour of the sheet names its entry.
ColourMap numbered_colours() {
    // Static, so that anything the returned map refers to in these strings outlives the call. A
    // second call writes the same values again.
    static std::array<std::string, ColourMap::SIZE> values;
    std::array<ColourMap::Entry, ColourMap::SIZE> entries{};
    for (std::size_t i = 0; i < ColourMap::SIZE; ++i) {
        // The index plus one in two hex digits: entry 0 becomes #000001 and entry 9 becomes
        // #00000A. Upper case is needed because the patterns that look for colours accept only A
        // to F.
        values[i] = QStringLiteral("#0000%1").arg(i + 1, 2, 16, QLatin1Char('0')).toUpper().toStdString();
        entries[i] = {THEMES[0].colours.entries()[i].name, values[i]};
    }
    return ColourMap(entries);
}

// One rule of a sheet, reduced to what the tests compare. An entry used twice in a rule is listed
// twice, as err is for the danger button.
struct Rule {
    std::string selector;
    std::vector<std::string> entries;  // the colour entries it uses, in order
};

// Splits the sheet into rules and turns each colour back into the name of its entry. This needs a
// map without repeated values: two entries of one colour would collapse into the later name.
std::vector<Rule> rules_of(const QString& sheet, const ColourMap& colours) {
    std::map<QString, std::string> entry_of;
    for (const auto& e : colours.entries()) entry_of[colours[e.name]] = std::string(e.name);
    // A rule must end in a closing brace and a newline to match, which is why the caller checks
    // the end of the sheet first.
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}\n"));
    static const QRegularExpression colour(QStringLiteral("#[0-9A-F]{6}"));
    std::vector<Rule> out;
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        Rule r{m.captured(1).trimmed().toStdString(), {}};
        // Searches only the part between the braces. at() throws for a colour that is not in the
        // map, so a fixed colour written into the sheet fails the test.
        for (auto c = colour.globalMatch(m.captured(2)); c.hasNext();) r.entries.push_back(entry_of.at(c.next().captured()));
        out.push_back(r);
    }
    return out;
}

// The order is part of the check: between selectors of equal weight a later rule overrides an
// earlier one, as with the hover and disabled states of the primary button.
TEST(StyleSheet, RulesInOrderWithTheirColourEntries) {
    const std::vector<Rule> expected = {
        {"*", {"text"}},
        {"QWidget#root", {"bg"}},
        {"QFrame#sidebar", {"side", "line"}},
        {"QLabel#brand", {}},
        {"QLabel#brandSub", {"muted"}},
        {"QPushButton#nav", {"muted"}},
        {"QPushButton#nav:hover", {"card", "text"}},
        {"QPushButton#nav:checked", {"card2", "text"}},
        {"QPushButton#nav:disabled", {"dim"}},
        {"QLabel#title", {}},
        {"QLabel#subtitle", {"muted"}},
        {"QFrame#card", {"card", "line"}},
        {"QLabel#cardTitle", {"muted"}},
        {"QLabel#muted", {"muted"}},
        {"QLabel#big", {}},
        {"QLabel#tr", {}},
        {"QLabel#en", {"muted"}},
        {"QPushButton", {"card2", "line"}},
        {"QPushButton:hover", {"accent"}},
        {"QPushButton:disabled", {"dim", "line"}},
        {"QPushButton#primary", {"accent"}},
        {"QPushButton#primary:hover", {"accent2"}},
        {"QPushButton#primary:disabled", {"card2", "dim"}},
        {"QPushButton#danger", {"err", "err"}},
        {"QPushButton#stepper", {}},
        {"QComboBox, QLineEdit", {"card2", "line"}},
        {"QComboBox", {}},
        {"QComboBox QAbstractItemView::item", {}},
        {"QComboBox:focus, QLineEdit:focus", {"accent"}},
        {"QComboBox QAbstractItemView", {"card2", "line", "accent"}},
        {"QComboBox::drop-down", {}},
        {"QComboBox::down-arrow", {}},
        {"QSlider::groove:horizontal", {"line"}},
        {"QSlider::sub-page:horizontal", {"accent"}},
        {"QSlider::handle:horizontal", {"accent"}},
        {"QToolTip", {"card2", "text", "line"}},
    };
    const ColourMap colours = numbered_colours();
    const QString sheet = build_qss(colours);
    ASSERT_TRUE(sheet.startsWith('\n'));
    ASSERT_TRUE(sheet.endsWith(QStringLiteral("}\n")));
    const auto rules = rules_of(sheet, colours);
    // Must stop the test on a mismatch, because the loop below indexes both lists with one
    // counter.
    ASSERT_EQ(rules.size(), expected.size());
    std::size_t values = 0;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(rules[i].selector, expected[i].selector) << "rule " << i + 1;
        EXPECT_EQ(rules[i].entries, expected[i].entries) << rules[i].selector;
        values += rules[i].entries.size();
    }
    EXPECT_EQ(values, 40u);
    // The same 40 counted over the whole sheet shows that no colour stands outside the rules
    // parsed above.
    EXPECT_EQ(sheet.count(QRegularExpression(QStringLiteral("#[0-9A-F]{6}"))), 40);
}

// THEMES[0] is the light theme and THEMES[1] the dark one. QSS() must equal the sheet built from
// the colours in force.
TEST(StyleSheet, ThemeValuesGoInVerbatim) {
    const QString light = build_qss(THEMES[0].colours);
    const QString dark = build_qss(THEMES[1].colours);
    EXPECT_TRUE(light.contains(QStringLiteral("* { font-family: 'Segoe UI'; font-size: 13px; color: #0B1530; }\n")));
    EXPECT_TRUE(light.contains(QStringLiteral("QWidget#root { background: #F3F7FF; }\n")));
    EXPECT_TRUE(dark.contains(QStringLiteral("color: #E8EEFF; }\n")));
    EXPECT_TRUE(dark.contains(QStringLiteral("QWidget#root { background: #0A0F1E; }\n")));
    EXPECT_EQ(QSS(), build_qss(C()));
}

TEST(StyleSheet, QtReadsEveryRule) {
    // Static because the message handler is a plain function pointer, and a lambda with captures
    // cannot become one.
    static QStringList warnings;
    // Qt reports a sheet it cannot parse through a logged message and not through a return value.
    // Messages of other kinds are collected too, so anything logged while the widgets are shown
    // and drawn fails the test.
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { warnings << m; });
    QWidget w;
    w.setStyleSheet(QSS());
    auto* lay = new QHBoxLayout(&w);
    lay->addWidget(new QPushButton(QStringLiteral("a")));
    lay->addWidget(new QComboBox);
    w.show();
    render(w);
    // Restored before the check, so that later messages reach the usual handler again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST(StyleSheet, InterfaceFontHasTurkishLettersAndSymbols) {
    const QFont font(QString::fromLatin1(SHEET_FONT));
    // QFontInfo names the font that is really used, so this shows that the sheet's font resolves
    // to the substitute. The glyph checks below then apply to that font.
    EXPECT_EQ(QFontInfo(font).family(), QString::fromLatin1(SUBSTITUTE_FONT));
    const QFontMetrics metrics(font);
    for (const QChar c : QStringLiteral("çÇğĞıİöÖşŞüÜâÂîÎûÛ●✕—−…")) EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString();
}

TEST(StyleSheet, RootAndPlainLabelTakeTheThemeColours) {
    QWidget root;
    root.setObjectName(names::ROOT);
    root.resize(120, 60);
    // Full blocks fill their cells with the plain text colour. Ordinary letters are mostly blended
    // edge pixels, which would not equal the colour exactly.
    auto* l = label(QStringLiteral("██████"));
    l->setParent(&root);
    l->move(10, 10);
    root.show();
    const QImage image = render(root);
    EXPECT_EQ(pixel(image, 2, 2), C()["bg"]);
    int text_pixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) text_pixels += pixel(image, x, y) == C()["text"];
    EXPECT_GT(text_pixels, 20);
    // The label sets no font itself: the 13 px come from the sheet's rule for all widgets.
    EXPECT_EQ(l->font().pixelSize(), 13);
    EXPECT_EQ(QFontInfo(l->font()).family(), QString::fromLatin1(SUBSTITUTE_FONT));
}

// A disabled primary button loses the accent and takes the fill of a plain one. The sampled pixel,
// 6 px from the left at half height, lies inside the border and well left of the centred caption.
TEST(StyleSheet, ButtonsByRoleAndState) {
    struct Case {
        const char* name;
        const char* object_name;
        bool enabled;
        const char* fill;
    };
    const std::vector<Case> cases = {
        {"plain", "", true, "card2"},
        {"plain disabled", "", false, "card2"},
        {"primary", names::PRIMARY, true, "accent"},
        {"primary disabled", names::PRIMARY, false, "card2"},
    };
    for (const auto& c : cases) {
        QPushButton b(QStringLiteral("Başlat"));
        b.setObjectName(c.object_name);
        b.setEnabled(c.enabled);
        b.resize(160, 44);
        b.show();
        const QImage image = render(b);
        EXPECT_EQ(pixel(image, 6, image.height() / 2), C()[c.fill]) << c.name;
    }
    QPushButton disabled(QStringLiteral("x"));
    disabled.setEnabled(false);
    // Applies the sheet without showing the button; until then the palette does not hold the
    // sheet's colours.
    disabled.ensurePolished();
    EXPECT_EQ(testing::hex(disabled.palette().color(QPalette::Disabled, QPalette::ButtonText)), C()["dim"]);
}

// min-width and max-width bound the content: the button's 1 px border adds 2 px.
TEST(StyleSheet, StepperKeepsOneWidthWhateverItsText) {
    for (const QString& text : {QStringLiteral("−"), QStringLiteral("+"), QStringLiteral("a long caption")}) {
        QWidget w;
        auto* lay = new QHBoxLayout(&w);
        auto* b = new QPushButton(text);
        b->setObjectName(names::STEPPER);
        lay->addWidget(b);
        // 400 px leave the layout room to widen the button, and the long caption asks for more
        // than 32 px, so the fixed width is tested in both ways.
        w.resize(400, 60);
        w.show();
        render(w);
        EXPECT_EQ(b->width(), 32) << text.toStdString();
    }
}

// A closed box shows its drop-down arrow at its right end, enabled or not, in both themes.
TEST(StyleSheet, ComboBoxesDrawTheirArrow) {
    for (bool enabled : {true, false}) {
        QComboBox box;
        box.addItems({QStringLiteral("Koyu"), QStringLiteral("Açık (mavi-beyaz)")});
        box.setEnabled(enabled);
        box.resize(260, 36);
        box.show();
        const QImage image = render(box);
        const QColor fill(C()["card2"]);
        int marks = 0;
        // Scans only the right end, 4 px away from the edges so that the border does not count: x
        // 226 to 255 and y 4 to 31 in a 260 by 36 image.
        for (int y = 4; y < image.height() - 4; ++y)
            for (int x = image.width() - 34; x < image.width() - 4; ++x) {
                const QColor c = image.pixelColor(x, y);
                // The comparison adds 1 for each pixel whose three channel differences sum to more
                // than 0.3 out of 3, so faint edge shades of the fill are not taken for the arrow.
                marks += std::abs(c.redF() - fill.redF()) + std::abs(c.greenF() - fill.greenF()) +
                             std::abs(c.blueF() - fill.blueF()) >
                         0.3;
            }
        EXPECT_GE(marks, 8) << enabled;
    }
}

// The sheet's item rule reaches a pop-up list drawn by a styled delegate; Fusion's default menu
// delegate of a combo box does not read it.
TEST(StyleSheet, ComboItemsAreAtLeast28PixelsHigh) {
    QComboBox box;
    box.setItemDelegate(new QStyledItemDelegate(&box));
    box.addItems({QStringLiteral("Hızlı"), QStringLiteral("Kaliteli")});
    box.show();
    // The pop-up has to be open before the row is measured, since the view lays out its items when
    // shown.
    box.showPopup();
    auto* view = box.view();
    ASSERT_TRUE(view);
    EXPECT_GE(view->visualRect(view->model()->index(0, 0)).height(), 28);
    box.hidePopup();
}

}  // namespace
}  // namespace tirven::ui
