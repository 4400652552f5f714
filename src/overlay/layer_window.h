#pragma once
// The base of the windows that stand over the game (subtitle window, popup layer): frameless,
// translucent, click-through, never focused, on top, kept on top by a 1500 ms timer while shown.
#include "platform/platform.h"

#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace tirven::overlay {

// Outside services of the windows over the game.
struct LayerDeps {
    platform::Platform& platform;
};

// The services of the desktop in use.
LayerDeps desktop_deps();

class LayerWindow : public QWidget {
    Q_OBJECT
public:
    explicit LayerWindow(LayerDeps deps);

    bool styled() const { return styled_; }
    const QTimer& topmost_timer() const { return topmost_timer_; }

protected:
    // Shows a hidden window: styles it first while it is not styled (the states must be on the
    // window before its map), then, with `topmost`, raises it and starts the topmost timer. A shown
    // window is left as it is.
    void show_layer(bool topmost);
    // Hides the window and stops the topmost timer.
    void hide_layer();
    // The region that painting covers. Without a compositor, translucent pixels would show black
    // over the game, so the window is cut to that region.
    void set_painted_region(const QRegion& region);

    platform::Platform& platform_;
    bool styled_ = false;
    QTimer topmost_timer_;

private slots:
    void bring_to_top();
};

}  // namespace tirven::overlay
