#pragma once
// The screen watcher: scans one monitor for English text that newly shows up, reads and
// translates the text that stood still for two scans, and reports the popups to show over it.
#include "loop/clock.h"
#include "loop/control.h"
#include "loop/locked.h"
#include "loop/wake.h"
#include "watcher/own_windows.h"
#include "watcher/popup_item.h"
#include "watcher/ports.h"
#include "watcher/tracker.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace tirven::watcher {

inline constexpr double DEFAULT_INTERVAL = 0.9;  // seconds from one scan's start to the next

class ScreenWatcher : public QObject {
    Q_OBJECT
    loop::Wake wake_;  // before the control fields, which wake the pause between scans

public:
    // `translator_getter` gives the translator to use now, or none while there is none yet; it is
    // called on the watcher's thread at every block to translate.
    ScreenWatcher(TranslatorGetter translator_getter, WatchEngines engines, loop::Clock clock = loop::Clock::steady());
    ~ScreenWatcher() override;

    // Control fields, written by the GUI thread. A start writes `exclude` and `interval`, adds 1
    // to `gen`, sets `active` and then emits the signal that reaches run(); a stop clears
    // `active` (the caller clears the popups itself). A change of `active` or `gen` ends the run
    // after its current block, at once when it is pausing.
    loop::Locked<std::optional<Box>> exclude;        // subtitle strip (x0, y0, x1, y1), physical pixels
    std::atomic<double> interval{DEFAULT_INTERVAL};  // seconds; the default when not above 0
    loop::Control<bool> active{wake_, false};
    loop::Control<int> gen{wake_, 0};
    loop::Locked<std::optional<engine::ScreenMonitor>> monitor;  // none: the first monitor
    bool use_gpu = false;                                        // written only before the first run, which makes the reader

    // Our windows on the screen, published by the GUI thread.
    OwnWindows& own_windows() { return own_windows_; }

public slots:
    void run();

signals:
    void show(const QList<tirven::watcher::PopupItem>& items);
    void failed(const QString& message);

private:
    struct Run;
    void loop(Run& r);
    bool scan(Run& r, double t0);
    std::vector<Box> kept_boxes(Run& r, const std::vector<text::TextBox>& detected) const;
    // Reads, gates and translates one new block; adds it to the tracker when it is to be shown and
    // returns its id.
    std::optional<long long> show_block(Run& r, const engine::BgrFrame& frame, const Box& blk, double now);
    QList<PopupItem> popup_items(const Run& r) const;
    bool ending(int my_gen) const { return !active.load() || gen.load() != my_gen; }
    double pause_interval() const;

    TranslatorGetter get_translator_;
    WatchEngines engines_;
    loop::Clock clock_;
    std::shared_ptr<engine::TextReader> reader_;  // made on the first run, kept for all later runs
    OwnWindows own_windows_;
};

}  // namespace tirven::watcher
