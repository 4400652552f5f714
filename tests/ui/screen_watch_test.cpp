// Starting and stopping the screen watcher from the main window: the strip it leaves out, its
// interval, the switch, and one loop after a quick off and on.
#include "engine/ocr_models.h"
#include "main_window_fixture.h"
#include "overlay/popup_layer.h"
#include "support/log_capture.h"
#include "support/virtual_clock.h"
#include "ui/ps_dialog.h"
#include "watcher/screen_capture.h"
#include "watcher/screen_watcher.h"

#include <QColorDialog>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace tirven;
namespace tt = tirven::testing;

namespace {

// A blank 64 × 64 monitor without text.
class BlankMonitor : public watcher::MonitorCapture {
public:
    std::vector<engine::ScreenMonitor> monitors() override { return {{{0, 0, 64, 64}, {}}, {{0, 0, 64, 64}, "M"}}; }
    // The monitor asked for is ignored: the frame has the size that monitors() reports and is
    // black each time, so no scan depends on what the real screen shows.
    engine::BgrFrame grab(const engine::Monitor&) override { return engine::BgrFrame(64, 64, CV_8UC3, cv::Scalar::all(0)); }
    void close() noexcept override {}
};

// Finds neither boxes nor text, so the loop can scan without the OCR models.
class NoBoxes : public engine::TextReader {
public:
    std::vector<text::TextBox> detect(const engine::BgrFrame&) override { return {}; }
    std::vector<text::OcrItem> read(const engine::BgrFrame&) override { return {}; }
    QString device() const override { return QStringLiteral("CPU"); }
};

// Only the two factories are replaced; the watcher and its loop stay the real ones. Each factory
// call makes a new object, so an old loop that is still ending and its successor share neither
// reader nor capture.
ui::MainWindowDeps watching(tt::Fakes& f) {
    ui::MainWindowDeps d = f.deps();
    d.watch_engines.make_reader = [](std::optional<int>, bool) { return std::make_shared<NoBoxes>(); };
    d.watch_engines.make_capture = [] { return std::make_unique<BlankMonitor>(); };
    return d;
}

// A file that can't be opened gives an empty string, so a search in the result fails the test's
// expectation instead of throwing.
std::string file_text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Each row sets the strip as x, y, width, height and expects it back as corners: {100, 940, 1720,
// 140} becomes 100 + 1720 = 1820 and 940 + 140 = 1080.
TEST(ScreenWatch, StartLeavesOutTheStripAndTakesTheInterval) {
    const struct {
        const char* name;
        config::Json settings;
        // When false, the checks end after the active flag and the generation, so the row's
        // exclude and interval are only placeholders.
        bool starts;
        std::optional<watcher::Box> exclude;
        double interval;
    } cases[] = {
        {"switched off: nothing happens", {{"rect", {100, 940, 1720, 140}}}, false, std::nullopt, 0},
        {"a strip is left out as its corners",
         {{"rect", {100, 940, 1720, 140}}, {"watch", {{"enabled", true}, {"interval", 1.5}}}},
         true,
         watcher::Box{100, 940, 1820, 1080},
         1.5},
        {"without a strip the whole monitor is read",
         {{"rect", nullptr}, {"watch", {{"enabled", true}}}},
         true,
         std::nullopt,
         0.9},
        {"an interval that is no number takes the default",
         {{"rect", {0, 0, 10, 10}}, {"watch", {{"enabled", true}, {"interval", "fast"}}}},
         true,
         watcher::Box{0, 0, 10, 10},
         0.9},
    };
    // Every case has its own fakes and window, so no setting or running loop carries over from the
    // row before.
    for (const auto& c : cases) {
        tt::Fakes f;
        tirven::testing::TestWindow w(tt::settings_with(c.settings), f.deps());
        // Taken as a baseline, because only the change counts: a start raises the generation by
        // one and a refused start leaves it alone.
        const int gen = w.watcher()->gen;
        w.start_watcher();
        EXPECT_EQ(w.watcher()->active.load(), c.starts) << c.name;
        EXPECT_EQ(w.watcher()->gen.load(), gen + (c.starts ? 1 : 0)) << c.name;
        if (!c.starts) continue;
        const auto ex = w.watcher()->exclude.load();
        // An ASSERT, because the block below tests only ex before it reads both optionals; a
        // mismatch has to end the test here.
        ASSERT_EQ(ex.has_value(), c.exclude.has_value()) << c.name;
        if (ex) {
            // Compared as vectors so that a failure prints all four corners together.
            EXPECT_EQ(std::vector<int>({ex->x0, ex->y0, ex->x1, ex->y1}),
                      std::vector<int>({c.exclude->x0, c.exclude->y0, c.exclude->x1, c.exclude->y1}))
                << c.name;
        }
        EXPECT_EQ(w.watcher()->interval.load(), c.interval) << c.name;
        w.stop_watcher();
        EXPECT_FALSE(w.watcher()->active.load()) << c.name;
    }
}

// The switch always stores its value, but it reaches the watcher only while the window counts as
// running. The test goes through both halves and then turns the switch off with a popup showing.
TEST(ScreenWatch, TheSwitchStoresItsStateAndActsOnlyDuringARun) {
    tt::Fakes f;
    // Declared before the window, whose deps take its address, so it is destroyed after the
    // window.
    tt::CapturingPlatform capturing;  // where the popups are published
    tirven::testing::TestWindow w(tt::settings_with(), f.deps(&capturing));
    const int gen = w.watcher()->gen;
    w.on_watch_toggle(true);
    EXPECT_TRUE(w.s().section("watch").get_bool("enabled"));
    // The settings file is read as well, so a change held only in memory would not pass.
    EXPECT_NE(file_text(f.settings_path).find("\"enabled\": true"), std::string::npos);
    EXPECT_FALSE(w.watcher()->active.load()) << "no run: the value waits for the next start";
    EXPECT_EQ(w.watcher()->gen.load(), gen);

    w.set_running(true);
    w.on_watch_toggle(false);
    EXPECT_FALSE(w.s().section("watch").get_bool("enabled"));
    EXPECT_FALSE(w.watcher()->active.load());
    w.on_watch_toggle(true);
    EXPECT_TRUE(w.watcher()->active.load()) << "during a run it starts at once";
    // Exactly one start since the baseline: neither the value stored before the run, nor
    // set_running, nor switching off raised the generation.
    EXPECT_EQ(w.watcher()->gen.load(), gen + 1);
    // A popup on the screen goes at once with the switch.
    QMetaObject::invokeMethod(
        w.watcher(),
        [&] {
            // Emitted on the watcher's thread, where the blocking call runs it; with the watcher
            // on the calling thread that call would deadlock. It returns once the signal is sent,
            // which need not mean the popup is up, hence the wait that follows.
            emit w.watcher()->show({watcher::PopupItem{1, QRect(100, 100, 300, 30), {{std::nullopt, "Go.", "Git."}}}});
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(tt::spin_until([&] { return w.popups()->isVisible(); }, 10000));
    EXPECT_EQ(w.watcher()->own_windows().snapshot().popups.size(), 1u);
    // No event loop runs between this call and the checks below, so the popup, its items and its
    // published rectangle must all be gone when the call returns.
    w.on_watch_toggle(false);
    EXPECT_FALSE(w.watcher()->active.load());
    EXPECT_FALSE(w.popups()->isVisible());
    EXPECT_TRUE(w.popups()->items().empty());
    EXPECT_TRUE(w.watcher()->own_windows().snapshot().popups.empty());
    w.set_running(false);
}

TEST(ScreenWatch, OffAndOnWithinOneScanLeavesTheNewestLoop) {
    tt::Fakes f;
    // In place before the watcher starts, since the test counts start and stop lines from the
    // first one on.
    tt::LogCapture logs;
    tirven::testing::TestWindow w(tt::settings_with({{"watch", {{"enabled", true}, {"interval", 0.05}}}}), watching(f));
    w.set_running(true);
    w.start_watcher();
    // Makes sure that the first loop is really scanning before the switch is touched. The comma
    // belongs to the search: without it "tarama 1" would also match scans 10 to 19.
    ASSERT_TRUE(tt::spin_until([&] { return logs.contains("ekran: tarama 1,"); }, 60000));
    // Off and on follow each other directly, so the first loop can find the active flag set again.
    // Only the changed generation tells it that it has been replaced.
    w.on_watch_toggle(false);
    w.on_watch_toggle(true);
    // The first loop sees the new generation and ends; the second goes on scanning.
    ASSERT_TRUE(
        tt::spin_until([&] { return logs.count("ekran izleyici başladı") == 2 && logs.count("ekran: tarama 1,") == 2; }, 60000));
    // Two starts and one stop leave a single loop; a second stop line here would mean that the new
    // loop had ended too.
    EXPECT_EQ(logs.count("ekran izleyici durdu"), 1);
    EXPECT_TRUE(w.watcher()->active.load());
    w.set_running(false);
    w.stop_watcher();
    // The second stop line shows that the remaining loop has ended before the window and the fakes
    // are destroyed.
    ASSERT_TRUE(tt::spin_until([&] { return logs.count("ekran izleyici durdu") == 2; }, 60000));
}

namespace {

// The real capture; before each grab the GUI thread shows what `stage(scan)` says.
class StagedScreen : public watcher::MonitorCapture {
public:
    // The GUI object is not owned and must outlive the capture. It gives the thread on which the
    // stage runs.
    StagedScreen(QObject* gui, std::function<void(int)> stage) : gui_(gui), stage_(std::move(stage)) {}
    std::vector<engine::ScreenMonitor> monitors() override { return screen_.monitors(); }
    // Scans are numbered from 1, one for each grab. The calling thread waits for the GUI thread,
    // so this must not be called on the GUI thread, and the test has to keep its event loop
    // turning, as spin_until does.
    engine::BgrFrame grab(const engine::Monitor& m) override {
        const int scan = ++scan_;
        QMetaObject::invokeMethod(
            gui_,
            [this, scan] {
                stage_(scan);
                // Part of the blocking call, so the new picture is drawn and synced before the
                // grab; otherwise the frame could still hold the previous stage.
                tt::sync_display();
            },
            Qt::BlockingQueuedConnection);
        return screen_.grab(m);
    }
    void close() noexcept override { screen_.close(); }

private:
    watcher::ScreenCapture screen_;
    QObject* gui_;
    // Runs on the GUI thread, so it may change widgets and the test's local variables without a
    // lock.
    std::function<void(int)> stage_;
    int scan_ = 0;
};

}  // namespace

// The real popup layer over the text: the watcher never reads its own Turkish back; the popup stays
// until its longest time while the English text under it stays, and that text is not new again.
// The watcher runs in virtual time, so that the longest time is a number of scans.
TEST(ScreenWatch, TheRealPopupLayerStaysOverTheTextWithoutFlicker) {
    REQUIRE_OCR_MODELS();
    const QString english = QStringLiteral("Mission briefing starts now.");
    constexpr double INTERVAL = 1.0;  // virtual seconds
    tt::SubtitleWindow text_window({40, 300, 1200, 160});
    text_window.show_lines({});
    text_window.show();
    int scan_now = 0;  // GUI thread only
    tt::Fakes f;
    ui::MainWindowDeps deps = f.deps();
    const tt::VirtualClock clock;
    deps.clock = clock.clock();
    // Must come before make_capture is set, as it assigns the whole struct. The program's own
    // reader stays; only the capture is replaced.
    deps.watch_engines = watcher::program_watch_engines();
    deps.watch_engines.make_capture = [&] {
        return std::make_unique<StagedScreen>(&text_window, [&](int scan) {
            scan_now = scan;
            // Scans 1 and 2 see an empty window, so the English arrives as a change at scan 3
            // instead of being there from the start.
            text_window.show_lines(scan >= 3 ? QStringList{english} : QStringList{});
        });
    };
    tirven::testing::TestWindow w(tt::settings_with({{"watch", {{"enabled", true}, {"interval", INTERVAL}}}}), deps);
    ASSERT_TRUE(tt::spin_until([&] { return w.models_ready(); }, 60000));

    struct Report {
        int scan;
        int items;
    };
    std::vector<Report> reports;
    // With the window as context the lambda runs on the GUI thread, like the stage. A report sent
    // before the next grab is also queued ahead of that grab's stage, so scan_now still names the
    // scan it came from.
    QObject::connect(w.watcher(), &watcher::ScreenWatcher::show, &w, [&](const QList<watcher::PopupItem>& items) {
        reports.push_back({scan_now, int(items.size())});
    });
    w.set_running(true);
    w.start_watcher();
    ASSERT_TRUE(tt::spin_until([&] { return !reports.empty(); }, 120000)) << "no popup";
    ASSERT_EQ(reports[0].items, 1);
    ASSERT_TRUE(tt::spin_until([&] { return w.popups()->isVisible(); }, 10000));
    EXPECT_EQ(w.popups()->items().size(), 1u);
    // Published only where the capture shows it; either way the scans never read it.
    EXPECT_EQ(w.watcher()->own_windows().snapshot().popups.size(), platform::current().captures_own_windows() ? 1u : 0u);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.popups()));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("watcher_popup_layer.png"));

    // It stays while the text does, until its longest time; then it goes and does not come back.
    ASSERT_TRUE(tt::spin_until([&] { return reports.size() >= 2; }, 120000));
    EXPECT_EQ(reports[1].items, 0);
    // Scans are one virtual second apart: reports at scans 4 and 14, for example, give (14 - 4) *
    // 1.0 = 10 seconds, however long the OCR really took.
    const double shown_s = (reports[1].scan - reports[0].scan) * INTERVAL;
    EXPECT_GT(shown_s, watcher::MAX_SHOW_S) << "the popup flickered away";
    EXPECT_LE(shown_s, watcher::MAX_SHOW_S + INTERVAL) << "gone at the first scan past its time";
    EXPECT_FALSE(w.popups()->isVisible());
    EXPECT_TRUE(w.watcher()->own_windows().snapshot().popups.empty());
    const int gone_at = reports[1].scan;
    // The English is still on the screen during these three further scans, so a watcher that took
    // it for new text would add a third report.
    ASSERT_TRUE(tt::spin_until([&] { return scan_now >= gone_at + 3; }, 120000));
    EXPECT_EQ(reports.size(), 2u) << "the text under the popup is not new again";

    w.set_running(false);
    w.stop_watcher();
    // Stopping sends one more, empty report, even though no popup is showing by then.
    ASSERT_TRUE(tt::spin_until([&] { return reports.size() >= 3; }, 60000));
    EXPECT_EQ(reports.back().items, 0);
}

// Tirven's own windows on the desktop (the main window, the PlayStation dialog, a colour dialog)
// beside a window of English text: popups come only over the English, never over our Turkish, and a
// popup ends within two scans once its English has gone.
TEST(ScreenWatch, PopupsOnlyOverTheEnglishAndGoneWithinTwoScansOfIt) {
    REQUIRE_OCR_MODELS();
    const QString english = QStringLiteral("Mission briefing starts now.");
    const QRect text_rect(0, 650, 1280, 150);  // below our windows on the 1280 × 800 screen
    tt::SubtitleWindow text_window({text_rect.x(), text_rect.y(), text_rect.width(), text_rect.height()});
    text_window.show_lines({});
    // remove_at is the first scan without the English; 0 means that no popup has come yet.
    int scan_now = 0, remove_at = 0;  // GUI thread only
    tt::LogCapture log;
    tt::Fakes f;
    ui::MainWindowDeps deps = f.deps();
    deps.watch_engines = watcher::program_watch_engines();
    deps.watch_engines.make_capture = [&] {
        return std::make_unique<StagedScreen>(&text_window, [&](int scan) {
            scan_now = scan;
            // If the first popup is reported at scan 5, remove_at becomes 6: the text shows in
            // scans 3 to 5 and is gone from scan 6 on.
            const bool shown = scan >= 3 && (remove_at == 0 || scan < remove_at);
            text_window.show_lines(shown ? QStringList{english} : QStringList{});
        });
    };
    tirven::testing::TestWindow w(tt::settings_with({{"watch", {{"enabled", true}, {"interval", 0.05}}}}), deps);
    w.setGeometry(0, 0, 900, 600);
    w.show();
    ui::PsDialog ps(QStringLiteral("http://192.168.1.20:8765"), &w);
    ps.move(700, 40);
    ps.show();
    QColorDialog colours(QColor(0x7D, 0xB8, 0xFF), &w);
    // Qt draws the dialog itself, so it is an ordinary widget whose frame can be checked below.
    colours.setOption(QColorDialog::DontUseNativeDialog);
    colours.move(60, 20);
    colours.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w) && QTest::qWaitForWindowExposed(&ps) && QTest::qWaitForWindowExposed(&colours));
    // Checked only after all three are exposed, when the window manager has placed and framed
    // them. An overlap would spoil the test, since a popup inside text_rect could then still lie
    // over one of our windows.
    for (const QWidget* ours : {static_cast<QWidget*>(&w), static_cast<QWidget*>(&ps), static_cast<QWidget*>(&colours)})
        ASSERT_FALSE(ours->frameGeometry().intersects(text_rect))
            << ours->metaObject()->className() << " " << ours->frameGeometry().bottom();
    ASSERT_TRUE(tt::spin_until([&] { return w.models_ready(); }, 300000));

    struct Report {
        int scan;
        QList<watcher::PopupItem> items;
    };
    std::vector<Report> reports;
    QObject::connect(w.watcher(), &watcher::ScreenWatcher::show, &w, [&](const QList<watcher::PopupItem>& items) {
        reports.push_back({scan_now, items});
        // Set only once, by the first report that has items, so a later popup can't postpone the
        // removal.
        if (!items.isEmpty() && remove_at == 0) remove_at = scan_now + 1;  // the English goes from the next scan
    });
    w.set_running(true);
    w.start_watcher();
    // Keeps only the watcher's lines for the failure messages; the assertions call it only when
    // they fail.
    const auto watcher_log = [&] {
        std::string all;
        for (const auto& l : log.lines())
            if (l.find("ekran") != std::string::npos) all += l + '\n';
        return all;
    };
    ASSERT_TRUE(tt::spin_until([&] { return !reports.empty(); }, 300000)) << "no popup\n" << watcher_log();
    QDir().mkpath(QStringLiteral("screenshots"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("screenshots/watcher_own_windows.png"));
    ASSERT_TRUE(tt::spin_until([&] { return reports.size() >= 2; }, 300000)) << "the popup stayed\n" << watcher_log();

    ASSERT_EQ(reports[0].items.size(), 1);
    EXPECT_TRUE(text_rect.contains(reports[0].items[0].rect)) << "a popup over our own window";
    EXPECT_TRUE(reports[1].items.isEmpty());
    // Both ends count: with remove_at 6, a report at scan 7 gives 7 - 6 + 1 = 2 and passes, while
    // scan 8 gives 3 and fails.
    EXPECT_LE(reports[1].scan - remove_at + 1, 2) << "scans without the English before the popup ended";
    w.set_running(false);
    w.stop_watcher();
    ASSERT_TRUE(tt::spin_until([&] { return reports.size() >= 3; }, 300000));
    // Goes over all reports once the stop has been reported, so a popup that came after the first
    // two is checked too.
    for (const Report& r : reports)
        for (const auto& item : r.items) EXPECT_TRUE(text_rect.contains(item.rect));
}
