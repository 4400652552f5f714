#pragma once
// Tells the screen watcher where one of our windows is on the screen while the desktop cannot keep
// the window out of screen captures (no X Composite): the scans then leave out what lies under it.
#include "watcher/own_windows.h"

#include <QObject>
#include <QRect>

#include <string>

class QScreen;
class QWidget;

namespace tirven::platform {
class Platform;
}

namespace tirven::ui {

// A rectangle in logical desktop pixels of `screen` as physical desktop pixels: the screen's
// origin is physical, offsets from it and sizes are scaled by its device pixel ratio.
watcher::Box physical_box(const QRect& logical, const QPoint& screen_origin, double dpr);

// Publishes `window`'s rectangle (or the rectangles of its mask) under `name` whenever it is
// shown, moved or resized, and nothing once it is hidden. Parented to the window.
class OwnWindowPublisher : public QObject {
public:
    OwnWindowPublisher(QWidget* window, std::string name, watcher::OwnWindows& windows, platform::Platform& platform);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish();

    QWidget* window_;
    std::string name_;
    watcher::OwnWindows& windows_;
    platform::Platform& platform_;  // while it keeps the window out of captures, nothing is published
};

}  // namespace tirven::ui
