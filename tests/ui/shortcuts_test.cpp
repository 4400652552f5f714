// The shortcut table: one entry per id, no two on the same keys or object name (Qt fires neither
// of two window shortcuts on one key), and the pages' keys in the side bar's order.
#include "ui/shortcuts.h"
#include "ui/main_window.h"

#include <gtest/gtest.h>
#include <QKeySequence>

#include <set>
#include <string>

namespace tirven::ui {
namespace {

TEST(Shortcuts, EveryIdOnceOnKeysAndANameOfItsOwn) {
    std::set<ShortcutId> ids;
    std::set<std::string> names;
    std::set<QKeySequence> keys;
    for (const Shortcut& s : SHORTCUTS) {
        EXPECT_TRUE(ids.insert(s.id).second) << s.object_name;
        EXPECT_TRUE(names.insert(s.object_name).second) << s.object_name;
        const QKeySequence seq(QString::fromLatin1(s.keys));
        EXPECT_FALSE(seq.isEmpty()) << s.keys;
        EXPECT_TRUE(keys.insert(seq).second) << s.keys;
        EXPECT_EQ(&shortcut(s.id), &s);
    }
}

TEST(Shortcuts, EachPageHasTheKeyOfItsPlace) {
    for (int page = 0; page < PAGE_COUNT; ++page) {
        const ShortcutId id = page_shortcut(page);
        EXPECT_EQ(shortcut_page(id), page);
        EXPECT_EQ(QKeySequence(QString::fromLatin1(shortcut(id).keys)), QKeySequence(QStringLiteral("Ctrl+%1").arg(page + 1)));
        EXPECT_FALSE(shortcut(id).global) << "the pages answer only in the window";
    }
    EXPECT_EQ(shortcut_page(ShortcutId::ToggleRun), std::nullopt);
}

}  // namespace
}  // namespace tirven::ui
