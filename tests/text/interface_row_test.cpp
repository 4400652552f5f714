/*
 * Checks the filter that tells a row of menu buttons from spoken text. is_interface_row() judges
 * one joined row, and without_interface_rows() groups items by height first and drops the rows
 * that it recognises.
 */
#include "text/interface_row.h"

#include <gtest/gtest.h>

using namespace tirven;

// Every word must be short and capitalised, and three words are too few. A dot inside a word, as
// in "Q.Save", is allowed, but punctuation after a word marks speech.
TEST(InterfaceRow, AQuickMenuIsARowOfShortCapitalisedWords) {
    const struct {
        const char* row;
        bool menu;
    } cases[] = {
        {"Back History Skip Auto Save Prefs", true},
        {"Back  History  Skip  Auto  Save  Q.Save  Q.Load  Prefs", true},
        {"Log Skip Auto Save Load Config", true},
        {"Back History Skip", false},  // three words: a short line could read so
        {"Run Forrest Run", false},
        {"We Will Rock You!", false},  // punctuation: a line
        {"Hey... Umm...", false},
        {"Save Load Chapter 3 Prefs", false},  // a number
        {"Are you going home now?", false},
        {"Sylvie Hi there! How was class?", false},
        {"Back History Skip Automatically Save", false},  // a word longer than a button's
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(text::is_interface_row(QString::fromUtf8(c.row)), c.menu) << c.row;
}

TEST(InterfaceRow, TheMenuRowLeavesTheDialogueAndTheNameBox) {
    auto item = [](double y, double x, const char* t) { return text::OcrItem{y, x, QString::fromUtf8(t), 0.95, 24, x + 20}; };
    // The buttons' centres differ by up to 2 at a height of 24 and must still form one row,
    // because no button could be recognised alone.
    const std::vector<text::OcrItem> items = {
        item(20, 100, "Sylvie"), item(60, 100, "Hi there! How was class?"),
        item(120, 400, "Back"),  item(121, 470, "History"),
        item(119, 560, "Skip"),  item(120, 620, "Auto"),
        item(120, 690, "Save"),  item(120, 750, "Prefs"),
    };
    const auto kept = text::without_interface_rows(items);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].text, "Sylvie");
    EXPECT_EQ(kept[1].text, "Hi there! How was class?");
    // A row of three buttons is kept: it could be a line.
    EXPECT_EQ(text::without_interface_rows({item(20, 100, "Yes"), item(20, 200, "No"), item(20, 300, "Maybe")}).size(), 3u);
}
