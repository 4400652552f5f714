#include "ui/main_window.h"

#include "config/constants.h"
#include "config/log.h"
#include "config/pyfmt.h"
#include "ui/about_page.h"
#include "ui/appearance_settings.h"
#include "overlay/overlay.h"
#include "overlay/popup_layer.h"
#include "overlay/position_dragger.h"
#include "overlay/region_picker.h"
#include "ui/dashboard_page.h"
#include "ui/engine_choices.h"
#include "ui/game_widget.h"
#include "ui/hotkey_filter.h"
#include "ui/model_files.h"
#include "ui/object_names.h"
#include "ui/capture_exclusion_filter.h"
#include "ui/own_window_publisher.h"
#include "ui/page_helpers.h"
#include "ui/pc_page.h"
#include "ui/toggle.h"
#include "ui/remote_page.h"
#include "ui/run_values.h"
#include "ui/second_region.h"
#include "ui/status_badge.h"
#include "ui/step_bar.h"
#include "ui/theme.h"
#include "ui/wheel_guard.h"
#include "watcher/screen_watcher.h"
#include "worker/thread_exit.h"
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
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <exception>

namespace tirven::ui {
namespace {

// How long the close gives the second region's thread after everything else (see closeEvent).
constexpr int SECOND_THREAD_WAIT_MS = 500;

const log::Logger& ui_log() {
    return log::get("ui");
}

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A coloured dot before a message, for the engine-state line; the message is shown as typed.
QString dot_line(const QString& colour, const QString& message) {
    return QStringLiteral("<span style='color:") + colour + QStringLiteral("'>●</span> ") + message.toHtmlEscaped();
}

// A figure without decimals, halves to even, whatever the locale.
QString whole(double v) {
    return QString::fromStdString(pyfmt::fixed(v, 0));
}

// The Turkish of a line for the dashboard: one segment a line, "speaker: " before a named one.
QString preview_text(const overlay::DisplaySegments& segs) {
    QStringList lines;
    for (const auto& seg : segs)
        lines << (seg.speaker && !seg.speaker->isEmpty() ? *seg.speaker + QStringLiteral(": ") + seg.text : seg.text);
    return lines.join(u'\n');
}

// "[0, 900, 1920, 140]": a list as the log writes it.
std::string python_list(const config::Json& list) {
    std::string out = "[";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + list[i].dump();
    return out + "]";
}

}  // namespace

const PageTexts PAGES[PAGE_COUNT] = {
    {"Kontrol Paneli", "Kontrol Paneli", "Canlı çeviri, hız ve ayarların özeti"},
    {"PC Modu", "PC Modu", "Çevirinin ekranda nasıl görüneceği"},
    {"Geçmiş", "Geçmiş", "Kaçırdığın satırlar burada; kopyalayabilir ya da kaydedebilirsin"},
    {"Uzak Ekran (TV / telefon)", "Uzak Ekran", "Çeviriyi aynı Wi-Fi'deki TV, telefon veya tabletin tarayıcısında göster"},
    {"Hakkında", "Hakkında", "Programın kullandığı açık kaynak bileşenler"},
};

MainWindow::MainWindow(config::Settings settings, MainWindowDeps deps) : s(std::move(settings)), deps_(std::move(deps)) {
    setObjectName(names::ROOT);
    setWindowTitle(QString::fromLatin1(config::APP_NAME));
    setWindowIcon(QIcon(QString::fromStdString((ASSETS() / "tirven.ico").string())));
    resize(1040, 680);
    setMinimumSize(900, 600);

    start_lan_viewer();
    make_overlays();
    picker = std::make_unique<overlay::RegionPicker>(deps_.layers);
    connect(picker.get(), &overlay::RegionPicker::picked, this, &MainWindow::on_picked);
    connect(picker.get(), &overlay::RegionPicker::cancelled, this, &MainWindow::on_pick_cancel);
    dragger = std::make_unique<overlay::PositionDragger>();

    thread = new QThread;
    thread->setObjectName(QStringLiteral("worker"));
    worker = new worker::Worker(deps_.engines, deps_.clock);
    worker->moveToThread(thread);
    connect(this, &MainWindow::load_models, worker, &worker::Worker::load);
    connect(this, &MainWindow::start_loop, worker, &worker::Worker::run);
    connect(worker, &worker::Worker::ready, this, &MainWindow::on_ready);
    connect(worker, &worker::Worker::failed, this, &MainWindow::on_failed);
    connect(worker, &worker::Worker::waiting, this, &MainWindow::on_waiting);
    connect(worker, &worker::Worker::line, this, &MainWindow::on_line);
    connect(worker, &worker::Worker::refined, this, &MainWindow::on_refined);
    connect(worker, &worker::Worker::cleared, this, &MainWindow::on_cleared);
    thread->start();

    thread2 = new QThread;
    thread2->setObjectName(QStringLiteral("worker2"));
    worker2 = new worker::Worker(deps_.engines, deps_.clock);
    worker2->moveToThread(thread2);
    connect(this, &MainWindow::start_loop2, worker2, &worker::Worker::run);
    connect(worker2, &worker::Worker::failed, this, &MainWindow::on_second_failed);
    thread2->start();

    wthread = new QThread;
    wthread->setObjectName(QStringLiteral("watcher"));
    watcher = new watcher::ScreenWatcher([w = worker] { return w->translator(); }, deps_.watch_engines, deps_.clock);
    watcher->moveToThread(wthread);
    connect(this, &MainWindow::start_watch, watcher, &watcher::ScreenWatcher::run);
    connect(watcher, &watcher::ScreenWatcher::failed, this, &MainWindow::on_watch_failed);
    popups = std::make_unique<overlay::PopupLayer>(deps_.layers);
    connect(watcher, &watcher::ScreenWatcher::show, popups.get(), &overlay::PopupLayer::set_items);
    connect(watcher, &watcher::ScreenWatcher::show, this, &MainWindow::publish_popups);
    wthread->start();

    game = std::make_unique<GameWidget>(GameWidget::Deps{
        [this] { return state_; }, [this] { toggle(); },
        [this] { pick_area(QStringLiteral("capture")); },
        deps_.layers.platform});
    new CaptureExclusionFilter({this, overlay.get(), overlay2.get(), popups.get(), picker.get(), dragger.get(), game.get()},
                               deps_.layers.platform);
    // Where our windows cannot be kept out of captures, the watcher leaves out what lies under them.
    new OwnWindowPublisher(overlay.get(), "overlay", watcher->own_windows(), deps_.layers.platform);
    new OwnWindowPublisher(overlay2.get(), "overlay2", watcher->own_windows(), deps_.layers.platform);
    new OwnWindowPublisher(game.get(), "panel", watcher->own_windows(), deps_.layers.platform);

    build();
    region2 = new SecondRegion({s, *worker2, *overlay2, *hold2, *max2, *history}, this);
    connect(region2, &SecondRegion::start_loop, this, &MainWindow::start_loop2);
    connect(worker2, &worker::Worker::line, region2, &SecondRegion::on_line);
    connect(worker2, &worker::Worker::refined, region2, &SecondRegion::on_refined);
    connect(worker2, &worker::Worker::cleared, region2, &SecondRegion::on_cleared);
    connect(pc->t_region2, &Toggle::toggled, this, &MainWindow::on_region2_toggle);
    connect(pc->area2_btn, &QPushButton::clicked, this, [this] { pick_area(QStringLiteral("capture2")); });
    connect(region2, &SecondRegion::switched, pc->t_region2, [t = pc->t_region2](bool on) {
        const QSignalBlocker quiet(t);
        t->setChecked(on);
    });
    connect(region2, &SecondRegion::area_changed, this, &MainWindow::update_area2_lbl);
    update_area2_lbl();
    make_console_mode();
    shortcuts();
    hotkey = std::make_unique<HotkeyFilter>(
        HotkeyFilter::Callbacks{{1, [this] { toggle(); }}, {2, [g = game.get()] { g->toggle_visible(); }}});
    QCoreApplication::instance()->installNativeEventFilter(hotkey.get());
    apply_engine_choices();
    set_state(RunState::Loading);
    emit load_models();
}

MainWindow::~MainWindow() {
    if (!closed_) stop_threads();
    // The windows first: what they publish for the watcher goes to the watcher's table.
    game.reset();
    overlay2.reset();
    overlay.reset();
    // A thread still running cannot be destroyed (that aborts the program): it is left, with its
    // object, to the end of the process. The watcher's getter reads `worker`, so the workers go
    // only when the watcher has stopped.
    if (stopped_.watch) {
        delete watcher;
        delete wthread;
    }
    if (stopped_.watch && stopped_.main) {
        delete worker;
        delete thread;
    }
    if (stopped_.watch && stopped_.second) {
        delete worker2;
        delete thread2;
    }
}

void MainWindow::stop_threads() {
    worker->active = false;
    worker2->active = false;
    watcher->active = false;
    thread2->quit();
    stopped_.watch = worker::finish_thread(wthread);
    stopped_.main = worker::finish_thread(thread);
    stopped_.second = worker::finish_thread(thread2);
}

bool MainWindow::threads_stopped() const {
    return stopped_.watch && stopped_.main && stopped_.second;
}

void MainWindow::start_lan_viewer() {
    const config::SettingsSection section = s.section("remote");
    const long long port = section.get_int("port");
    const bool valid = port >= 1 && port <= 65535;
    const bool enabled = section.get_bool("enabled");
    if (!valid) {
        // The value as the file holds it: the bounded one may be another.
        const QString stored = QString::fromStdString(section.get("port").dump());
        ui_log().error(QStringLiteral("uzak ekran başlatılamadı: geçersiz bağlantı noktası %1").arg(stored));
        if (enabled) lan_error_ = QStringLiteral("geçersiz bağlantı noktası %1").arg(stored);
    }
    // An invalid port reads as 0 or 65536, so a later start fails as clearly.
    remote = deps_.lan_server(static_cast<int>(port));
    if (!valid || !enabled) return;
    try {
        remote->start();
    } catch (const remote::StartError& e) {
        ui_log().exception("uzak ekran başlatılamadı");
        lan_error_ = QString::fromStdString(e.what());
    }
}

void MainWindow::make_overlays() {
    const auto timer_clearing = [this](overlay::Overlay* o) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, o, &overlay::Overlay::clear);
        return t;
    };
    overlay = std::make_unique<overlay::Overlay>(s.section("overlay"), deps_.layers);
    hold_timer = timer_clearing(overlay.get());
    max_timer = timer_clearing(overlay.get());
    overlay2 = std::make_unique<overlay::Overlay>(s.section("overlay"), deps_.layers);
    overlay2->set_force_pos(QStringLiteral("over"));
    hold2 = timer_clearing(overlay2.get());
    max2 = timer_clearing(overlay2.get());
}

