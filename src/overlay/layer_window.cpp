#include "overlay/layer_window.h"

#include "config/log.h"

#include <QWindow>

namespace tirven::overlay {

LayerDeps desktop_deps() {
    return {platform::current()};
}

LayerWindow::LayerWindow(LayerDeps deps)
    : QWidget(nullptr,
              Qt::FramelessWindowHint              // no frame or title bar
                  | Qt::WindowStaysOnTopHint       // above the game ("above" state)
                  | Qt::Tool                       // no taskbar button
                  | Qt::WindowTransparentForInput  // clicks reach the game: Qt sets an empty input shape
                  | Qt::WindowDoesNotAcceptFocus   // never takes the keyboard focus
                  // Unmanaged: window managers may hide the tool windows of an inactive program
                  // and stack a focused full-screen game above "above" windows (openbox does).
                  | Qt::X11BypassWindowManagerHint),
      platform_(deps.platform) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    topmost_timer_.setInterval(1500);
    connect(&topmost_timer_, &QTimer::timeout, this, &LayerWindow::bring_to_top);
}

void LayerWindow::show_layer(bool topmost) {
    if (isVisible()) return;
    if (!styled_) {
        winId();  // the native window, not mapped yet
        platform_.style_layer(windowHandle(), topmost);
        platform_.exclude_from_capture(windowHandle());
        styled_ = true;
    }
    show();
    if (topmost) {
        bring_to_top();
        topmost_timer_.start();
    }
}

void LayerWindow::hide_layer() {
    hide();
    topmost_timer_.stop();
}

void LayerWindow::set_painted_region(const QRegion& region) {
    if (platform_.compositing_active()) {
        if (!mask().isEmpty()) clearMask();
        return;
    }
    static bool logged = false;
    if (!logged) {
        logged = true;
        log::get("overlay").info(
            "pencere birleştirici çalışmıyor: katmanlar yalnızca kutularını gösterir "
            "(saydamlık için pencere birleştirici gerekir)");
    }
    if (mask() != region) setMask(region);
}

void LayerWindow::bring_to_top() {
    if (windowHandle()) platform_.bring_topmost(windowHandle());
}

}  // namespace tirven::overlay
