// The screen watcher on a private X display with the real grabber, detection and recognition and
// a scripted translator: English text in a window of ours is found and reported as one popup over
// it, for as long as it is there; a popup drawn over the text (and published, as X11 needs) is
// never read back as new text. The watcher runs in virtual time (a scan takes none, a pause
// passes at once), so that the popup's longest time is a number of scans on a machine of any speed.
#include "engine/ocr_models.h"
#include "support/fake_translator.h"
#include "support/subtitle_window.h"
#include "support/virtual_clock.h"
#include "support/xvfb_server.h"
#include "watcher/screen_capture.h"
#include "watcher/screen_watcher.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace tirven;
namespace tt = tirven::testing;

namespace {

const std::array<int, 4> WINDOW{360, 300, 1200, 160};
const QString ENGLISH = QStringLiteral("Mission briefing starts now.");
constexpr double INTERVAL = 1.0;  // virtual seconds from one scan's start to the next

// The real capture; before each grab the GUI thread shows what the script says for that scan.
class StagedCapture : public watcher::MonitorCapture {
public:
    StagedCapture(std::function<void(int scan)> stage) : stage_(std::move(stage)) {}
    std::vector<engine::ScreenMonitor> monitors() override { return screen_.monitors(); }
    engine::BgrFrame grab(const engine::Monitor& m) override {
        stage_(++scan_);
        return screen_.grab(m);
    }
    void close() noexcept override { screen_.close(); }

private:
    watcher::ScreenCapture screen_;
    std::function<void(int)> stage_;
    int scan_ = 0;
};

// What the popup layer draws: a near-black box with the Turkish text, over the English text.
class StandInPopup : public QWidget {
public:
    StandInPopup() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {}
    void place(const QRect& box, const QString& text) {
        text_ = text;
        drawn_ = false;
        setGeometry(box);
        show();
        raise();
        update();
    }
    // Painted since the latest place().
    bool drawn() const { return drawn_; }

protected:
    void paintEvent(QPaintEvent*) override {
        drawn_ = true;
        QPainter p(this);
        p.fillRect(rect(), QColor(10, 10, 14));
        QFont font("DejaVu Sans");
        font.setPixelSize(30);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool drawn_ = false;
};

struct Shown {
    int scan;
    double at;  // virtual seconds since the run began
    QList<watcher::PopupItem> items;
};

// Runs the watcher on its thread, scans INTERVAL virtual seconds apart, while `stage(scan,
// seconds, shown)` (called on the GUI thread before each grab, with the reports so far) returns
// true; `on_show` runs on the GUI thread for each report. Returns once the GUI thread has handled
// every report.
std::vector<Shown> watch(QWidget& gui,
                         const std::function<bool(int scan, double seconds, const std::vector<Shown>& shown)>& stage,
                         const std::function<void(const QList<watcher::PopupItem>&, watcher::ScreenWatcher&)>& on_show = {}) {
    auto translator = std::make_shared<tt::FakeTranslator>();
    translator->answers[ENGLISH] = QStringLiteral("Görev brifingi şimdi başlıyor.");
    watcher::ScreenWatcher* w = nullptr;
    std::atomic<int> scan{0};
    const tt::VirtualClock clock;
    const auto now = [&, start = clock.t->load()] { return clock.t->load() - start; };  // since the run began
    std::vector<Shown> shown;
    auto engines = watcher::program_watch_engines();
    engines.make_capture = [&] {
        return std::make_unique<StagedCapture>([&](int s) {
            bool more = false;
            // The scan number changes on the GUI thread, after the reports of the scan before.
            QMetaObject::invokeMethod(
                &gui,
                [&] {
                    scan = s;
                    more = stage(s, now(), shown);
                    tt::sync_display();
                },
                Qt::BlockingQueuedConnection);
            if (!more) w->active = false;
        });
    };
    QThread thread;
    w = new watcher::ScreenWatcher([translator] { return translator; }, engines, clock.clock());
    w->moveToThread(&thread);
    std::atomic<bool> ran{false};
    // Noted on the watcher's thread, in its scan; handed to the GUI thread as the main window's would be.
    QObject::connect(
        w, &watcher::ScreenWatcher::show, w,
        [&](const QList<watcher::PopupItem>& items) {
            shown.push_back({scan.load(), now(), items});
        },
        Qt::DirectConnection);
    std::size_t handled = 0;  // reports the GUI thread has had
    QObject::connect(w, &watcher::ScreenWatcher::show, &gui, [&](const QList<watcher::PopupItem>& items) {
        ++handled;
        if (on_show) on_show(items, *w);
    });
    thread.start();
    w->interval = INTERVAL;
    w->gen = w->gen + 1;
    w->active = true;
    QMetaObject::invokeMethod(
        w,
        [&] {
            w->run();
            ran = true;
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(tt::spin_until([&] { return ran.load() && handled == shown.size(); }, 300000));
    QMetaObject::invokeMethod(
        w, [w] { delete w; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return shown;
}

std::string describe(const std::vector<Shown>& shown) {
    std::string out;
    for (const auto& s : shown) out += "scan " + std::to_string(s.scan) + ": " + std::to_string(s.items.size()) + " items; ";
    return out;
}

}  // namespace

TEST(WatcherOnScreen, TextInAWindowGetsOnePopupThatGoesWithIt) {
    REQUIRE_OCR_MODELS();
    tt::SubtitleWindow window(WINDOW);
    window.show_lines({});
    window.show();
    // Empty for two scans, the text from scan 3 to 6, gone from scan 7.
    const auto shown = watch(window, [&](int s, double, const std::vector<Shown>&) {
        window.show_lines(s >= 3 && s <= 6 ? QStringList{ENGLISH} : QStringList{});
        return s <= 9;
    });

    ASSERT_EQ(shown.size(), 3u) << describe(shown);
    EXPECT_EQ(shown[0].scan, 4) << "the scan after the text came up";
    ASSERT_EQ(shown[0].items.size(), 1);
    const watcher::PopupItem& item = shown[0].items[0];
    EXPECT_EQ(item.id, 1);
    ASSERT_EQ(item.segs.size(), 1);
    EXPECT_EQ(item.segs[0].en, ENGLISH);
    EXPECT_EQ(item.segs[0].tr, "Görev brifingi şimdi başlıyor.");
    // Over the text: inside the window, about as high as the 34 px letters.
    const QRect win(WINDOW[0], WINDOW[1], WINDOW[2], WINDOW[3]);
    EXPECT_TRUE(win.contains(item.rect)) << item.rect.x() << "," << item.rect.y() << " " << item.rect.width() << "x"
                                         << item.rect.height();
    EXPECT_GT(item.rect.height(), 24);
    EXPECT_LT(item.rect.height(), 80);
    EXPECT_GT(item.rect.width(), 300);
    EXPECT_LE(shown[1].scan, 8) << "removed within two scans of the text";
    EXPECT_TRUE(shown[1].items.isEmpty());
    EXPECT_TRUE(shown[2].items.isEmpty()) << "the end of the run";
}

TEST(WatcherOnScreen, APopupDrawnOverTheTextIsNotReadBack) {
    REQUIRE_OCR_MODELS();
    tt::SubtitleWindow window(WINDOW);
    window.show_lines({});
    window.show();
    StandInPopup popup;
    // As the main window does on X11: publish the box, then draw it.
    const auto on_show = [&](const QList<watcher::PopupItem>& items, watcher::ScreenWatcher& w) {
        if (items.isEmpty()) {
            popup.hide();
            w.own_windows().set_popups({});
            return;
        }
        const QRect text = items[0].rect;
        const int width = std::max(text.width() + 24, 280);
        const QRect box(text.center().x() - width / 2, text.top() - 4, width, text.height() + 8);
        w.own_windows().set_popups({{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()}});
        popup.place(box, items[0].segs[0].tr);
    };
    // The text stays from scan 3 on; the run goes on 4 s past the popup's longest time. A scan
    // while the popup is up grabs it drawn on the screen.
    int scans_with_popup = 0;
    const auto shown = watch(
        window,
        [&](int s, double t, const std::vector<Shown>& so_far) {
            window.show_lines(s >= 3 ? QStringList{ENGLISH} : QStringList{});
            if (popup.isVisible()) {
                EXPECT_TRUE(tt::spin_until([&] { return popup.drawn(); }, 60000)) << "scan " << s;
                ++scans_with_popup;
            }
            return so_far.empty() ? s < 60 : t - so_far[0].at < watcher::MAX_SHOW_S + 4;
        },
        on_show);
    ASSERT_EQ(shown.size(), 3u) << describe(shown);
    EXPECT_EQ(shown[0].scan, 4);
    ASSERT_EQ(shown[0].items.size(), 1);
    // No flicker: the popup stays until its longest time, and the text under it is not new again.
    EXPECT_TRUE(shown[1].items.isEmpty());
    EXPECT_GT(shown[1].at - shown[0].at, watcher::MAX_SHOW_S) << describe(shown);
    EXPECT_LE(shown[1].at - shown[0].at, watcher::MAX_SHOW_S + INTERVAL) << "gone at the first scan past its time";
    EXPECT_EQ(scans_with_popup, shown[1].scan - shown[0].scan) << "every scan until it went saw it drawn";
    EXPECT_TRUE(shown[2].items.isEmpty()) << "the end of the run";
    EXPECT_GT(shown[2].at - shown[1].at, 3.0) << "the run went on with the text on the screen";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    tirven::testing::XvfbServer server(1920, 1080, {"-br"});
    tirven::testing::DisplayScope scope(server.display().c_str());
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
