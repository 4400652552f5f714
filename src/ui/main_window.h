#pragma once
// The main window: its side menu and pages, the windows over the game, its shortcuts and hot keys,
// and the wiring of all of them to the run control and the LAN viewer; the orderly closing.
#include "config/settings.h"
#include "ui/history_page.h"
#include "ui/main_window_deps.h"
#include "ui/run_state.h"
#include "worker/reports.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QLabel;
class QLayout;
class QPushButton;
class QStackedWidget;
class QTimer;

namespace tirven::overlay {
class PositionDragger;
class RegionPicker;
}  // namespace tirven::overlay
namespace tirven::testing {
class TestWindow;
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
class RunControl;
class StatusBadge;
enum class ShortcutId;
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
    // Builds everything hidden and, as its last step, asks the main strip's worker to load the models.
    explicit MainWindow(config::Settings settings, MainWindowDeps deps = MainWindowDeps::program());
    ~MainWindow() override;

    bool running() const;
    bool models_ready() const { return models_ready_; }  // once the worker has reported its models loaded
    // A theme change asked for a new start of the program: made once the event loop has returned
    // and the single-instance channel is closed, so that the new process takes the channel.
    bool restart_asked() const { return restart_asked_; }
    // Whether every thread had finished when the close last waited for them. One left running
    // would go on into the libraries' clean-up at the process exit.
    bool threads_stopped() const;

signals:
    void dl_msg(const QString& text, bool finished);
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
    // Shows page i with its header texts, fading it in when it changed and the window is shown.
    void go(int i);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void save_settings();
    // The switch of the second region: stored; during a run it starts or stops the region, and
    // without a second area it picks one first.
    void on_region2_toggle(bool on);
    // The switch of the screen watcher: stores watch.enabled and, during a run, starts or stops
    // the watcher at once.
    void on_watch_toggle(bool on);
    // Stores the theme chosen on the PC mode page; one that resolves to another theme than the
    // one in force restarts the program.
    void on_theme();
    void on_ready(const tirven::worker::ReadyReport& info);
    void on_failed(const QString& msg);
    void on_waiting();
    // The main strip's line, as its overlay took it, on the dashboard, the LAN viewer, the
    // history and the in-game panel.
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
    void update_interval_lbl();
    void step_interval(double d);

private:
    friend class testing::TestWindow;

    void start_lan_viewer();
    void make_run();
    void make_area_picking();
    void make_game_panel();
    void keep_out_of_captures();
    void build();
    QWidget* side_bar();
    QWidget* content_column();
    QLayout* header();
    void make_pages();
    void make_second_region_switch();
    void make_console_mode();
    // The shortcut table's keys in the window, and its desktop-wide ones while another program
    // has the focus; each runs on_shortcut.
    void shortcuts();
    void hotkeys();
    void on_shortcut(ShortcutId id);
    void apply_engine_choices();
    void fit_combos();
    void fade_page(QWidget* w);
    // Closes the window for a new start of the program (see restart_asked).
    void restart();
    void show_notice();

    config::Settings s_;  // the document itself, shared with whoever holds it
    MainWindowDeps deps_;
    bool models_ready_ = false;
    bool has_gpu_ = false;
    bool restart_asked_ = false;
    bool closed_ = false;
    RunState state_ = RunState::Loading;

    std::unique_ptr<remote::RemoteServer> remote_;  // the LAN viewer server, running when enabled
    QString lan_error_;                             // why the LAN viewer did not start with the window
    HistoryPage* history_;                          // made before the run, which adds to it
    std::unique_ptr<RunControl> run_;               // the strips' runs and the screen watcher
    // The area picks' screen-wide picker and the custom overlay area's dragger; their answers
    // reach the run control's and the PC mode page's handlers.
    std::unique_ptr<overlay::RegionPicker> picker_;
    std::unique_ptr<overlay::PositionDragger> dragger_;
    std::unique_ptr<GameWidget> game_;      // the in-game panel, hidden until its hot key
    ConsoleMode* console_;                  // "PlayStation modu" and its following of the window
    std::unique_ptr<HotkeyFilter> hotkey_;  // the desktop-wide keys of the shortcut table

    // Area picking.
    bool start_after_pick_ = false;  // the pick of the capture strip asked for by a start
    QString pick_target_;            // "capture", "capture2" or "custom": the pick started last
    HistoryMark hist_mark_;          // the history entries of the line on the main overlay

    // Frame.
    QButtonGroup* nav_;
    StatusBadge* badge_;
    QLabel* title_;
    QLabel* subtitle_;
    QPushButton* ps_btn_;
    QPushButton* start_btn_;
    QTimer* ps_track_;  // the console mode's 1500 ms follow timer
    StepBar* steps_;
    // What the user must know of the settings: a reset at start, a save that failed. Hidden
    // while there is nothing to tell.
    QLabel* notice_;
    QString start_notice_;  // until the first save that succeeds
    QString save_notice_;   // the failure of the save run under way, said once
    QStackedWidget* stack_;
    DashboardPage* dash_;
    std::unique_ptr<EngineChoices> engine_choices_;   // the engine card's handlers and the quality download
    PcPage* pc_;                                      // the PC mode page
    std::unique_ptr<AppearanceSettings> appearance_;  // the PC mode page's overlay handlers
    AboutPage* about_;
    RemotePage* remote_page_;                 // the LAN viewer's page
    QPointer<QPropertyAnimation> page_anim_;  // the page fade started last
};

}  // namespace tirven::ui
