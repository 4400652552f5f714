/*
 * Keeps the latest rectangles of each named window and the popup boxes under one mutex. Setters
 * replace the earlier list, and snapshot() copies both under one lock.
 */
#include "watcher/own_windows.h"

namespace tirven::watcher {

void OwnWindows::set_window(const std::string& name, std::vector<Box> rects) {
    std::lock_guard lock(mutex_);
    windows_[name] = std::move(rects);
}

void OwnWindows::set_popups(std::vector<Box> boxes) {
    std::lock_guard lock(mutex_);
    popups_ = std::move(boxes);
}

OwnWindows::Snapshot OwnWindows::snapshot() const {
    std::lock_guard lock(mutex_);
    Snapshot s;
    for (const auto& [name, rects] : windows_) s.windows.insert(s.windows.end(), rects.begin(), rects.end());
    s.popups = popups_;
    return s;
}

}  // namespace tirven::watcher
