/*
 * Listens to the whole application's events and has the platform exclude a window from capture as
 * it is shown, if its parent chain reaches one of the roots.
 */
#include "ui/capture_exclusion_filter.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace tirven::ui {

// `roots` must not be empty. The base is initialised before roots_, so front() is read before the
// vector is moved away.
CaptureExclusionFilter::CaptureExclusionFilter(std::vector<QWidget*> roots, platform::Platform& platform)
    : QObject(roots.front()), roots_(std::move(roots)), platform_(platform) {
    QCoreApplication::instance()->installEventFilter(this);
    // Roots already on screen have had their show event.
    for (QWidget* w : roots_)
        if (w->isVisible()) platform_.exclude_from_capture(w->windowHandle());
}

bool CaptureExclusionFilter::eventFilter(QObject* watched, QEvent* event) {
    // A widget's show event comes after its native window is made and before it is mapped.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w->isWindow() && ours(w)) platform_.exclude_from_capture(w->windowHandle());
    }
    return QObject::eventFilter(watched, event);
}

// Climbs across window borders, so a dialog opened by another dialog counts too.
bool CaptureExclusionFilter::ours(const QWidget* window) const {
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (std::find(roots_.begin(), roots_.end(), w) != roots_.end()) return true;
    return false;
}

}  // namespace tirven::ui
