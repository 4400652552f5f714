/*
 * Keeps the watcher's list of our own windows in step with one window. An event filter on that
 * window calls publish() when it is shown, hidden, moved or resized, and publish() sends its full
 * list of boxes again under the same name.
 */
#include "ui/own_window_publisher.h"

#include "platform/platform.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace tirven::ui {

watcher::Box physical_box(const QRect& logical, const QPoint& screen_origin, double dpr) {
    // At ratio 1.5 on a screen with origin x 1920, logical x 2020 is offset 100, scaled to 150, so
    // physical 2070; a width of 300 puts the right edge at 2520.
    const auto scaled = [dpr](int v) { return static_cast<int>(std::lround(v * dpr)); };
    const int x0 = screen_origin.x() + scaled(logical.x() - screen_origin.x());
    const int y0 = screen_origin.y() + scaled(logical.y() - screen_origin.y());
    return {x0, y0, x0 + scaled(logical.width()), y0 + scaled(logical.height())};
}

OwnWindowPublisher::OwnWindowPublisher(QWidget* window, std::string name, watcher::OwnWindows& windows,
                                       platform::Platform& platform)
    : QObject(window), window_(window), name_(std::move(name)), windows_(windows), platform_(platform) {
    window->installEventFilter(this);
    // The window may already be on show, with no event to come.
    publish();
}

bool OwnWindowPublisher::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize: publish(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void OwnWindowPublisher::publish() {
    std::vector<watcher::Box> boxes;
    if (window_->isVisible() && platform_.captures_own_windows()) {
        const QScreen* screen = window_->screen();
        const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
        const double dpr = screen ? screen->devicePixelRatio() : 1.0;
        const QRect frame = window_->geometry();
        const QRegion mask = window_->mask();
        if (mask.isEmpty()) {
            boxes.push_back(physical_box(frame, origin, dpr));
        } else {
            // Mask rectangles are relative to the window, so they are moved to its place on the
            // desktop first.
            for (const QRect& r : mask) boxes.push_back(physical_box(r.translated(frame.topLeft()), origin, dpr));
        }
    }
    // Also sent when empty, for a hidden window or one kept out of captures.
    windows_.set_window(name_, std::move(boxes));
}

}  // namespace tirven::ui
