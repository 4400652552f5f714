#pragma once
// The desktop's top-level windows as the window manager stacks them (X11 through xcb).
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

namespace tirven::platform {

struct TopLevelWindow {
    std::uint32_t id = 0;
    QString title;     // _NET_WM_NAME (UTF-8), else WM_NAME (Latin-1); empty when untitled
    QString wm_class;  // the class part of WM_CLASS, e.g. "firefox-esr"
    QString instance;  // the instance part of WM_CLASS, e.g. "Navigator"
    QRect client;      // client area: origin in root coordinates, size of the window itself
};

// Viewable, not minimised client windows, topmost first: the window manager's
// _NET_CLIENT_LIST_STACKING, or without an EWMH window manager the root's children (or their children,
// for frames) carrying WM_STATE; with no window manager at all, the mapped root children that are not
// override-redirect. Empty when no X display can be opened (`display` null: $DISPLAY).
std::vector<TopLevelWindow> top_level_windows(const char* display = nullptr);

}  // namespace tirven::platform