void MainWindow::make_console_mode() {
    ConsoleModeDeps d = deps_.console;
    d.models_ready = [this] { return models_ready; };
    d.run = {[this] { return running; }, [this] { start(); }, [this] { stop(); }};
    d.server = remote.get();
    d.page = remote_page;
    d.s = s;
    d.save_settings = [this] { save_settings(); };
    d.update_area_lbl = [this] { update_area_lbl(); };
    d.open_url = deps_.open_url;
    console = new ConsoleMode(std::move(d), this, ps_track);
    connect(ps_btn, &QPushButton::clicked, console, &ConsoleMode::activate);
}

void MainWindow::apply_engine_choices() {
    has_gpu = deps_.gpu_available();
    dash->offer_gpu(has_gpu);
    const config::SettingsSection top = s.top();
    worker->use_gpu = top.get_text("ocr_device") == "gpu" && has_gpu;
    worker->mt_engine = config::QUALITY_MODE ? worker::read_mt_engine(top) : worker::MtEngine::Fast;
    deps_.llm->llm_pref = top.get_text("llm_model");
    deps_.llm->game_first = top.get_bool("game_first");
    watcher->use_gpu = has_gpu;
}

// ---- frame ----

void MainWindow::build() {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(side_bar());
    lay->addWidget(content_column(), 1);
    fit_combos();
    guard_wheel(this);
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
    logo->setPixmap(_pix(QStringLiteral("icon_256.png"), 38));
    brand->addWidget(logo);
    brand->addSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* wordmark = new QLabel;
    wordmark->setPixmap(_pix(C()["wordmark"], 24, true));
    texts->addWidget(wordmark);
    texts->addWidget(label(QStringLiteral("Çevrimdışı çeviri"), names::BRAND_SUB));
    brand->addLayout(texts, 1);
    lay->addLayout(brand);
    lay->addSpacing(22);

    nav = new QButtonGroup(this);
    nav->setExclusive(true);
    for (int i = 0; i < PAGE_COUNT; ++i) {
        auto* b = new QPushButton(q(PAGES[i].menu));
        b->setObjectName(names::NAV);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setToolTip(QStringLiteral("Ctrl+%1").arg(i + 1));
        nav->addButton(b, i);
        lay->addWidget(b);
    }
    connect(nav, &QButtonGroup::idClicked, this, &MainWindow::go);
    // 228 px fits the menu in Segoe UI; the Debian font that stands in for it is wider, so the
    // bar grows to its widest entry rather than cutting "Uzak Ekran (TV / telefon)" short.
    int widest = 0;
    for (QAbstractButton* b : nav->buttons()) {
        b->ensurePolished();
        widest = std::max(widest, b->sizeHint().width());
    }
    bar->setFixedWidth(std::max(228, widest + 32));
    lay->addStretch(1);
    badge = new StatusBadge;
    lay->addWidget(badge);
    lay->addSpacing(6);
    lay->addWidget(label(QStringLiteral("Sürüm ") + QString::fromLatin1(config::VERSION), names::BRAND_SUB));
    return bar;
}

