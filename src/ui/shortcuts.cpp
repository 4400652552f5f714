/*
 * Holds the key table and the lookups over it: from an id to its entry, and between page numbers
 * and ids.
 */
#include "ui/shortcuts.h"

#include <X11/keysym.h>

#include <cassert>

namespace tirven::ui {

// An entry with nullopt as its last field has no desktop-wide key. The order matters only for the
// first entry, which shortcut() falls back on.
const std::array<Shortcut, 7> SHORTCUTS = {{
    // Ctrl with either Enter key on the desktop; in the window the keypad's Enter is left to the
    // focused widget.
    {ShortcutId::ToggleRun, "toggleRun", "Ctrl+Return", "Ctrl+Enter",
     platform::KeyCombo{{XK_Return, XK_KP_Enter}, XCB_MOD_MASK_CONTROL}},
    {ShortcutId::TogglePanel, "togglePanel", "F10", "F10", platform::KeyCombo{{XK_F10}, 0}},
    {ShortcutId::ShowDashboard, "showDashboard", "Ctrl+1", "Ctrl+1", std::nullopt},
    {ShortcutId::ShowPcMode, "showPcMode", "Ctrl+2", "Ctrl+2", std::nullopt},
    {ShortcutId::ShowHistory, "showHistory", "Ctrl+3", "Ctrl+3", std::nullopt},
    {ShortcutId::ShowRemote, "showRemote", "Ctrl+4", "Ctrl+4", std::nullopt},
    {ShortcutId::ShowAbout, "showAbout", "Ctrl+5", "Ctrl+5", std::nullopt},
}};

namespace {

// The position is the page number: page 2 is ShowHistory, on Ctrl+3. Both page lookups read this
// list, so a reordering changes them together.
constexpr ShortcutId PAGES[] = {ShortcutId::ShowDashboard, ShortcutId::ShowPcMode, ShortcutId::ShowHistory,
                                ShortcutId::ShowRemote, ShortcutId::ShowAbout};

}  // namespace

const Shortcut& shortcut(ShortcutId id) {
    for (const Shortcut& s : SHORTCUTS)
        if (s.id == id) return s;
    // Reached only by an id missing from the table; where asserts are compiled out, the first
    // entry is returned, since a reference must refer to something.
    assert(false && "every id has an entry");
    return SHORTCUTS.front();
}

ShortcutId page_shortcut(int page) {
    assert(page >= 0 && page < static_cast<int>(std::size(PAGES)));
    return PAGES[page];
}

std::optional<int> shortcut_page(ShortcutId id) {
    for (int i = 0; i < static_cast<int>(std::size(PAGES)); ++i)
        if (PAGES[i] == id) return i;
    // ToggleRun and TogglePanel end here, as they show no page.
    return std::nullopt;
}

}  // namespace tirven::ui
