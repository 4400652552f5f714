#pragma once
// The main window: owner of the workers, the watcher and the LAN viewer for the program's life;
// its side menu and pages, its shortcuts, and the orderly closing.
#include "config/settings.h"
#include "ui/history_page.h"
#include "ui/main_window_deps.h"
#include "ui/run_state.h"
#include "worker/reports.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QPushButton;
class QStackedWidget;
class QThread;
class QTimer;

namespace tirven::overlay {
class Overlay;
class PopupLayer;
class PositionDragger;
class RegionPicker;
}
namespace tirven::watcher {
class ScreenWatcher;
}
namespace tirven::worker {
class Worker;
}

namespace tirven::ui {

class AboutPage;
class AppearanceSettings;
class EngineChoices;
class PcPage;
class ConsoleMode;
class RemotePage;
class DashboardPage;
class GameWidget;
class HotkeyFilter;
class SecondRegion;
class StatusBadge;
class StepBar;

// The header texts of page i.
struct PageTexts {
    const char* menu;
    const char* title;
    const char* subtitle;
};
inline constexpr int PAGE_COUNT = 5;
extern const PageTexts PAGES[PAGE_COUNT];

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Builds everything hidden and, as its last step, asks the worker to load the models.
    explicit MainWindow(config::Settings settings, MainWindowDeps deps = MainWindowDeps::program());
    ~MainWindow() override;

    config::Settings s;  // the document itself, shared with whoever holds it
    bool running = false;
    bool models_ready = false;  // set once the worker has reported its models loaded
    bool has_gpu = false;
    // A theme change asked for a new start of the program: made once the event loop has returned
    // and the single-instance channel is closed, so that the new process takes the channel.
    bool restart_asked = false;
    // Whether every thread had finished when the close last waited for them. One left running
    // would go on into the libraries' clean-up at the process exit.
    bool threads_stopped() const;

    std::unique_ptr<remote::RemoteServer> remote;  // the LAN viewer server, running when enabled
    std::unique_ptr<overlay::Overlay> overlay;     // the main strip's subtitles
    QTimer* hold_timer;  // single-shot: clears `overlay` once the subtitle has gone a while
    QTimer* max_timer;   // single-shot: clears `overlay` after the longest display time
    std::unique_ptr<overlay::Overlay> overlay2;    // the second region's, always "over" its strip
    QTimer* hold2;
    QTimer* max2;
    // The area picks' screen-wide picker and the custom overlay area's dragger; their answers
    // reach the run control's and the PC mode page's handlers.
    std::unique_ptr<overlay::RegionPicker> picker;
    std::unique_ptr<overlay::PositionDragger> dragger;
    QThread* thread;  // runs `worker`: its load once, then every run
    worker::Worker* worker;
    QThread* thread2;  // runs `worker2`, the second region's, which shares the worker's translators
    worker::Worker* worker2;
    QThread* wthread;
    watcher::ScreenWatcher* watcher;
    std::unique_ptr<overlay::PopupLayer> popups;  // the watcher's translations over the found text
    std::unique_ptr<GameWidget> game;  // the in-game panel, hidden until F10
    SecondRegion* region2;             // runs `worker2` on the second area inside a run
    ConsoleMode* console;              // "PlayStation modu" and its following of the window

    // Run state.
    bool start_after_pick = false;          // the pick of the capture strip asked for by a start
    QString pick_target;                    // "capture", "capture2" or "custom": the pick started last
    std::optional<long long> shown_id;      // the line on `overlay`
    HistoryMark hist_mark;                  // the history entries of the line on `overlay`

    // Frame.
    QButtonGroup* nav;
    StatusBadge* badge;
    QLabel* title;
    QLabel* subtitle;
    QPushButton* ps_btn;
    QPushButton* start_btn;
    QTimer* ps_track;  // the console mode's 1500 ms follow timer
    StepBar* steps;
    // What the user must know of the settings: a reset at start, a save that failed. Hidden
    // while there is nothing to tell.
    QLabel* notice;
    QStackedWidget* stack;
    DashboardPage* dash;
    std::unique_ptr<EngineChoices> engine_choices;  // the engine card's handlers and the quality download
    PcPage* pc;  // the PC mode page
    std::unique_ptr<AppearanceSettings> appearance;  // the PC mode page's overlay handlers
    HistoryPage* history;
    AboutPage* about;
    RemotePage* remote_page;  // the LAN viewer's page
    QPointer<QPropertyAnimation> page_anim;  // the page fade started last
    std::unique_ptr<HotkeyFilter> hotkey;    // Ctrl+Enter and F10 while another program has the focus


signals:
    void start_loop();
    void start_watch();
    void dl_msg(const QString& text, bool finished);
    void start_loop2();
    void load_models();

public slots:
    // Starts or stops a translation run; nothing before the models are ready. A start without a
    // stored strip picks one first and starts when it is picked.
    void toggle();
    // A run on the stored strip: overlay, worker, watcher and second region.
    void start();
    // Ends the run and everything in it: viewers emptied, timers, watcher, second region, overlay.
    void stop();
    // Steps the window aside and, 280 ms later, lets the user draw "capture", "capture2" or
    // "custom"; "capture" is refused during a run.
    void pick_area(const QString& target);
    // The switch of the second region: stored; during a run it starts or stops the region, and
    // without a second area it picks one first.
    void on_region2_toggle(bool on);
    // Shows page i with its header texts, fading it in when it changed and the window is shown.
    void go(int i);
    void save_settings();
    // The screen watcher of a run: started by every start while watch.enabled is on, leaving out
    // the capture strip; stopped by every stop. The switch stores watch.enabled and, during a
    // run, starts or stops the watcher at once.
    void start_watcher();
    void stop_watcher();
    void on_watch_toggle(bool on);
    // Stores the theme chosen on the PC mode page; one that resolves to another theme than the
    // one in force restarts the program.
    void on_theme();

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_ready(const tirven::worker::ReadyReport& info);
    void on_failed(const QString& msg);
    void on_waiting();
    void on_line(const tirven::worker::LineReport& d);
    void on_refined(const tirven::worker::LineReport& d);
    void on_cleared();
    void on_picked(const QRect& logical, const QList<int>& phys);
    void on_pick_cancel();
    // The lines that stepped aside for a pick, on show again.
    void show_lines_again();
    void on_second_failed(const QString& msg);
    void on_watch_failed(const QString& msg);
    void refresh_idle_state();
    // The state on the badge and the in-game panel.
    void set_state(RunState state);
    void update_area_lbl();
    void update_area2_lbl();
    void update_interval_lbl();
    void step_interval(double d);
    // Tells the watcher where the popups are drawn, in physical pixels, when the desktop cannot
    // keep them out of captures.
    void publish_popups();

private:
    void build();
    QWidget* side_bar();
    QWidget* content_column();
    void shortcuts();
    void make_overlays();
    void make_console_mode();
    void fit_combos();
    void fade_page(QWidget* w);
    // Closes the window for a new start of the program (see restart_asked).
    void restart();
    void apply_engine_choices();
    void start_lan_viewer();
    void show_notice();

    void stop_threads();

    MainWindowDeps deps_;
    RunState state_ = RunState::Loading;
    bool closed_ = false;
    QString start_notice_;  // until the first save that succeeds
    QString save_notice_;   // the failure of the save run under way, said once
    QString lan_error_;     // why the LAN viewer did not start with the window
    struct {
        bool watch = false, main = false, second = false;
    } stopped_;  // which threads had finished when they were last waited for
};

}  // namespace tirven::ui