QWidget* MainWindow::content_column() {
    auto* column = new QWidget;
    auto* lay = new QVBoxLayout(column);
    lay->setContentsMargins(28, 22, 28, 22);
    lay->setSpacing(18);

    auto* header = new QHBoxLayout;
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    title = label({}, names::TITLE);
    subtitle = label({}, names::SUBTITLE, true);
    heading->addWidget(title);
    heading->addWidget(subtitle);
    header->addLayout(heading, 1);

    start_btn = new QPushButton(QStringLiteral("Çeviriyi başlat"));
    start_btn->setObjectName(names::PRIMARY);
    start_btn->setToolTip(QStringLiteral("Ctrl+Enter — oyunun içindeyken de çalışır"));
    start_btn->setCursor(Qt::PointingHandCursor);
    start_btn->setEnabled(false);
    start_btn->setMinimumWidth(170);
    connect(start_btn, &QPushButton::clicked, this, &MainWindow::toggle);
    ps_btn = new QPushButton(QStringLiteral("PlayStation modu"));
    ps_btn->setCursor(Qt::PointingHandCursor);
    ps_btn->setToolTip(QStringLiteral(
        "PS Remote Play penceresini bulur, altyazıyı otomatik seçer, çeviriyi telefona veya TV'ye gönderir"));
    ps_track = new QTimer(this);
    ps_track->setInterval(1500);
    header->addWidget(ps_btn, 0, Qt::AlignTop);
    header->addWidget(start_btn, 0, Qt::AlignTop);
    lay->addLayout(header);

    steps = new StepBar;
    connect(worker, &worker::Worker::stage, steps, &StepBar::pulse);
    connect(steps, &StepBar::clicked_capture, this, [this] { pick_area(QStringLiteral("capture")); });
    lay->addWidget(steps);
    notice = label({}, {}, true, Qt::PlainText);
    notice->setStyleSheet(QStringLiteral("color:") + C()["err"] + QStringLiteral(";font-weight:600"));
    lay->addWidget(notice);
    start_notice_ = deps_.start_notice;
    show_notice();

    stack = new QStackedWidget;
    dash = new DashboardPage(s, deps_.llm->paths(), [llm = deps_.llm] { return llm->llm_installed(); });
    connect(dash, &DashboardPage::interval_step, this, &MainWindow::step_interval);
    engine_choices = std::make_unique<EngineChoices>(
        EngineChoices::Deps{s, *dash, deps_.llm->paths(), deps_.vram_gb, [llm = deps_.llm] { return llm->llm_installed(); },
                            deps_.quality_plan, deps_.install_job,
                            [this](const QString& text, bool finished) { emit dl_msg(text, finished); },
                            [this] { save_settings(); }},
        config::QUALITY_MODE);
    connect(this, &MainWindow::dl_msg, engine_choices.get(), &EngineChoices::on_dl_msg);
    connect(dash->area_btn, &QPushButton::clicked, this, [this] { pick_area(QStringLiteral("capture")); });
    stack->addWidget(dash);
    pc = new PcPage(s);
    stack->addWidget(pc);
    connect(pc->t_watch, &QAbstractButton::toggled, this, &MainWindow::on_watch_toggle);
    connect(pc->theme_box, &QComboBox::currentIndexChanged, this, &MainWindow::on_theme);
    appearance = std::make_unique<AppearanceSettings>(AppearanceSettings::Deps{
        s, *overlay, *dragger, *this, *pc, [w = worker] { return w->translator(); }, deps_.colour_dialog,
        [this] { save_settings(); }, [this](const QString& target) { pick_area(target); },
        [] { return QGuiApplication::primaryScreen()->geometry(); }});
    history = new HistoryPage({deps_.save_file_dialog, {}});
    stack->addWidget(history);
    remote_page = new RemotePage({*remote, s, [this] { save_settings(); }, deps_.open_url});
    remote_page->show_start_error(lan_error_);
    stack->addWidget(remote_page);
    about = new AboutPage(deps_.data_dir, deps_.open_url);
    stack->addWidget(about);
    lay->addWidget(stack, 1);
    update_area_lbl();
    update_interval_lbl();
    return column;
}

