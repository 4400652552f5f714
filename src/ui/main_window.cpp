/*
 * Ties the main window to what a translation run touches: workers, overlays, pages, the LAN viewer
 * and the stored settings. The constructor builds the parts in dependency order and then asks the
 * worker to load its models; its ready signal unlocks starting a run. Lines of the capture strip
 * fan out from here to the dashboard, the LAN viewer and the history. Picking an area is
 * asynchronous: pick_area records the target, and the picker's signals finish the job according to
 * it. Handlers that change a setting write it to s_ and then save, and closeEvent takes the parts
 * down once.
 */
#include "ui/main_window.h"

#include "config/constants.h"
#include "config/log.h"
#include "config/pyfmt.h"
#include "overlay/overlay.h"
#include "overlay/popup_layer.h"
#include "overlay/position_dragger.h"
#include "overlay/region_picker.h"
#include "ui/about_page.h"
#include "ui/appearance_settings.h"
#include "ui/capture_exclusion_filter.h"
#include "ui/dashboard_page.h"
#include "ui/engine_choices.h"
#include "ui/game_widget.h"
#include "ui/hotkey_filter.h"
#include "ui/model_files.h"
#include "ui/object_names.h"
#include "ui/own_window_publisher.h"
#include "ui/page_helpers.h"
#include "ui/pc_page.h"
#include "ui/remote_page.h"
#include "ui/run_control.h"
#include "ui/run_values.h"
#include "ui/second_region.h"
#include "ui/shortcuts.h"
#include "ui/status_badge.h"
#include "ui/step_bar.h"
#include "ui/strip_run.h"
#include "ui/theme.h"
#include "ui/toggle.h"
#include "ui/wheel_guard.h"
#include "watcher/screen_watcher.h"
#include "worker/worker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>

namespace tirven::ui {
namespace {

const log::Logger& ui_log() {
    return log::get("ui");
}

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// "[0, 900, 1920, 140]": a list as the log writes it.
std::string python_list(const config::Json& list) {
    // The separator goes before each element but the first, so an empty list gives "[]".
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i].dump();
    return out + "]";
}

}  // namespace

// The row index is the page number throughout: the id of the navigation button, the position in
// stack_ and the argument of go(). Moving a row means moving the matching addWidget call in
// make_pages and the page's shortcut mapping as well.
const PageTexts PAGES[PAGE_COUNT] = {
    {"Kontrol Paneli", "Kontrol Paneli", "Canlı çeviri, hız ve ayarların özeti"},
    {"PC Modu", "PC Modu", "Çevirinin ekranda nasıl görüneceği"},
    {"Geçmiş", "Geçmiş", "Kaçırdığın satırlar burada; kopyalayabilir ya da kaydedebilirsin"},
    {"Uzak Ekran (TV / telefon)", "Uzak Ekran", "Çeviriyi aynı Wi-Fi'deki TV, telefon veya tabletin tarayıcısında göster"},
    {"Hakkında", "Hakkında", "Programın kullandığı açık kaynak bileşenler"},
};

MainWindow::MainWindow(config::Settings settings, MainWindowDeps deps) : s_(std::move(settings)), deps_(std::move(deps)) {
    setObjectName(names::ROOT);
    setWindowTitle(QString::fromLatin1(config::APP_NAME));
    setWindowIcon(QIcon(QString::fromStdString((ASSETS() / "tirven.ico").string())));
    resize(1040, 680);
    setMinimumSize(900, 600);

    // The order is a chain of dependencies. make_pages, reached through build, dereferences
    // remote_ and dragger_ and puts history_ into the stack; keep_out_of_captures needs the
    // picker, the dragger and the game panel. The region switch and console mode use pages, a
    // button and a timer that build creates, and set_state needs both the badge and the panel.
    start_lan_viewer();
    make_run();
    make_area_picking();
    make_game_panel();
    keep_out_of_captures();
    build();
    make_second_region_switch();
    make_console_mode();
    shortcuts();
    hotkeys();
    apply_engine_choices();
    set_state(RunState::Loading);
    // Emitted last, so that on_ready and on_failed find every widget they update in place and the
    // engine choices are already set on the worker.
    emit load_models();
}

