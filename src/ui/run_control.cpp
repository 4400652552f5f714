#include "ui/run_control.h"

#include "overlay/overlay.h"
#include "overlay/popup_layer.h"
#include "ui/own_window_publisher.h"
#include "ui/run_values.h"
#include "ui/second_region.h"
#include "ui/strip_run.h"
#include "watcher/screen_watcher.h"
#include "worker/thread_exit.h"
#include "worker/worker.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <optional>

namespace tirven::ui {
namespace {

// How long the close gives the second region's thread after everything else (see end_close).
constexpr int SECOND_THREAD_WAIT_MS = 500;

}  // namespace

RunControl::RunControl(Deps deps)
    : d_(std::move(deps)),
      main_(std::make_unique<StripRun>(QStringLiteral("worker"), StripRun::Strip{"rect", "rect_logical", std::nullopt}, d_.s,
                                       d_.engines, d_.clock, d_.layers)),
      second_(std::make_unique<StripRun>(QStringLiteral("worker2"),
                                         StripRun::Strip{"rect2", "rect2_logical", SecondRegion::MIN_INTERVAL}, d_.s, d_.engines,
                                         d_.clock, d_.layers)),
      region2_(new SecondRegion({d_.s, *second_, d_.history}, this)) {
    wthread_ = new QThread;
    wthread_->setObjectName(QStringLiteral("watcher"));
    watcher_ = new watcher::ScreenWatcher([w = &main_->worker()] { return w->translator(); }, d_.watch_engines, d_.clock);
    watcher_->moveToThread(wthread_);
    connect(this, &RunControl::start_watch, watcher_, &watcher::ScreenWatcher::run);
    popups_ = std::make_unique<overlay::PopupLayer>(d_.layers);
    connect(watcher_, &watcher::ScreenWatcher::show, popups_.get(), &overlay::PopupLayer::set_items);
    connect(watcher_, &watcher::ScreenWatcher::show, this, &RunControl::publish_popups);
    wthread_->start();
    // Where our windows cannot be kept out of captures, the watcher leaves out what lies under them.
    new OwnWindowPublisher(&main_->overlay(), "overlay", watcher_->own_windows(), d_.layers.platform);
    new OwnWindowPublisher(&second_->overlay(), "overlay2", watcher_->own_windows(), d_.layers.platform);
}

RunControl::~RunControl() {
    // The watcher's getter reads the main strip's worker, so the workers go only when the
    // watcher has stopped; the overlays go first, since what they publish goes to its table.
    if (!stopped_.watch) {
        main_->leave_worker();
        second_->leave_worker();
    }
    second_.reset();
    main_.reset();
    if (stopped_.watch) {
        delete watcher_;
        delete wthread_;
    }
}

void RunControl::share_models() {
    second_->worker().share_translators(main_->worker());
    if (d_.s.top().get_bool("fast_mt"))
        if (auto tr = main_->worker().translator()) tr->set_beam(1);
}

// ---- start and stop ----

bool RunControl::start() {
    if (!main_->start()) return false;
    start_watcher();
    region2_->start();
    running_ = true;
    return true;
}

void RunControl::stop() {
    stop_watcher();
    region2_->stop();
    main_->stop();
    running_ = false;
}

void RunControl::switch_region2(bool on) {
    if (!running_) return;
    if (on) region2_->start();
    else
        region2_->stop();
}

void RunControl::switch_watcher(bool on) {
    if (!running_) return;
    if (on) start_watcher();
    else
        stop_watcher();
}

// ---- screen watch ----

void RunControl::start_watcher() {
    const config::SettingsSection watch = d_.s.section("watch");
    if (!watch.get_bool("enabled")) return;
    std::optional<watcher::Box> strip;
    if (const std::optional<QRect> r = stored_rect(d_.s.top().get("rect")))
        strip = watcher::Box{r->x(), r->y(), r->x() + r->width(), r->y() + r->height()};
    watcher_->exclude = strip;
    watcher_->interval = watch.get_real("interval");
    watcher_->gen = watcher_->gen + 1;
    watcher_->active = true;
    emit start_watch();
}

void RunControl::stop_watcher() {
    watcher_->active = false;
    popups_->set_items({});
    publish_popups();
}

void RunControl::publish_popups() {
    std::vector<watcher::Box> boxes;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (popups_->isVisible() && !d_.layers.platform.exclude_from_capture(popups_->windowHandle()) && screen) {
        const QRect geo = screen->geometry();
        for (const auto& item : popups_->items())
            boxes.push_back(
                physical_box(item.box.toAlignedRect().translated(geo.topLeft()), geo.topLeft(), screen->devicePixelRatio()));
    }
    watcher_->own_windows().set_popups(std::move(boxes));
}

// ---- closing ----

void RunControl::begin_close() {
    main_->worker().active = false;
    second_->worker().active = false;
    second_->overlay().close();
    second_->thread().quit();
    try {
        main_->worker().shutdown();
    } catch (...) {
        // Closing goes on whatever the language-model server did.
    }
    watcher_->active = false;
    popups_->close();
    stopped_.watch = worker::finish_thread(wthread_);
}

void RunControl::end_close() {
    stopped_.main = main_->finish();
    // The second region's thread was asked to quit first; an idle one has ended by now, or does
    // within a moment. One stuck in a pass is not waited for: it is left, and the start-up ends
    // the process at once.
    stopped_.second = second_->finish(SECOND_THREAD_WAIT_MS);
}

void RunControl::stop_threads() {
    main_->worker().active = false;
    second_->worker().active = false;
    watcher_->active = false;
    second_->thread().quit();
    stopped_.watch = worker::finish_thread(wthread_);
    stopped_.main = main_->finish();
    stopped_.second = second_->finish();
}

bool RunControl::threads_stopped() const {
    return stopped_.watch && stopped_.main && stopped_.second;
}

}  // namespace tirven::ui
