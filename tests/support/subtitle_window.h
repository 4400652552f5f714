#pragma once
// A window of ours on the X display that shows subtitle lines as a game would: white outlined text,
// centred, over a dark backdrop. Used by the end-to-end test and benchmark of the worker.
#include <array>
#include <functional>

#include <QStringList>
#include <QWidget>

namespace tirven::testing {

class SubtitleWindow : public QWidget {
public:
    // A frameless, always-on-top window at `rect` (x, y, width, height) on the screen.
    explicit SubtitleWindow(const std::array<int, 4>& rect);

    // Shows `lines` (none: an empty strip) over a backdrop of grey level `shade` and returns once
    // the X server has the new pixels. GUI thread only.
    void show_lines(const QStringList& lines, int shade = 20);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QStringList lines_;
    int shade_ = 20;
};

// Waits until the X server has handled every request that the GUI thread's connection sent.
void sync_display();

// Handles the GUI thread's events until `done` holds or `timeout_ms` has passed (-1: no limit);
// returns `done()`.
bool spin_until(const std::function<bool()>& done, int timeout_ms = -1);

}  // namespace tirven::testing