void MainWindow::shortcuts() {
    connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+Return")), this), &QShortcut::activated, this,
            &MainWindow::toggle);
    connect(new QShortcut(QKeySequence(QStringLiteral("F10")), this), &QShortcut::activated, game.get(),
            &GameWidget::toggle_visible);
    for (int i = 0; i < PAGE_COUNT; ++i)
        connect(new QShortcut(QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)), this), &QShortcut::activated, this,
                [this, i] { go(i); });
}

void MainWindow::fit_combos() {
    for (QComboBox* c : findChildren<QComboBox*>()) {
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
    if (i < 0 || i >= PAGE_COUNT) return;
    nav->button(i)->setChecked(true);
    const bool changed = stack->currentIndex() != i;
    stack->setCurrentIndex(i);
    if (changed && s.section("overlay").get_bool("animations") && isVisible()) fade_page(stack->currentWidget());
    title->setText(q(PAGES[i].title));
    subtitle->setText(q(PAGES[i].subtitle));
}

void MainWindow::fade_page(QWidget* w) {
    auto* effect = new QGraphicsOpacityEffect(w);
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
    page_anim = anim;
}

// ---- run state ----

void MainWindow::toggle() {
    if (!models_ready) return;
    if (running) {
        stop();
        return;
    }
    if (!stored_rect(s.top().get("rect"))) {
        start_after_pick = true;
        pick_area(QStringLiteral("capture"));
        return;
    }
    start();
}

void MainWindow::start() {
    const config::SettingsSection top = s.top();
    const std::optional<QRect> phys = stored_rect(top.get("rect"));
    if (!phys) return;  // only reached with a strip stored; a hand-edited one may not be
    overlay->set_capture(stored_rect(top.get("rect_logical")).value_or(*phys));
    overlay->reset();
    worker->rect_phys = worker::Rect{phys->x(), phys->y(), phys->width(), phys->height()};
    worker->interval = top.get_real("interval");
    worker->min_conf = top.get_real("min_conf");
    worker->gen = worker->gen + 1;
    worker->active = true;
    start_watcher();
    region2->start();
    running = true;
    start_btn->setText(QStringLiteral("Çeviriyi durdur"));
    dash->area_btn->setEnabled(false);
    steps->set_running(true);
    set_state(RunState::Running);
    dash->en_line->setText(QStringLiteral("Altyazı bekleniyor…"));
    emit start_loop();
}

void MainWindow::stop() {
    ps_track->stop();
    QTimer::singleShot(0, game.get(), &GameWidget::refresh);
    remote->push({});
    hold_timer->stop();
    max_timer->stop();
    stop_watcher();
    region2->stop();
    worker->active = false;
    running = false;
    overlay->clear();
    start_btn->setText(QStringLiteral("Çeviriyi başlat"));
    dash->area_btn->setEnabled(true);
    steps->set_running(false);
    refresh_idle_state();
}

void MainWindow::refresh_idle_state() {
    start_btn->setEnabled(models_ready);
    if (!models_ready || running) return;
    set_state(RunState::Ready);
}

void MainWindow::set_state(RunState state) {
    state_ = state;
    const StateLook shown = look(state);
    badge->set(shown.text, shown.colour);
    game->refresh();
}

void MainWindow::on_ready(const worker::ReadyReport& info) {
    models_ready = true;
    worker2->share_translators(*worker);
    if (s.top().get_bool("fast_mt"))
        if (auto tr = worker->translator()) tr->set_beam(1);
    dash->e_state->setText(dot_line(C()["ok"], QStringLiteral("Hazır — %1 sn'de yüklendi")
                                                   .arg(QString::fromStdString(pyfmt::fixed(info.seconds, 1)))));
    dash->e_info->setText(QStringLiteral("Çeviri: ") + (info.mt.isEmpty() ? QStringLiteral("OPUS-MT (işlemci)") : info.mt) +
                          QStringLiteral("\nYazı okuma: ") + info.ocr_device + QStringLiteral(" · Tümü bu bilgisayarda"));
    refresh_idle_state();
}

void MainWindow::on_failed(const QString& msg) {
    set_state(RunState::Failed);
    // A load that failed for want of a model names every missing one and how to fetch it.
    const QStringList missing = !models_ready && deps_.missing_models ? deps_.missing_models() : QStringList();
    dash->e_state->setText(dot_line(C()["err"], missing.isEmpty() ? msg : missing_models_text(missing)));
    if (running) stop();
}

void MainWindow::on_waiting() {
    dash->en_line->setText(QStringLiteral("Altyazı bekleniyor…"));
}

void MainWindow::on_second_failed(const QString& msg) {
    ui_log().warning(QStringLiteral("ikinci alan: %1").arg(msg));
}

void MainWindow::on_watch_failed(const QString& msg) {
    dash->e_state->setText(dot_line(C()["warn"], msg));
}

// ---- lines of the capture strip ----

void MainWindow::on_line(const worker::LineReport& d) {
    dash->en_line->setText(QString(d.en).replace(QStringLiteral(" | "), QStringLiteral("\n")));
    const overlay::DisplaySegments shown = overlay::display_segments(d.segs);
    dash->tr_line->setText(preview_text(shown));
    dash->conf->setText(QStringLiteral("Okuma güveni %") + whole(d.conf * 100));
    dash->m_ocr->setText(whole(d.ocr));
    dash->m_mt->setText(d.mt == 0 ? QStringLiteral("önb.") : whole(d.mt));
    dash->m_total->setText(whole(d.total));
    dash->m_total->setStyleSheet(QStringLiteral("color:") + C()[d.total < 300 ? "ok" : d.total < 600 ? "warn" : "err"]);
    dash->m_hint->setText(QStringLiteral("milisaniye · Hedef: toplam 300 ms altı"));
    if (d.text_h) overlay->set_text_h(d.text_h);
    hold_timer->stop();
    shown_id = d.id;
    overlay->show_segments(shown);
    remote->push(viewer_segments(shown));
    hist_mark = history->add(d.segs);
    game->set_ms(d.total);
    const double max_s = s.section("overlay").get_real("max_s");
    if (max_s > 0) max_timer->start(timer_ms(max_s));
    else max_timer->stop();
}

void MainWindow::on_refined(const worker::LineReport& d) {
    if (shown_id != d.id || overlay->segments().isEmpty()) return;
    const overlay::DisplaySegments shown = overlay::display_segments(d.segs);
    dash->tr_line->setText(preview_text(shown));
    dash->m_mt->setText(whole(d.mt));
    overlay->show_segments(shown, true);
    remote->push(viewer_segments(shown));
    history->remove(hist_mark);
    hist_mark = history->add(d.segs);
}

void MainWindow::on_cleared() {
    remote->push({});
    const double hold_s = s.section("overlay").get_real("hold_s");
    if (hold_s > 0) hold_timer->start(timer_ms(hold_s));
    else overlay->clear();
    dash->en_line->setText(QStringLiteral("Altyazı bekleniyor…"));
}

// ---- second region ----

void MainWindow::on_region2_toggle(bool on) {
    s.top().set("region2", on);
    save_settings();
    if (on && !stored_rect(s.top().get("rect2"))) {
        pick_area(QStringLiteral("capture2"));
        return;
    }
    if (!running) return;
    if (on) region2->start();
    else region2->stop();
}

// ---- area picking ----

void MainWindow::pick_area(const QString& target) {
    if (running && target == QStringLiteral("capture")) return;
    pick_target = target;
    overlay->hide();
    showMinimized();
    const QString hint = target == QStringLiteral("capture")    ? QStringLiteral("Altyazının çıktığı şeridi seç")
                         : target == QStringLiteral("capture2") ? QStringLiteral("İkinci yazı alanını seç (ör. görev yazısı, sohbet kutusu)")
                                                                : QStringLiteral("Çevirinin görüneceği alanı çiz");
    if (target == QStringLiteral("capture2")) overlay2->hide();
    QTimer::singleShot(280, picker.get(), [p = picker.get(), hint] { p->start(hint); });
}

void MainWindow::on_picked(const QRect& logical, const QList<int>& phys) {
    const config::Json logical_list = config::Json::array({logical.x(), logical.y(), logical.width(), logical.height()});
    const config::Json phys_list(std::vector<int>(phys.begin(), phys.end()));
    const QString logged = QStringLiteral("mantıksal=%1 fiziksel=%2")
                               .arg(QString::fromStdString(python_list(logical_list)),
                                    QString::fromStdString(python_list(phys_list)));
    if (pick_target == QStringLiteral("custom")) {
        s.section("overlay").set("custom_rect", logical_list);
        if (!overlay->text().isEmpty()) overlay->relayout();
    } else if (pick_target == QStringLiteral("capture2")) {
        region2->take_area(logical_list, phys_list);
        ui_log().info(QStringLiteral("ikinci alan seçildi ") + logged);
        if (running) region2->start();
    } else {
        s.top().set("rect_logical", logical_list);
        s.top().set("rect", phys_list);
        update_area_lbl();
        ui_log().info(QStringLiteral("alan seçildi ") + logged);
    }
    save_settings();
    showNormal();
    activateWindow();
    show_lines_again();
    if (start_after_pick && pick_target == QStringLiteral("capture")) {
        start_after_pick = false;
        start();
    }
}

void MainWindow::on_pick_cancel() {
    start_after_pick = false;
    if (pick_target == QStringLiteral("capture2") && region2->switch_off_without_area()) save_settings();
    if (pick_target == QStringLiteral("custom")) appearance->on_custom_pick_cancel();
    showNormal();
    activateWindow();
    show_lines_again();
}

void MainWindow::show_lines_again() {
    for (overlay::Overlay* o : {overlay.get(), overlay2.get()})
        if (!o->segments().isEmpty() && !o->isVisible()) o->relayout();
}

// ---- settings on the dashboard ----

void MainWindow::update_area_lbl() {
    dash->area_lbl->setText(area_text(s.top().get("rect")));
}

void MainWindow::update_area2_lbl() {
    pc->area2_lbl->setText(area_text(s.top().get("rect2")));
}

void MainWindow::update_interval_lbl() {
    dash->int_lbl->setText(QString::fromStdString(pyfmt::fixed(s.top().get_real("interval"), 2)) + QStringLiteral(" sn"));
}

void MainWindow::step_interval(double d) {
    double v = std::min(10.0, std::max(0.05, s.top().get_real("interval") + d));
    v = pyfmt::round_to(v, 2);
    s.top().set("interval", v);
    worker->interval = v;
    save_settings();
    update_interval_lbl();
}

// A failure is told when a run of failed saves begins, and the notice goes with the first save
// that succeeds; the log has every one.
void MainWindow::save_settings() {
    const std::string error = deps_.save_settings(s.doc());
    if (error.empty()) {
        start_notice_.clear();
        save_notice_.clear();
    } else if (save_notice_.isEmpty()) {
        save_notice_ = QStringLiteral("Ayarlar kaydedilemedi: ") + QString::fromStdString(error);
    } else {
        return;
    }
    show_notice();
}

void MainWindow::show_notice() {
    QStringList lines;
    for (const QString& text : {start_notice_, save_notice_})
        if (!text.isEmpty()) lines << text;
    notice->setText(lines.join(u'\n'));
    notice->setVisible(!lines.isEmpty());
}

// ---- screen watch ----

void MainWindow::start_watcher() {
    const config::SettingsSection watch = s.section("watch");
    if (!watch.get_bool("enabled")) return;
    std::optional<watcher::Box> strip;
    if (const std::optional<QRect> r = stored_rect(s.top().get("rect")))
        strip = watcher::Box{r->x(), r->y(), r->x() + r->width(), r->y() + r->height()};
    watcher->exclude = strip;
    watcher->interval = watch.get_real("interval");
    watcher->gen = watcher->gen + 1;
    watcher->active = true;
    emit start_watch();
}

void MainWindow::stop_watcher() {
    watcher->active = false;
    popups->set_items({});
    publish_popups();
}

void MainWindow::publish_popups() {
    std::vector<watcher::Box> boxes;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (popups->isVisible() && !deps_.layers.platform.exclude_from_capture(popups->windowHandle()) && screen) {
        const QRect geo = screen->geometry();
        for (const auto& item : popups->items())
            boxes.push_back(physical_box(item.box.toAlignedRect().translated(geo.topLeft()), geo.topLeft(), screen->devicePixelRatio()));
    }
    watcher->own_windows().set_popups(std::move(boxes));
}

void MainWindow::on_watch_toggle(bool on) {
    s.section("watch").set("enabled", on);
    save_settings();
    if (!running) return;
    if (on) start_watcher();
    else stop_watcher();
}

// ---- theme ----

void MainWindow::on_theme() {
    const std::string choice = pc->theme_box->currentData().toString().toStdString();
    s.top().set("theme", choice);
    save_settings();
    if (resolve_theme(choice, deps_.color_scheme) != THEME()) restart();
}

void MainWindow::restart() {
    ui_log().info(QStringLiteral("tema değişti, program yeniden başlatılacak"));
    restart_asked = true;
    close();
}

// ---- closing ----

void MainWindow::closeEvent(QCloseEvent* event) {
    if (closed_) {
        QWidget::closeEvent(event);
        return;
    }
    closed_ = true;
    engine_choices->abandon_download();
    worker->active = false;
    worker2->active = false;
    overlay2->close();
    thread2->quit();
    try {
        worker->shutdown();
    } catch (...) {
        // Closing goes on whatever the language-model server did.
    }
    watcher->active = false;
    popups->close();
    stopped_.watch = worker::finish_thread(wthread);
    save_settings();
    hotkey->release();
    overlay->close();
    picker->close();
    game->close();
    remote->stop();
    stopped_.main = worker::finish_thread(thread);
    // The second region's thread was asked to quit first; an idle one has ended by now, or does
    // within a moment. One stuck in a pass is not waited for: it is left, and the start-up ends
    // the process at once.
    stopped_.second = worker::finish_thread(thread2, SECOND_THREAD_WAIT_MS);
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

}  // namespace tirven::ui
