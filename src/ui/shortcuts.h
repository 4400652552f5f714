#pragma once
// Every key the program answers to, in one table: the main window's shortcuts and the hot keys
// grabbed for the whole desktop, each under one id with its keys and a stable object name.
#include "platform/hotkeys.h"

#include <array>
#include <optional>

namespace tirven::ui {

enum class ShortcutId {
    ToggleRun,      // starts or stops the translation
    TogglePanel,    // shows or hides the in-game panel
    ShowDashboard,  // the pages, in the side bar's order
    ShowPcMode,
    ShowHistory,
    ShowRemote,
    ShowAbout,
};

struct Shortcut {
    ShortcutId id;
    const char* object_name;                   // of the window's QShortcut
    const char* keys;                          // in the main window: QKeySequence's portable text
    const char* shown;                         // as the tooltips and the log write the keys
    std::optional<platform::KeyCombo> global;  // also grabbed for the whole desktop
};

extern const std::array<Shortcut, 7> SHORTCUTS;

// The entry of `id`.
const Shortcut& shortcut(ShortcutId id);
// The id that shows page `page` (0 .. PAGE_COUNT - 1), and the page an id shows, if any.
ShortcutId page_shortcut(int page);
std::optional<int> shortcut_page(ShortcutId id);

}  // namespace tirven::ui