MainWindow::~MainWindow() {
    // closeEvent has already wound the run down when closed_ is set. A window destroyed without
    // having been closed gets its threads stopped here instead.
    if (!closed_) run_->stop_threads();
    // The windows first: what they publish for the watcher goes to the watcher's table.
    game_.reset();
    run_.reset();
}

bool MainWindow::running() const {
    return run_->running();
}

bool MainWindow::threads_stopped() const {
    return run_->threads_stopped();
}

// Creates the server object even when the viewer is off or its port is invalid, because stop(),
// on_line() and the remote page dereference remote_ without a check. Just the starting is
// conditional.
void MainWindow::start_lan_viewer() {
    const config::SettingsSection section = s_.section("remote");
    const long long port = section.get_int("port");
    const bool valid = port >= 1 && port <= 65535;
    const bool enabled = section.get_bool("enabled");
    if (!valid) {
        // The value as the file holds it: the bounded one may be another.
        const QString stored = QString::fromStdString(section.get("port").dump());
        ui_log().error(QStringLiteral("uzak ekran başlatılamadı: geçersiz bağlantı noktası %1").arg(stored));
        // With the viewer switched off a bad port is only logged; the page gets an error for a
        // viewer that was meant to run.
        if (enabled) lan_error_ = QStringLiteral("geçersiz bağlantı noktası %1").arg(stored);
    }
    // An invalid port reads as 0 or 65536, so a later start fails as clearly.
    remote_ = deps_.lan_server(static_cast<int>(port));
    if (!valid || !enabled) return;
    // A StartError does not keep the window from opening. Its text waits in lan_error_ until
    // make_pages has created the page that shows it.
    try {
        remote_->start();
    } catch (const remote::StartError& e) {
        ui_log().exception("uzak ekran başlatılamadı");
        lan_error_ = QString::fromStdString(e.what());
    }
}

// The history page comes first: the second region's lines go to it.
void MainWindow::make_run() {
    // Made without a parent; the stack takes ownership in make_pages. The empty second member
    // leaves now_text unset, so entries are stamped with the local clock.
    history_ = new HistoryPage({deps_.save_file_dialog, {}});
    run_ = std::make_unique<RunControl>(
        RunControl::Deps{s_, deps_.engines, deps_.clock, deps_.layers, deps_.watch_engines, *history_});
    worker::Worker* worker = &run_->main_strip().worker();
    connect(this, &MainWindow::load_models, worker, &worker::Worker::load);
    connect(worker, &worker::Worker::ready, this, &MainWindow::on_ready);
    connect(worker, &worker::Worker::failed, this, &MainWindow::on_failed);
    connect(worker, &worker::Worker::waiting, this, &MainWindow::on_waiting);
    connect(&run_->main_strip(), &StripRun::line_shown, this, &MainWindow::on_line);
    connect(&run_->main_strip(), &StripRun::line_refined, this, &MainWindow::on_refined);
    connect(&run_->main_strip(), &StripRun::line_cleared, this, &MainWindow::on_cleared);
    connect(&run_->second_strip().worker(), &worker::Worker::failed, this, &MainWindow::on_second_failed);
    connect(&run_->watcher(), &watcher::ScreenWatcher::failed, this, &MainWindow::on_watch_failed);
}

void MainWindow::make_area_picking() {
    picker_ = std::make_unique<overlay::RegionPicker>(deps_.layers);
    connect(picker_.get(), &overlay::RegionPicker::picked, this, &MainWindow::on_picked);
    connect(picker_.get(), &overlay::RegionPicker::cancelled, this, &MainWindow::on_pick_cancel);
    dragger_ = std::make_unique<overlay::PositionDragger>();
}

void MainWindow::make_game_panel() {
    // The panel asks for the state through a callback instead of holding a copy, so it has to be
    // told to refresh whenever state_ changes.
    game_ = std::make_unique<GameWidget>(GameWidget::Deps{[this] { return state_; }, [this] { toggle(); },
                                                          [this] { pick_area(QStringLiteral("capture")); },
                                                          deps_.layers.platform});
}

void MainWindow::keep_out_of_captures() {
    // These are the separate windows that can be on screen during a run, so the three make_ steps
    // before this one must have created them. A new top-level window belongs in this list too, or
    // it could show up in the captured image.
    new CaptureExclusionFilter({this, &run_->main_strip().overlay(), &run_->second_strip().overlay(), &run_->popups(),
                                picker_.get(), dragger_.get(), game_.get()},
                               deps_.layers.platform);
    // Where our windows cannot be kept out of captures, the watcher leaves out what lies under them.
    new OwnWindowPublisher(game_.get(), "panel", run_->watcher().own_windows(), deps_.layers.platform);
}

