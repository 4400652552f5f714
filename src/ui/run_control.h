#pragma once
// Run control: a translation run as one thing. The main strip's and the second region's strip
// runs and the screen watcher, started and stopped together; the watcher's popups; the threads
// ended at the close. The window shows what it does and asks for it.
#include "config/settings.h"
#include "loop/clock.h"
#include "overlay/layer_window.h"
#include "watcher/ports.h"
#include "worker/ports.h"

#include <QObject>

#include <memory>

class QThread;

namespace tirven::overlay {
class PopupLayer;
}
namespace tirven::testing {
class TestWindow;
}
namespace tirven::watcher {
class ScreenWatcher;
}

namespace tirven::ui {

class HistoryPage;
class SecondRegion;
class StripRun;

class RunControl : public QObject {
    Q_OBJECT
public:
    struct Deps {
        config::Settings s;            // the window's document
        worker::StripEngines engines;  // of both strip runs
        loop::Clock clock;             // of the strip runs and the watcher
        overlay::LayerDeps layers;
        watcher::WatchEngines watch_engines;
        HistoryPage& history;  // where the second region's lines go
    };
    // Starts the threads with idle workers and watcher; nothing runs until start().
    explicit RunControl(Deps deps);
    // Frees what stop_threads() saw ended: a thread still running is left, with its object, to
    // the end of the process.
    ~RunControl() override;

    bool running() const { return running_; }
    StripRun& main_strip() const { return *main_; }
    StripRun& second_strip() const { return *second_; }
    SecondRegion& region2() const { return *region2_; }
    watcher::ScreenWatcher& watcher() const { return *watcher_; }
    QThread& watcher_thread() const { return *wthread_; }
    overlay::PopupLayer& popups() const { return *popups_; }

    // The second strip takes the main strip's loaded translators; with "fast_mt" on, one beam.
    void share_models();

    // The closing, in the order the window's close runs them: every loop told to end, the second
    // thread to quit and the quality server ended, the popups closed and the watcher's thread
    // waited for; then, after the window's own, the strips' threads.
    void begin_close();
    void end_close();
    // Every loop told to end and every thread waited for, when no close ran.
    void stop_threads();
    // Whether every thread had finished when they were last waited for. One left running would
    // go on into the libraries' clean-up at the process exit.
    bool threads_stopped() const;

public slots:
    // A run on the stored strip: its strip run, the watcher while watch.enabled is on, and the
    // second region; false, starting nothing, without a stored strip.
    bool start();
    // Ends the run and everything in it: timers, watcher, second region, overlay.
    void stop();
    // The screen watcher of a run, leaving out the capture strip: started by every start while
    // watch.enabled is on, stopped by every stop.
    void start_watcher();
    void stop_watcher();
    // The switches: during a run the second region or the watcher starts or stops at once.
    void switch_region2(bool on);
    void switch_watcher(bool on);
    // Tells the watcher where the popups are drawn, in physical pixels, when the desktop cannot
    // keep them out of captures.
    void publish_popups();

signals:
    // Runs the watcher's loop on its thread.
    void start_watch();

private:
    friend class testing::TestWindow;

    Deps d_;
    bool running_ = false;
    std::unique_ptr<StripRun> main_;    // on rect and rect_logical
    std::unique_ptr<StripRun> second_;  // the second region's, on rect2
    SecondRegion* region2_;
    QThread* wthread_;
    watcher::ScreenWatcher* watcher_;              // reads the main strip's translator
    std::unique_ptr<overlay::PopupLayer> popups_;  // the watcher's translations over the found text
    struct {
        bool watch = false, main = false, second = false;
    } stopped_;  // which threads had finished when they were last waited for
};

}  // namespace tirven::ui
