#pragma once
// The run of one strip of the screen: the worker that reads it on a thread of its own, the overlay
// that shows its lines, and the two single-shot timers that clear the overlay. The main strip and
// the second region are each one.
#include "config/settings.h"
#include "loop/clock.h"
#include "overlay/layer_window.h"
#include "worker/ports.h"
#include "worker/reports.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QThread;
class QTimer;

namespace tirven::overlay {
class Overlay;
}
namespace tirven::worker {
class Worker;
}

namespace tirven::ui {

class StripRun : public QObject {
    Q_OBJECT
public:
    // Where the strip is stored in the settings, and how often it may be read.
    struct Strip {
        const char* rect;                    // physical [x, y, width, height]
        const char* rect_logical;            // the same in logical pixels; the physical one stands in without it
        std::optional<double> min_interval;  // seconds; none: the "interval" setting as it is
    };

    // Starts the thread, named `name`, with an idle worker on it; the overlay is hidden.
    StripRun(const QString& name, Strip strip, config::Settings s, const worker::StripEngines& engines, loop::Clock clock,
             overlay::LayerDeps layers);
    // Frees the overlay, and the worker and its thread when finish() saw the thread end and
    // leave_worker() was not called.
    ~StripRun() override;

    worker::Worker& worker() const { return *worker_; }
    overlay::Overlay& overlay() const { return *overlay_; }
    QThread& thread() const { return *thread_; }
    QTimer& hold_timer() const { return *hold_; }  // runs after the line has gone while "hold_s"
    QTimer& max_timer() const { return *max_; }    // runs while a line shows, "max_s" at most

    // Asks the thread to quit and waits at most `timeout_ms` for it; true when it has ended.
    bool finish(int timeout_ms = 3000);
    // The worker and its thread are left to the end of the process even when finished: for a
    // worker that another thread still reads.
    void leave_worker() { leave_worker_ = true; }

public slots:
    // Starts, or restarts, the worker's loop on the stored strip with a new generation; false,
    // doing nothing, when no strip is stored.
    bool start();
    // Ends the worker's loop after its pass, stops the timers and clears the overlay; also when
    // it never ran.
    void stop();
    // The worker's reports: a new line shown, a better translation of the line on show, the
    // line gone from the strip.
    void on_line(const tirven::worker::LineReport& d);
    void on_refined(const tirven::worker::LineReport& d);
    void on_cleared();

signals:
    // Runs the worker's loop on its thread.
    void start_loop();
    // The line the overlay took, for whoever shows it elsewhere too.
    void line_shown(const tirven::worker::LineReport& d);
    void line_refined(const tirven::worker::LineReport& d);
    void line_cleared();

private:
    QTimer* clearing_timer();

    Strip strip_;
    config::Settings s_;
    QThread* thread_;
    worker::Worker* worker_;
    std::unique_ptr<overlay::Overlay> overlay_;
    QTimer* hold_;
    QTimer* max_;
    std::optional<long long> shown_id_;  // the line on the overlay
    bool finished_ = false;              // the thread has ended
    bool leave_worker_ = false;
};

}  // namespace tirven::ui