void MainWindow::make_second_region_switch() {
    // Requests travel from the page to this window, while switched and area_changed carry the
    // outcome back, so the page follows SecondRegion and not just its own controls.
    SecondRegion* region2 = &run_->region2();
    connect(pc_->t_region2, &Toggle::toggled, this, &MainWindow::on_region2_toggle);
    connect(pc_->area2_btn, &QPushButton::clicked, this, [this] { pick_area(QStringLiteral("capture2")); });
    connect(region2, &SecondRegion::switched, pc_, &PcPage::show_region2);
    connect(region2, &SecondRegion::area_changed, pc_, &PcPage::show_area2);
}

void MainWindow::make_console_mode() {
    // Starts from the injected console dependencies and fills in what this window provides.
    // Readiness and the running state are passed as callbacks, so console mode reads their current
    // values and not those at construction, when no models are loaded yet.
    ConsoleModeDeps d = deps_.console;
    d.models_ready = [this] { return models_ready_; };
    d.run = {[this] { return running(); }, [this] { start(); }, [this] { stop(); }};
    d.server = remote_.get();
    d.page = remote_page_;
    d.s = s_;
    d.save_settings = [this] { save_settings(); };
    d.update_area_lbl = [this] { update_area_lbl(); };
    d.open_url = deps_.open_url;
    console_ = new ConsoleMode(std::move(d), this, ps_track_);
    connect(ps_btn_, &QPushButton::clicked, console_, &ConsoleMode::activate);
}

void MainWindow::apply_engine_choices() {
    has_gpu_ = deps_.gpu_available();
    dash_->offer_gpu(has_gpu_);
    const config::SettingsSection top = s_.top();
    worker::Worker& worker = run_->main_strip().worker();
    // A stored "gpu" counts only while a GPU is found. Without one use_gpu is false but the
    // setting stays as it is, so the choice applies again at a later start that finds a GPU.
    worker.use_gpu = top.get_text("ocr_device") == "gpu" && has_gpu_;
    worker.mt_engine = config::QUALITY_MODE ? worker::read_mt_engine(top) : worker::MtEngine::Fast;
    deps_.llm->llm_pref = top.get_text("llm_model");
    deps_.llm->game_first = top.get_bool("game_first");
    // The watcher goes by the hardware alone: with a GPU present it is set to use it even when
    // ocr_device is not "gpu".
    run_->watcher().use_gpu = has_gpu_;
}

// ---- frame ----

void MainWindow::build() {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(side_bar());
    lay->addWidget(content_column(), 1);
    // fit_combos searches the window's children, so it has to follow both columns; a combo box
    // created later keeps its default size.
    fit_combos();
    guard_wheel(this);
    // Also fills the title and subtitle, which header() leaves empty. The stack is already on page
    // 0, so nothing fades.
    go(0);
}

QWidget* MainWindow::side_bar() {
    auto* bar = new QFrame;
    bar->setObjectName(names::SIDEBAR);
    bar->setFixedWidth(228);
    auto* lay = new QVBoxLayout(bar);
    lay->setContentsMargins(16, 20, 16, 20);
    lay->setSpacing(4);

    auto* brand = new QHBoxLayout;
    auto* logo = new QLabel;
    logo->setFixedSize(38, 38);
    logo->setPixmap(asset_pixmap(QStringLiteral("icon_256.png"), 38));
    brand->addWidget(logo);
    brand->addSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* wordmark = new QLabel;
    wordmark->setPixmap(asset_pixmap(C()["wordmark"], 24, true));
    texts->addWidget(wordmark);
    texts->addWidget(label(QStringLiteral("Çevrimdışı çeviri"), names::BRAND_SUB));
    brand->addLayout(texts, 1);
    lay->addLayout(brand);
    lay->addSpacing(22);

    nav_ = new QButtonGroup(this);
    nav_->setExclusive(true);
    for (int i = 0; i < PAGE_COUNT; ++i) {
        auto* b = new QPushButton(q(PAGES[i].menu));
        b->setObjectName(names::NAV);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(QString::fromLatin1(shortcut(page_shortcut(i)).shown));
        nav_->addButton(b, i);
        lay->addWidget(b);
    }
    connect(nav_, &QButtonGroup::idClicked, this, &MainWindow::go);
    // 228 px fits the menu in Segoe UI; the Debian font that stands in for it is wider, so the
    // bar grows to its widest entry rather than cutting "Uzak Ekran (TV / telefon)" short.
    int widest = 0;
    for (QAbstractButton* b : nav_->buttons()) {
        // The size hint depends on the style sheet's font and padding, which Qt applies when the
        // widget is polished. Measured earlier, the hint could be too small.
        b->ensurePolished();
        widest = std::max(widest, b->sizeHint().width());
    }
    // The 32 is the layout's left and right margin of 16 each. A widest entry of 210 makes the bar
    // 242 wide, while one of 180 gives 212 and leaves it at 228.
    bar->setFixedWidth(std::max(228, widest + 32));
    lay->addStretch(1);
    badge_ = new StatusBadge;
    lay->addWidget(badge_);
    lay->addSpacing(6);
    lay->addWidget(label(QStringLiteral("Sürüm ") + QString::fromLatin1(config::VERSION), names::BRAND_SUB));
    return bar;
}

