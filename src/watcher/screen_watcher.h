#pragma once
// The screen watcher: scans one monitor for English text that newly shows up, reads and
// translates the text that stood still for two scans, and reports the popups to show over it.
#include "watcher/own_windows.h"
#include "watcher/ports.h"
#include "watcher/tracker.h"
#include "worker/reports.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tirven::watcher {

inline constexpr double DEFAULT_INTERVAL = 0.9;  // seconds from one scan's start to the next

class ScreenWatcher : public QObject {
    Q_OBJECT
public:
    // `translator_getter` gives the translator to use now, or none while there is none yet; it is
    // called on the watcher's thread at every block to translate.
    explicit ScreenWatcher(TranslatorGetter translator_getter, Engines engines, std::shared_ptr<Clock> clock = steady_clock());
    ~ScreenWatcher() override;

    // GUI thread: `exclude` is the subtitle strip to leave out, (x0, y0, x1, y1) in physical
    // desktop pixels, or none; `interval` is in seconds (the default when not above 0). Begins a
    // new generation and sets the active flag; the caller then emits the signal that reaches
    // run(). A run still going ends after its current scan, without waiting out its pause.
    void start(std::optional<Box> exclude, double interval);
    // GUI thread: clears the active flag; the run ends after its current block, at once when it
    // is pausing. The caller clears the popups itself.
    void stop();

    bool active() const { return active_.load(); }
    int gen() const { return gen_.load(); }
    double interval() const { return interval_.load(); }
    std::optional<Box> exclude() const;

    // Written only before a start: the monitor to scan (none: the first monitor).
    std::optional<engine::ScreenMonitor> monitor;
    // Written only before the first run, which makes the reader.
    bool use_gpu = false;

    // Our windows on the screen, published by the GUI thread.
    OwnWindows& own_windows() { return own_windows_; }

public slots:
    void run();

signals:
    void show(const QList<tirven::worker::PopupItem>& items);
    void failed(const QString& message);

private:
    struct Run;
    void loop(Run& r);
    bool scan(Run& r, double t0);
    std::vector<Box> kept_boxes(Run& r, const std::vector<TextBox>& detected) const;
    // Reads, gates and translates one new block; adds it to the tracker when it is to be shown and
    // returns its id.
    std::optional<long long> show_block(Run& r, const engine::BgrFrame& frame, const Box& blk, double now);
    QList<worker::PopupItem> popup_items(const Run& r) const;
    bool ending(int my_gen) const { return !active_.load() || gen_.load() != my_gen; }

    TranslatorGetter get_translator_;
    Engines engines_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<BoxReader> reader_;  // made on the first run, kept for all later runs
    std::atomic<bool> active_{false};
    std::atomic<int> gen_{0};
    std::atomic<double> interval_{DEFAULT_INTERVAL};
    mutable std::mutex exclude_mutex_;
    std::optional<Box> exclude_;
    OwnWindows own_windows_;
};

}  // namespace tirven::watcher
