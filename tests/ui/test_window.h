#pragma once
// The real main window with its parts in reach of the tests: the run control's strips and
// watcher, the windows over the game, the frame and the pages.
#include "overlay/popup_layer.h"
#include "overlay/position_dragger.h"
#include "overlay/region_picker.h"
#include "ui/engine_choices.h"
#include "ui/game_widget.h"
#include "ui/main_window.h"
#include "ui/run_control.h"
#include "ui/strip_run.h"

namespace tirven::testing {

class TestWindow : public ui::MainWindow {
public:
    using MainWindow::MainWindow;

    // The handlers of widgets that tests call directly.
    using MainWindow::on_watch_toggle;
    void start_watcher() { run_->start_watcher(); }
    void stop_watcher() { run_->stop_watcher(); }
    // The run's state without its strips and watcher started or stopped.
    void set_running(bool on) { run_->running_ = on; }

    config::Settings s() const { return s_; }  // the window's document, shared
    bool has_gpu() const { return has_gpu_; }
    bool start_after_pick() const { return start_after_pick_; }
    const QString& pick_target() const { return pick_target_; }

    // The run.
    ui::RunControl* run() const { return run_.get(); }
    ui::StripRun* main_strip() const { return &run_->main_strip(); }
    ui::StripRun* second_strip() const { return &run_->second_strip(); }
    worker::Worker* worker() const { return &main_strip()->worker(); }
    worker::Worker* worker2() const { return &second_strip()->worker(); }
    QThread* thread() const { return &main_strip()->thread(); }
    QThread* thread2() const { return &second_strip()->thread(); }
    overlay::Overlay* overlay() const { return &main_strip()->overlay(); }
    overlay::Overlay* overlay2() const { return &second_strip()->overlay(); }
    QTimer* hold_timer() const { return &main_strip()->hold_timer(); }
    QTimer* max_timer() const { return &main_strip()->max_timer(); }
    QTimer* hold2() const { return &second_strip()->hold_timer(); }
    QTimer* max2() const { return &second_strip()->max_timer(); }
    ui::SecondRegion* region2() const { return &run_->region2(); }
    watcher::ScreenWatcher* watcher() const { return &run_->watcher(); }
    QThread* wthread() const { return &run_->watcher_thread(); }
    overlay::PopupLayer* popups() const { return &run_->popups(); }

    // The other windows and the LAN viewer.
    remote::RemoteServer* remote() const { return remote_.get(); }
    overlay::RegionPicker* picker() const { return picker_.get(); }
    overlay::PositionDragger* dragger() const { return dragger_.get(); }
    ui::GameWidget* game() const { return game_.get(); }

    // The frame and the pages.
    QButtonGroup* nav() const { return nav_; }
    ui::StatusBadge* badge() const { return badge_; }
    QLabel* title() const { return title_; }
    QLabel* subtitle() const { return subtitle_; }
    QPushButton* ps_btn() const { return ps_btn_; }
    QPushButton* start_btn() const { return start_btn_; }
    QTimer* ps_track() const { return ps_track_; }
    ui::StepBar* steps() const { return steps_; }
    QLabel* notice() const { return notice_; }
    QStackedWidget* stack() const { return stack_; }
    ui::DashboardPage* dash() const { return dash_; }
    ui::EngineChoices* engine_choices() const { return engine_choices_.get(); }
    ui::PcPage* pc() const { return pc_; }
    ui::HistoryPage* history() const { return history_; }
    ui::AboutPage* about() const { return about_; }
    ui::RemotePage* remote_page() const { return remote_page_; }
};

}  // namespace tirven::testing