QWidget* MainWindow::content_column() {
    auto* column = new QWidget;
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(28, 22, 28, 22);
    lay->setSpacing(18);
    lay->addLayout(header());

    steps_ = new StepBar;
    connect(&run_->main_strip().worker(), &worker::Worker::stage, steps_, &StepBar::pulse);
    connect(steps_, &StepBar::clicked_capture, this, [this] { pick_area(QStringLiteral("capture")); });
    lay->addWidget(steps_);
    // Plain text, because the notice can carry an error message, and characters such as "<" in it
    // should appear as they are.
    notice_ = label({}, {}, true, Qt::PlainText);
    notice_->setStyleSheet(QStringLiteral("color:") + C()["err"] + QStringLiteral(";font-weight:600"));
    lay->addWidget(notice_);
    start_notice_ = deps_.start_notice;
    show_notice();

    stack_ = new QStackedWidget;
    make_pages();
    lay->addWidget(stack_, 1);
    // Both labels are on the dashboard, which exists only after make_pages.
    update_area_lbl();
    update_interval_lbl();
    return column;
}

QLayout* MainWindow::header() {
    auto* header = new QHBoxLayout;
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    title_ = label({}, names::TITLE);
    subtitle_ = label({}, names::SUBTITLE, true);
    heading->addWidget(title_);
    heading->addWidget(subtitle_);
    header->addLayout(heading, 1);

    start_btn_ = new QPushButton(QStringLiteral("Çeviriyi başlat"));
    start_btn_->setObjectName(names::PRIMARY);
    start_btn_->setToolTip(QString::fromLatin1(shortcut(ShortcutId::ToggleRun).shown) +
                           QStringLiteral(" — oyunun içindeyken de çalışır"));
    start_btn_->setCursor(Qt::PointingHandCursor);
    // Stays disabled until on_ready reaches refresh_idle_state.
    start_btn_->setEnabled(false);
    start_btn_->setMinimumWidth(170);
    connect(start_btn_, &QPushButton::clicked, this, &MainWindow::toggle);
    ps_btn_ = new QPushButton(QStringLiteral("PlayStation modu"));
    ps_btn_->setCursor(Qt::PointingHandCursor);
    ps_btn_->setToolTip(
        QStringLiteral("PS Remote Play penceresini bulur, altyazıyı otomatik seçer, çeviriyi telefona veya TV'ye gönderir"));
    // Not started here: make_console_mode hands the timer to ConsoleMode, and stop() halts it
    // along with the run.
    ps_track_ = new QTimer(this);
    ps_track_->setInterval(1500);
    header->addWidget(ps_btn_, 0, Qt::AlignTop);
    header->addWidget(start_btn_, 0, Qt::AlignTop);
    return header;
}

