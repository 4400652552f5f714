/*
 * Runs one strip: start() hands the stored area and limits to a worker on its own thread, and the
 * worker's reports come back as signals to this object's thread, where they drive the overlay. One
 * timer keeps a line for a while after it has gone from the strip, the other limits how long it
 * shows; both end in clearing the overlay. Each accepted report is then passed on as a signal of
 * this class.
 */
#include "ui/strip_run.h"

#include "overlay/overlay.h"
#include "ui/run_values.h"
#include "worker/thread_exit.h"
#include "worker/worker.h"

#include <QThread>
#include <QTimer>

#include <algorithm>

namespace tirven::ui {

// The overlay must be declared before the two timers, since members are built in declaration order
// and clearing_timer() connects to it.
StripRun::StripRun(const QString& name, Strip strip, config::Settings s, const worker::StripEngines& engines, loop::Clock clock,
                   overlay::LayerDeps layers)
    : strip_(strip),
      s_(std::move(s)),
      thread_(new QThread),
      worker_(new worker::Worker(engines, std::move(clock))),
      overlay_(std::make_unique<overlay::Overlay>(s_.section("overlay"), layers)),
      hold_(clearing_timer()),
      max_(clearing_timer()) {
    thread_->setObjectName(name);
    worker_->moveToThread(thread_);
    connect(this, &StripRun::start_loop, worker_, &worker::Worker::run);
    connect(worker_, &worker::Worker::line, this, &StripRun::on_line);
    connect(worker_, &worker::Worker::refined, this, &StripRun::on_refined);
    connect(worker_, &worker::Worker::cleared, this, &StripRun::on_cleared);
    thread_->start();
}

StripRun::~StripRun() {
    overlay_.reset();
    // A thread still running cannot be destroyed (that aborts the program): it is left, with its
    // worker, to the end of the process.
    if (finished_ && !leave_worker_) {
        // Deleting the worker from this thread is allowed because its own has ended; it goes
        // before the thread object it belongs to.
        delete worker_;
        delete thread_;
    }
}

QTimer* StripRun::clearing_timer() {
    auto* t = new QTimer(this);
    t->setSingleShot(true);
    connect(t, &QTimer::timeout, overlay_.get(), &overlay::Overlay::clear);
    return t;
}

bool StripRun::finish(int timeout_ms) {
    // A timeout leaves finished_ false, and the destructor then keeps its hands off the worker and
    // thread.
    finished_ = worker::finish_thread(thread_, timeout_ms);
    return finished_;
}

bool StripRun::start() {
    const config::SettingsSection top = s_.top();
    const std::optional<QRect> phys = stored_rect(top.get(strip_.rect));
    if (!phys) return false;
    overlay_->set_capture(stored_rect(top.get(strip_.rect_logical)).value_or(*phys));
    overlay_->reset();
    // The worker's fields are filled in before start_loop, which is queued to its thread, so run()
    // begins with them in place.
    worker_->rect_phys = loop::Rect{phys->x(), phys->y(), phys->width(), phys->height()};
    const double interval = top.get_real("interval");
    // The larger one wins: with a minimum of 0.15, a setting of 0.05 gives 0.15 and one of 0.5
    // stays.
    worker_->interval = strip_.min_interval ? std::max(*strip_.min_interval, interval) : interval;
    worker_->min_conf = top.get_real("min_conf");
    worker_->gen = worker_->gen + 1;
    worker_->active = true;
    emit start_loop();
    return true;
}

void StripRun::stop() {
    worker_->active = false;
    hold_->stop();
    max_->stop();
    overlay_->clear();
}

void StripRun::on_line(const worker::LineReport& d) {
    if (d.text_h) overlay_->set_text_h(d.text_h);
    // A hold still running for the previous line would otherwise clear this new one.
    hold_->stop();
    shown_id_ = d.id;
    overlay_->show_segments(d.segs);
    const double max_s = s_.section("overlay").get_real("max_s");
    // Zero or less means no limit; the timer is then stopped, as an earlier line may have started
    // it under another setting.
    if (max_s > 0) max_->start(timer_ms(max_s));
    else
        max_->stop();
    emit line_shown(d);
}

void StripRun::on_refined(const worker::LineReport& d) {
    // A refinement can arrive after its line was replaced or cleared. The id alone is not enough,
    // because shown_id_ keeps its value when the overlay is cleared. The time left on max_ is not
    // renewed.
    if (shown_id_ != d.id || overlay_->segments().isEmpty()) return;
    overlay_->show_segments(d.segs, true);
    emit line_refined(d);
}

void StripRun::on_cleared() {
    const double hold_s = s_.section("overlay").get_real("hold_s");
    // With hold_s at 1.5 the text stays 1500 ms more, unless max_ runs out first; line_cleared
    // goes out at once either way.
    if (hold_s > 0) hold_->start(timer_ms(hold_s));
    else
        overlay_->clear();
    emit line_cleared();
}

}  // namespace tirven::ui