void MainWindow::make_pages() {
    dash_ = new DashboardPage(s_, deps_.llm->paths(), [llm = deps_.llm] { return llm->llm_installed(); });
    connect(dash_, &DashboardPage::interval_step, this, &MainWindow::step_interval);
    engine_choices_ = std::make_unique<EngineChoices>(
        EngineChoices::Deps{s_, *dash_, deps_.llm->paths(), deps_.vram_gb, [llm = deps_.llm] { return llm->llm_installed(); },
                            deps_.quality_plan, deps_.install_job,
                            [this](const QString& text, bool finished) { emit dl_msg(text, finished); },
                            [this] { save_settings(); }},
        config::QUALITY_MODE);
    // Download reports pass through a signal of this window, not a direct call. With Qt's
    // automatic connection, a report emitted on another thread is queued and handled on the GUI
    // thread.
    connect(this, &MainWindow::dl_msg, engine_choices_.get(), &EngineChoices::on_dl_msg);
    connect(dash_, &DashboardPage::strip_asked, this, [this] { pick_area(QStringLiteral("capture")); });
    stack_->addWidget(dash_);
    pc_ = new PcPage(s_);
    stack_->addWidget(pc_);
    connect(pc_->t_watch, &QAbstractButton::toggled, this, &MainWindow::on_watch_toggle);
    connect(pc_->theme_box, &QComboBox::currentIndexChanged, this, &MainWindow::on_theme);
    appearance_ = std::make_unique<AppearanceSettings>(AppearanceSettings::Deps{
        s_, run_->main_strip().overlay(), *dragger_, *this, *pc_, [w = &run_->main_strip().worker()] { return w->translator(); },
        deps_.colour_dialog, [this] { save_settings(); }, [this](const QString& target) { pick_area(target); },
        [] { return QGuiApplication::primaryScreen()->geometry(); }});
    stack_->addWidget(history_);
    remote_page_ = new RemotePage({*remote_, s_, [this] { save_settings(); }, deps_.open_url});
    // Empty when the viewer started or was not meant to run.
    remote_page_->show_start_error(lan_error_);
    stack_->addWidget(remote_page_);
    about_ = new AboutPage(deps_.data_dir, deps_.open_url);
    stack_->addWidget(about_);
}

void MainWindow::shortcuts() {
    // The desktop-wide keys become window shortcuts as well, so a key whose grab failed still
    // works while this window has the focus. When the grab succeeded the key does not reach the
    // window, and the action does not run twice.
    for (const Shortcut& key : SHORTCUTS) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(key.keys)), this);
        shortcut->setObjectName(QString::fromLatin1(key.object_name));
        connect(shortcut, &QShortcut::activated, this, [this, id = key.id] { on_shortcut(id); });
    }
}

void MainWindow::hotkeys() {
    HotkeyFilter::Callbacks callbacks;
    for (const Shortcut& key : SHORTCUTS)
        if (key.global) callbacks[key.id] = [this, id = key.id] { on_shortcut(id); };
    hotkey_ = std::make_unique<HotkeyFilter>(std::move(callbacks));
    // The grabs are made in the filter's constructor, but their presses reach it only once it is
    // installed.
    QCoreApplication::instance()->installNativeEventFilter(hotkey_.get());
}

// Window shortcuts and desktop-wide keys both end here. The result of shortcut_page is
// dereferenced unchecked, so an id added to the page cases must map to a page there.
void MainWindow::on_shortcut(ShortcutId id) {
    switch (id) {
    case ShortcutId::ToggleRun: toggle(); break;
    case ShortcutId::TogglePanel: game_->toggle_visible(); break;
    case ShortcutId::ShowDashboard:
    case ShortcutId::ShowPcMode:
    case ShortcutId::ShowHistory:
    case ShortcutId::ShowRemote:
    case ShortcutId::ShowAbout: go(*shortcut_page(id)); break;
    }
}

void MainWindow::fit_combos() {
    for (QComboBox* c : findChildren<QComboBox*>()) {
        // Sizes each box to its longest entry plus 64 px: a longest text of 120 px gives 184, and
        // a box with no entries gets 80 + 64 = 144. The popup list gets the same minimum with
        // eliding off, so entries are not cut short.
        int w = 80;
        if (c->count() > 0) {
            w = 0;
            for (int i = 0; i < c->count(); ++i) w = std::max(w, c->fontMetrics().horizontalAdvance(c->itemText(i)));
        }
        w += 64;
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        c->setMinimumWidth(w);
        c->setMinimumHeight(36);
        c->view()->setTextElideMode(Qt::ElideNone);
        c->view()->setMinimumWidth(w);
    }
}

// ---- navigation ----

void MainWindow::go(int i) {
    // An index outside the page range is ignored.
    if (i < 0 || i >= PAGE_COUNT) return;
    // Moves the menu highlight when the page was chosen by a shortcut. setChecked does not emit
    // idClicked, so this does not call go() again.
    nav_->button(i)->setChecked(true);
    const bool changed = stack_->currentIndex() != i;
    stack_->setCurrentIndex(i);
    // Fades only on a real page change in a visible window, so choosing the current page again
    // does not make it flicker.
    if (changed && s_.section("overlay").get_bool("animations") && isVisible()) fade_page(stack_->currentWidget());
    title_->setText(q(PAGES[i].title));
    subtitle_->setText(q(PAGES[i].subtitle));
}

void MainWindow::fade_page(QWidget* w) {
    auto* effect = new QGraphicsOpacityEffect(w);
    // setGraphicsEffect deletes the effect it replaces. Since effect is also the context of the
    // finished connection below, an interrupted fade loses its handler with it and cannot disturb
    // the newer one.
    w->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", w);
    anim->setDuration(220);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    // Only its own effect: a newer fade of the same page has replaced it.
    connect(anim, &QPropertyAnimation::finished, effect, [w, effect] {
        if (w->graphicsEffect() == effect) w->setGraphicsEffect(nullptr);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    page_anim_ = anim;
}

// ---- run state ----

void MainWindow::toggle() {
    // The start button is disabled until the models are ready, but the hot key and the game panel
    // get here without it, so the check is needed.
    if (!models_ready_) return;
    if (running()) {
        stop();
        return;
    }
    if (!stored_rect(s_.top().get("rect"))) {
        // With no strip stored the run waits for the pick: on_picked sees this flag and starts,
        // and on_pick_cancel drops it.
        start_after_pick_ = true;
        pick_area(QStringLiteral("capture"));
        return;
    }
    start();
}

void MainWindow::start() {
    // The widgets change only after the run was accepted, so a refused start leaves the window
    // looking idle.
    if (!run_->start()) return;  // only reached with a strip stored; a hand-edited one may not be
    start_btn_->setText(QStringLiteral("Çeviriyi durdur"));
    dash_->set_running(true);
    steps_->set_running(true);
    set_state(RunState::Running);
    dash_->show_waiting();
}

void MainWindow::stop() {
    ps_track_->stop();
    // Runs from the event loop after this method has returned, when the run is already stopped.
    // With the panel as context, the call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, game_.get(), &GameWidget::refresh);
    // Pushes an empty list of segments, as on_cleared does, so the last line does not stay on the
    // remote screens after the run.
    remote_->push({});
    run_->stop();
    start_btn_->setText(QStringLiteral("Çeviriyi başlat"));
    dash_->set_running(false);
    steps_->set_running(false);
    refresh_idle_state();
}

// Moves to Ready only with models loaded and no run going; otherwise the state stays, for example
// Loading. stop() therefore calls it after run_->stop(), since it changes nothing while running()
// still holds.
void MainWindow::refresh_idle_state() {
    start_btn_->setEnabled(models_ready_);
    if (!models_ready_ || running()) return;
    set_state(RunState::Ready);
}

void MainWindow::set_state(RunState state) {
    // Assigned before the refresh, because the panel reads state_ back through its callback.
    state_ = state;
    const StateLook shown = look(state);
    badge_->set(shown.text, shown.colour);
    game_->refresh();
}

void MainWindow::on_ready(const worker::ReadyReport& info) {
    // Set first: refresh_idle_state tests it before enabling the button and showing Ready.
    models_ready_ = true;
    run_->share_models();
    dash_->show_ready(info);
    refresh_idle_state();
}

void MainWindow::on_failed(const QString& msg) {
    set_state(RunState::Failed);
    // A load that failed for want of a model names every missing one and how to fetch it.
    const QStringList missing = !models_ready_ && deps_.missing_models ? deps_.missing_models() : QStringList();
    dash_->show_error(missing.isEmpty() ? msg : missing_models_text(missing));
    if (running()) stop();
}

void MainWindow::on_waiting() {
    dash_->show_waiting();
}

// A failure in the second region goes to the log alone and leaves the main strip's run and state
// as they are.
void MainWindow::on_second_failed(const QString& msg) {
    ui_log().warning(QStringLiteral("ikinci alan: %1").arg(msg));
}

void MainWindow::on_watch_failed(const QString& msg) {
    dash_->show_warning(msg);
}

// ---- lines of the capture strip ----

void MainWindow::on_line(const worker::LineReport& d) {
    dash_->show_line(d);
    remote_->push(d.segs);
    // The mark remembers which entries this line added, so that on_refined can replace exactly
    // those.
    hist_mark_ = history_->add(d.segs);
    game_->set_ms(d.total);
}

void MainWindow::on_refined(const worker::LineReport& d) {
    dash_->show_refined(d);
    remote_->push(d.segs);
    // Suppose the line added serials 41 and 42, and the second region then added 43. The refined
    // text removes 41 and 42, leaves 43 and is appended from 44 on. If add skipped the line as a
    // repeat, the mark is empty and nothing is removed.
    history_->remove(hist_mark_);
    hist_mark_ = history_->add(d.segs);
}

// Clears the live displays only; the history keeps the line.
void MainWindow::on_cleared() {
    remote_->push({});
    dash_->show_waiting();
}

// ---- second region ----

void MainWindow::on_region2_toggle(bool on) {
    // The choice is saved before an area is known. When none is stored, switch_region2 is not
    // called here: the pick's outcome decides, through take_area in on_picked or
    // switch_off_without_area in on_pick_cancel.
    s_.top().set("region2", on);
    save_settings();
    if (on && !stored_rect(s_.top().get("rect2"))) {
        pick_area(QStringLiteral("capture2"));
        return;
    }
    run_->switch_region2(on);
}

// ---- area picking ----

void MainWindow::pick_area(const QString& target) {
    // The main strip cannot be picked again during a run, but the second region and the custom
    // overlay position can.
    if (running() && target == QStringLiteral("capture")) return;
    // The picker reports a rectangle and not its purpose, so on_picked and on_pick_cancel branch
    // on this value.
    pick_target_ = target;
    run_->main_strip().overlay().hide();
    showMinimized();
    const QString hint = target == QStringLiteral("capture") ? QStringLiteral("Altyazının çıktığı şeridi seç")
                         : target == QStringLiteral("capture2")
                             ? QStringLiteral("İkinci yazı alanını seç (ör. görev yazısı, sohbet kutusu)")
                             : QStringLiteral("Çevirinin görüneceği alanı çiz");
    if (target == QStringLiteral("capture2")) run_->second_strip().overlay().hide();
    // The delay gives the window time to minimise before the picker opens. The picker is the
    // timer's context, so a pick still pending when it is destroyed does not run on a dangling
    // pointer.
    QTimer::singleShot(280, picker_.get(), [p = picker_.get(), hint] { p->start(hint); });
}

void MainWindow::on_picked(const QRect& logical, const QList<int>& phys) {
    // Both forms are needed where the display is scaled: at 150 % a logical width of 1280 is 1920
    // physical pixels. The capture areas keep both, while the custom overlay position keeps only
    // the logical one, the units Qt places windows in.
    const config::Json logical_list = config::Json::array({logical.x(), logical.y(), logical.width(), logical.height()});
    const config::Json phys_list(std::vector<int>(phys.begin(), phys.end()));
    const QString logged = QStringLiteral("mantıksal=%1 fiziksel=%2")
                               .arg(QString::fromStdString(python_list(logical_list)),
                                    QString::fromStdString(python_list(phys_list)));
    if (pick_target_ == QStringLiteral("custom")) {
        s_.section("overlay").set("custom_rect", logical_list);
        overlay::Overlay& overlay = run_->main_strip().overlay();
        if (!overlay.text().isEmpty()) overlay.relayout();
    } else if (pick_target_ == QStringLiteral("capture2")) {
        run_->region2().take_area(logical_list, phys_list);
        ui_log().info(QStringLiteral("ikinci alan seçildi ") + logged);
        // A second area picked in the middle of a run starts at once; otherwise it waits for the
        // next start.
        if (running()) run_->region2().start();
    } else {
        s_.top().set("rect_logical", logical_list);
        s_.top().set("rect", phys_list);
        update_area_lbl();
        ui_log().info(QStringLiteral("alan seçildi ") + logged);
    }
    save_settings();
    showNormal();
    activateWindow();
    show_lines_again();
    if (start_after_pick_ && pick_target_ == QStringLiteral("capture")) {
        // Cleared before starting, so one press of start leads to one automatic start and a later
        // pick of the strip does not begin a run by itself.
        start_after_pick_ = false;
        start();
    }
}

void MainWindow::on_pick_cancel() {
    // Giving up the pick also gives up the start that was waiting for it; otherwise a later pick
    // would begin a run unasked.
    start_after_pick_ = false;
    if (pick_target_ == QStringLiteral("capture2") && run_->region2().switch_off_without_area()) save_settings();
    if (pick_target_ == QStringLiteral("custom")) appearance_->on_custom_pick_cancel();
    showNormal();
    activateWindow();
    show_lines_again();
}

void MainWindow::show_lines_again() {
    // Undoes the hiding done by pick_area. An overlay with no segments has nothing to show and
    // stays hidden.
    for (overlay::Overlay* o : {&run_->main_strip().overlay(), &run_->second_strip().overlay()})
        if (!o->segments().isEmpty() && !o->isVisible()) o->relayout();
}

// ---- settings on the dashboard ----

void MainWindow::update_area_lbl() {
    dash_->show_strip(s_.top().get("rect"));
}

void MainWindow::update_interval_lbl() {
    dash_->show_interval(s_.top().get_real("interval"));
}

void MainWindow::step_interval(double d) {
    // Clamps to 0.05 to 10 and then rounds to two decimals, so repeated steps do not pile up
    // floating-point residue: 0.1 + 0.2 is stored as 0.3. Both limits have at most two decimals,
    // so rounding cannot leave the range. A step of -0.05 from 0.05 stays at 0.05.
    double v = std::min(10.0, std::max(0.05, s_.top().get_real("interval") + d));
    v = pyfmt::round_to(v, 2);
    s_.top().set("interval", v);
    // Handed to the worker directly, so the new interval does not wait for a restart.
    run_->main_strip().worker().interval = v;
    save_settings();
    update_interval_lbl();
}

// A failure is told when a run of failed saves begins, and the notice goes with the first save
// that succeeds; the log has every one.
void MainWindow::save_settings() {
    const std::string error = deps_.save_settings(s_.doc());
    if (error.empty()) {
        // An empty error string means the save succeeded, which also retires the notice given at
        // start-up.
        start_notice_.clear();
        save_notice_.clear();
    } else if (save_notice_.isEmpty()) {
        save_notice_ = QStringLiteral("Ayarlar kaydedilemedi: ") + QString::fromStdString(error);
    } else {
        // The first error of a series stays on screen, even when a later one has a different text.
        return;
    }
    show_notice();
}

void MainWindow::show_notice() {
    QStringList lines;
    for (const QString& text : {start_notice_, save_notice_})
        if (!text.isEmpty()) lines << text;
    notice_->setText(lines.join(u'\n'));
    // Hidden when both texts are empty, so the layout gives the label no room.
    notice_->setVisible(!lines.isEmpty());
}

// ---- screen watch ----

void MainWindow::on_watch_toggle(bool on) {
    s_.section("watch").set("enabled", on);
    save_settings();
    run_->switch_watcher(on);
}

// ---- theme ----

void MainWindow::on_theme() {
    const std::string choice = pc_->theme_box->currentData().toString().toStdString();
    s_.top().set("theme", choice);
    save_settings();
    // Compares the resolved theme and not the stored choice: a choice that resolves to the theme
    // already in use is saved without a restart.
    if (resolve_theme(choice, deps_.color_scheme) != THEME()) restart();
}

void MainWindow::restart() {
    ui_log().info(QStringLiteral("tema değişti, program yeniden başlatılacak"));
    // Records the request and closes the window; no new process is started here.
    restart_asked_ = true;
    close();
}

// ---- closing ----

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        QWidget::closeEvent(event);
        return;
    }
    // Set before anything is taken down, so a second close event goes straight to Qt and the
    // destructor does not stop the threads again.
    closed_ = true;
    engine_choices_->abandon_download();
    // begin_close and end_close bracket the shutdown: the settings are saved, the keys released,
    // the windows closed and the viewer stopped between them. The hot keys go before the windows
    // they act on, so a new press does not reopen the panel.
    run_->begin_close();
    save_settings();
    hotkey_->release();
    run_->main_strip().overlay().close();
    picker_->close();
    game_->close();
    remote_->stop();
    run_->end_close();
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

}  // namespace tirven::ui
