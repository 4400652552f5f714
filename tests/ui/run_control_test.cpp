// Translation runs from the real main window with fake engines: start and stop, the line,
// refinement and clearing handlers, the second region, area picking and console mode.
#include "main_window_fixture.h"

#include "overlay/overlay.h"
#include "overlay/position_dragger.h"
#include "overlay/region_picker.h"
#include "remote/loopback_client.h"
#include "support/log_capture.h"
#include "ui/dashboard_page.h"
#include "ui/game_widget.h"
#include "ui/history_page.h"
#include "ui/pc_page.h"
#include "ui/run_state.h"
#include "ui/run_values.h"
#include "ui/second_region.h"
#include "ui/status_badge.h"
#include "ui/step_bar.h"
#include "ui/theme.h"
#include "ui/toggle.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <clocale>
#include <condition_variable>
#include <mutex>

using namespace tirven;
using text::TranslatedSegment;
using tirven::testing::Fakes;
using tirven::testing::settings_with;
using worker::LineReport;

namespace {

// x, y, width and height in physical pixels. On a 1920 × 1080 screen it ends at 100 + 1720 = 1820
// across and at 940 + 140 = 1080, the bottom edge.
const config::Json STRIP = {100, 940, 1720, 140};

// Keeps the event loop running while the engines load on another thread. Returns false if they
// aren't ready within 20 s.
bool wait_ready(const tirven::testing::TestWindow& w) {
    return QTest::qWaitFor([&] { return w.models_ready(); }, 20000);
}

// A blank strip that counts the captures open at once.
class CountedScreen : public worker::FrameSource {
public:
    // Atomic because the sources are made, used and closed on the workers' threads while the test
    // reads the figures. open is the present number, most its highest value so far, made the total
    // ever built.
    struct Counts {
        std::atomic<int> open{0}, most{0}, made{0};
    };
    explicit CountedScreen(Counts& c) : c_(c) {
        ++c_.made;
        const int now = ++c_.open;
        int most = c_.most;
        // Raises most to now without losing a higher value from another thread. A failed exchange
        // reloads most: with now = 2 and most = 1 it stores 2, but if another thread has stored 3
        // in between, most becomes 3 and the loop ends.
        while (now > most && !c_.most.compare_exchange_weak(most, now)) {
        }
    }
    ~CountedScreen() override { close(); }
    engine::BgrFrame grab() override {
        // Makes a grab last a while, so a stop can arrive while a loop is still inside one, and a
        // second loop started too early would overlap with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return engine::BgrFrame(8, 8, CV_8UC3, cv::Scalar::all(0));
    }
    // May run twice, once by an explicit call and again from the destructor; closed_ makes sure
    // the source is taken off the count once.
    void close() noexcept override {
        if (!closed_) --c_.open;
        closed_ = true;
    }

private:
    // Held by reference, so the counts must outlive each source. In Window they are declared
    // before the main window for that reason.
    Counts& c_;
    bool closed_ = false;
};

LineReport report(QList<TranslatedSegment> segs, long long id, double total = 120, double mt = 40, double text_h = 0) {
    LineReport d;
    d.segs = std::move(segs);
    QStringList en;
    // A speaker is put in front of its English text, so "Anna" with "en Tamam" becomes "Anna: en
    // Tamam"; segments are then joined with " | ".
    for (const auto& s : d.segs) en << (s.speaker ? *s.speaker + QStringLiteral(": ") + s.en : s.en);
    d.en = en.join(QStringLiteral(" | "));
    d.conf = 0.9;
    d.ocr = 35.5;
    d.mt = mt;
    d.total = total;
    d.text_h = text_h;
    d.id = id;
    return d;
}

// The English side is derived from the Turkish one, so a test can tell both texts from a single
// word. No speaker (nullopt) and an empty speaker are different inputs.
TranslatedSegment seg(const QString& tr, std::optional<QString> speaker = std::nullopt) {
    return {std::move(speaker), QStringLiteral("en ") + tr, tr};
}

// Turkish texts from the oldest entry to the newest, the order in which the page keeps them.
QStringList history_tr(const tirven::testing::TestWindow& w) {
    QStringList out;
    for (const auto& e : w.history()->history()) out << e.tr;
    return out;
}

// The main window under test with its surroundings. w must stay the last member: its initialiser
// calls deps(), which uses f and hands out lambdas that capture this, and being destroyed first it
// is gone before the counts and fakes its workers use. Because of the captured pointer an object
// of this type must not be moved.
struct Window {
    explicit Window(config::Json changes = config::Json::object(), bool ready = true)
        : w(settings_with(std::move(changes)), deps()) {
        if (ready) {
            // EXPECT and not ASSERT, since a fatal assertion returns from the function and can't
            // be used in a constructor.
            EXPECT_TRUE(wait_ready(w));
        }
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    ui::MainWindowDeps deps() {
        ui::MainWindowDeps d = f.deps();
        // Each loop that starts makes a new source on the shared counts, so made tells how many
        // loops got as far as opening a capture.
        d.engines.make_grabber = [this](const loop::Rect&) { return std::make_unique<CountedScreen>(counts); };
        // Read at the time of the call, so a test can set remote_play after the window has been
        // built.
        d.console.find_window = [this] { return remote_play; };
        // Counted instead of shown, so no dialog waits for a person.
        d.console.show_dialog = [this](QWidget*, const QString&) { ++dialogs; };
        d.console.ask_help = [](QWidget*) { return false; };
        d.console.warn = [](QWidget*, const QString&) {};
        return d;
    }
    Fakes f;
    CountedScreen::Counts counts;
    std::optional<psmode::RemotePlayWindow> remote_play;
    int dialogs = 0;
    tirven::testing::TestWindow w;
};

}  // namespace

// ---- start and stop ----

TEST(RunControl, ToggleWhileLoadingDoesNothing) {
    // Declared before the window, because the reader factory below uses these three by reference
    // from the loading thread.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    Fakes f;
    ui::MainWindowDeps d = f.deps();
    d.engines.make_reader = [&](std::optional<int>, bool) -> std::shared_ptr<engine::TextReader> {
        std::unique_lock lock(m);
        // Holds the load open for as long as the test wants; toggle() therefore meets a window
        // whose models are not ready.
        cv.wait(lock, [&] { return release; });
        return std::make_shared<tirven::testing::NoText>();
    };
    tirven::testing::TestWindow w(settings_with({{"rect", nullptr}}), std::move(d));
    w.toggle();
    // Longer than the 280 ms between asking for a pick and the picker's appearance, so a pick that
    // toggle() had queued would be visible by now.
    QTest::qWait(400);
    // These checks are not fatal on purpose: an early return would leave the loading thread
    // waiting for a flag that nobody sets.
    EXPECT_FALSE(w.running());
    EXPECT_FALSE(w.picker()->isVisible());
    EXPECT_TRUE(w.pick_target().isEmpty());
    EXPECT_FALSE(w.start_after_pick());
    {
        std::lock_guard lock(m);
        // Set under the mutex, so the waiting thread can't test the flag and fall asleep between
        // this change and the notification.
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(wait_ready(w));
}

TEST(RunControl, StartAndStopFollowTheStateTable) {
    config::Json doc = config::defaults();
    doc["rect"] = STRIP;
    // Half of the physical numbers, so the checks below can tell which form went where: the worker
    // gets the physical strip, the overlay the logical one.
    doc["rect_logical"] = {50, 470, 860, 70};
    doc["interval"] = 0.1;
    // With the key gone the worker still has to get a confidence limit; 0.6 is expected below.
    doc.erase("min_conf");
    Fakes f;
    tirven::testing::TestWindow w{config::Settings(doc), f.deps()};
    ASSERT_TRUE(wait_ready(w));
    // The badge and the panel say the same, in the same colour; "Alan seç" only while stopped.
    const auto shows = [&](ui::RunState state) {
        // Compares both places with the same table entry, so a state whose text or colour reaches
        // just one of them fails.
        const ui::StateLook want = ui::look(state);
        return w.badge()->text()->text() == want.text && w.badge()->dot()->styleSheet().contains(want.colour) &&
               w.game()->state()->text() == want.text && w.game()->dot()->styleSheet().contains(want.colour) &&
               w.game()->area_button()->isEnabled() == (state != ui::RunState::Running);
    };
    EXPECT_TRUE(shows(ui::RunState::Ready));
    EXPECT_EQ(w.badge()->text()->text(), QStringLiteral("Hazır"));
    // Remembered because the checks are about the change: a start moves the generation by one and
    // a stop leaves it.
    const int gen = w.worker()->gen;

    w.start_btn()->click();
    EXPECT_TRUE(w.running());
    EXPECT_EQ(w.worker()->gen.load(), gen + 1);
    EXPECT_TRUE(w.worker()->active.load());
    EXPECT_EQ(w.worker()->rect_phys.load(), (loop::Rect{100, 940, 1720, 140}));
    EXPECT_EQ(w.worker()->interval.load(), 0.1);  // no lower bound for the main strip
    EXPECT_EQ(w.worker()->min_conf.load(), 0.6);
    EXPECT_EQ(w.overlay()->capture(), QRect(50, 470, 860, 70));
    EXPECT_EQ(w.start_btn()->text(), QStringLiteral("Çeviriyi durdur"));
    EXPECT_TRUE(w.start_btn()->isEnabled());
    EXPECT_FALSE(w.dash()->area_btn->isEnabled());
    EXPECT_TRUE(w.steps()->active());
    EXPECT_EQ(w.badge()->text()->text(), QStringLiteral("Çeviri çalışıyor"));
    // A start replaces the English line with the waiting text until the first report arrives.
    EXPECT_EQ(w.dash()->en_line->text(), QStringLiteral("Altyazı bekleniyor…"));
    EXPECT_TRUE(shows(ui::RunState::Running));

    // Worker signals are emitted by hand instead of waiting for a loop to read something. The
    // checks right after rely on the handlers having run when emit returns.
    emit w.worker()->line(report({seg(QStringLiteral("Merhaba"))}, 1));
    EXPECT_TRUE(w.overlay()->isVisible());
    // The three timers are started by hand so the stop has something to end; 5 s is long enough
    // that neither of the two line timers fires first.
    w.max_timer()->start(5000);
    w.hold_timer()->start(5000);
    w.ps_track()->start();

    w.toggle();
    EXPECT_FALSE(w.running());
    EXPECT_FALSE(w.worker()->active.load());
    EXPECT_EQ(w.worker()->gen.load(), gen + 1);  // a stop does not move the generation
    // The line goes away at the stop itself, although the hold timer was still running.
    EXPECT_TRUE(w.overlay()->segments().isEmpty());
    EXPECT_FALSE(w.hold_timer()->isActive() || w.max_timer()->isActive() || w.ps_track()->isActive());
    EXPECT_EQ(w.start_btn()->text(), QStringLiteral("Çeviriyi başlat"));
    EXPECT_TRUE(w.dash()->area_btn->isEnabled());
    EXPECT_FALSE(w.steps()->active());
    EXPECT_EQ(w.badge()->text()->text(), QStringLiteral("Hazır"));
    // The badge was checked at once above; the whole table entry, panel included, gets up to 5 s
    // to agree.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(ui::RunState::Ready); }, 5000));
    EXPECT_EQ(w.history()->history().size(), 1u);  // runs leave the history alone
}

TEST(RunControl, StripWithoutLogicalFormPlacesTheOverlayByThePhysicalNumbers) {
    // Without rect_logical the overlay falls back to the numbers in rect.
    Window t(config::Json{{"rect", STRIP}, {"rect_logical", nullptr}});
    t.w.toggle();
    EXPECT_EQ(t.w.overlay()->capture(), QRect(100, 940, 1720, 140));
    t.w.toggle();
}

TEST(RunControl, TwoQuickRestartsLeaveOneLoop) {
    // Created before the window, so the messages of the first loop are captured too.
    tirven::testing::LogCapture log;
    Window t(config::Json{{"rect", STRIP}, {"interval", 0.05}});
    t.w.toggle();
    // The restarts must hit a loop that has already opened its capture; otherwise no overlap could
    // show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.counts.made.load() == 1; }, 20000));
    // What console mode does twice in a row on a moved window.
    for (int i = 0; i < 2; ++i) {
        // After this pair active is true again, perhaps before the old loop has looked at it, so
        // active alone can't tell that loop that it is stale. The generation, moved by each start,
        // can.
        t.w.stop();
        t.w.start();
    }
    // Two sources are enough here, not three: the middle run may be outdated before it opens a
    // capture.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count("döngü durdu") >= 1 && t.counts.made.load() >= 2; }, 20000));
    // Gives a loop that wrongly survived time to open another capture and raise most.
    QTest::qWait(300);
    EXPECT_EQ(t.counts.most.load(), 1);  // never two captures at once
    EXPECT_EQ(t.counts.open.load(), 1);  // the newest loop runs on
    EXPECT_TRUE(t.w.worker()->active.load());
    t.w.toggle();
    // Each queued run begins after the one before it has returned; the last ones end at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.count("döngü durdu") == 3 && t.counts.open.load() == 0; }, 20000));
    EXPECT_EQ(log.count("döngü başladı"), 3);
    EXPECT_EQ(t.counts.most.load(), 1);
}

TEST(RunControl, AFailedLoadLeavesStartDisabledForGood) {
    Fakes f;
    // Set before the window is built, because building it begins the load.
    f.load_fails = true;
    // Not the Window harness, which waits for the models to become ready and would fail here.
    tirven::testing::TestWindow w(settings_with({{"rect", STRIP}}), f.deps());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.badge()->text()->text() == QStringLiteral("Hata"); }, 20000));
    w.toggle();
    EXPECT_FALSE(w.running());
    EXPECT_FALSE(w.start_btn()->isEnabled());
    // Still 0, so no run ever began.
    EXPECT_EQ(w.worker()->gen.load(), 0);
}

TEST(RunControl, AFailureDuringARunStopsIt) {
    Window t(config::Json{{"rect", STRIP}});
    t.w.toggle();
    // Puts a line on show, so the stop caused by the failure has something to clear.
    emit t.w.worker()->line(report({seg(QStringLiteral("Merhaba"))}, 1));
    emit t.w.worker()->failed(QStringLiteral("Üst üste hata oluştu, çeviri durduruldu. Ayrıntı: app.log"));
    EXPECT_FALSE(t.w.running());
    EXPECT_FALSE(t.w.worker()->active.load());
    EXPECT_TRUE(t.w.overlay()->segments().isEmpty());
    // A failure during a run ends in the ready state, with the message kept in the engine line;
    // the badge stays free for the next start.
    EXPECT_EQ(t.w.badge()->text()->text(), QStringLiteral("Hazır"));
    EXPECT_EQ(t.w.dash()->e_state->text(),
              QStringLiteral("<span style='color:") + ui::C()["err"] +
                  QStringLiteral("'>●</span> Üst üste hata oluştu, çeviri durduruldu. Ayrıntı: app.log"));
    // After the stop a late failure of the last pass only marks the badge.
    emit t.w.worker()->failed(QStringLiteral("geç"));
    EXPECT_EQ(t.w.badge()->text()->text(), QStringLiteral("Hata"));
    EXPECT_FALSE(t.w.running());
}

TEST(RunControl, AStripThatIsNoStripIsPickedFirst) {
    // Neither the type, the length nor the numbers can be taken for granted in a stored strip. The
    // rows cover no value, too few numbers, a text that looks like a strip, a text among the
    // numbers, a zero width, a negative height, a width too large for an int and an object.
    const config::Json bad[] = {nullptr,       config::Json::array(), {1, 2, 3},        "0,0,10,10",           {1, 2, "x", 4},
                                {0, 0, 0, 40}, {0, 0, 100, -5},       {0, 0, 1e20, 40}, config::Json::object()};
    for (const auto& rect : bad) {
        // A new window for each value, because the toggle leaves a pick pending that would reach
        // into the next row.
        Window t(config::Json{{"rect", rect}});
        const int gen = t.w.worker()->gen;
        t.w.toggle();
        EXPECT_FALSE(t.w.running()) << rect.dump();
        // The strip is checked before anything starts, so the generation stays where it was.
        EXPECT_EQ(t.w.worker()->gen.load(), gen) << rect.dump();
        // The wish to run is remembered, so a finished pick starts the translation without another
        // press.
        EXPECT_TRUE(t.w.start_after_pick()) << rect.dump();
        EXPECT_EQ(t.w.pick_target(), QStringLiteral("capture"));
        EXPECT_EQ(t.w.dash()->area_lbl->text(), QStringLiteral("Seçilmedi")) << rect.dump();
        // Starting it from elsewhere (console mode) does not half start it either.
        t.w.start();
        EXPECT_FALSE(t.w.running() || t.w.worker()->active.load()) << rect.dump();
    }
}

// ---- picking ----

TEST(AreaPick, FirstStartPicksTheStripThenRuns) {
    tirven::testing::LogCapture log;
    Window t(config::Json{{"rect", nullptr}});
    t.w.toggle();
    // The window is minimised at once and the picker follows after a delay, so each later step
    // first waits for the picker.
    EXPECT_TRUE(t.w.isMinimized());
    EXPECT_FALSE(t.w.picker()->isVisible());  // 280 ms later
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
    EXPECT_EQ(t.w.picker()->hint(), QStringLiteral("Altyazının çıktığı şeridi seç"));
    QTest::keyClick(t.w.picker(), Qt::Key_Escape);
    EXPECT_FALSE(t.w.picker()->isVisible());
    EXPECT_FALSE(t.w.running());
    // A cancel must also drop the remembered start; otherwise the next pick, made just to change
    // the strip, would begin a run.
    EXPECT_FALSE(t.w.start_after_pick());
    EXPECT_FALSE(t.w.isMinimized());
    EXPECT_TRUE(t.w.s().top().get("rect").is_null());

    // A later pick that no start asked for stores the strip and starts nothing.
    t.w.dash()->area_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
    // The signal carries the logical rectangle and then the physical one; the log line below
    // prints them in the same order.
    emit t.w.picker()->picked(QRect(0, 900, 1920, 140), {0, 900, 1920, 140});
    EXPECT_FALSE(t.w.running());
    EXPECT_EQ(t.w.dash()->area_lbl->text(), QStringLiteral("1920 × 140 px"));
    EXPECT_TRUE(log.contains("INFO ui: alan seçildi mantıksal=[0, 900, 1920, 140] fiziksel=[0, 900, 1920, 140]"));

    // Takes the stored strip away again, so the toggle has to ask for one and the pick that
    // follows starts the run.
    t.w.s().top().set("rect", nullptr);
    t.w.toggle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
    // A real drag instead of an emitted signal. Both end points belong to the area: 419 - 20 + 1 =
    // 400 wide and 679 - 600 + 1 = 80 high.
    QTest::mousePress(t.w.picker(), Qt::LeftButton, {}, {20, 600});
    QTest::mouseMove(t.w.picker(), {419, 679});  // corners included
    QTest::mouseRelease(t.w.picker(), Qt::LeftButton, {}, {419, 679});
    EXPECT_TRUE(t.w.running());
    EXPECT_FALSE(t.w.start_after_pick());
    // Mouse positions are relative to the picker, the stored strip is in desktop coordinates, so
    // the screen's origin is added.
    const QPoint origin = t.w.picker()->screen()->geometry().topLeft();
    EXPECT_EQ(t.w.s().top().get("rect_logical"), config::Json({origin.x() + 20, origin.y() + 600, 400, 80}));
    EXPECT_EQ(t.w.worker()->rect_phys.load(), (loop::Rect{origin.x() + 20, origin.y() + 600, 400, 80}));
    // The strip is also in the settings file by now, not just in memory.
    EXPECT_NE(tirven::testing::read_file(t.f.settings_path).find("\"rect_logical\""), std::string::npos);
    EXPECT_TRUE(t.w.isVisible() && !t.w.isMinimized());
    t.w.toggle();
}

TEST(AreaPick, TheStripIsNotPickedDuringARunButTheOtherAreasAre) {
    Window t(config::Json{{"rect", STRIP}});
    t.w.toggle();
    // Two ways to the same pick, the step bar and the panel's area button; during a run both must
    // do nothing.
    emit t.w.steps()->clicked_capture();
    t.w.game()->area_button()->click();
    // Longer than the picker's 280 ms delay, so a pick that had been accepted would show.
    QTest::qWait(400);
    EXPECT_FALSE(t.w.isMinimized());
    EXPECT_FALSE(t.w.picker()->isVisible());
    EXPECT_TRUE(t.w.pick_target().isEmpty());

    // A custom area while the overlay shows a line: stored and the line moves there.
    t.w.s().section("overlay").set("position", "custom");
    emit t.w.worker()->line(report({seg(QStringLiteral("Merhaba"))}, 1));
    t.w.pick_area(QStringLiteral("custom"));
    // Hidden as soon as the pick is asked for, before the picker itself appears.
    EXPECT_FALSE(t.w.overlay()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
    EXPECT_EQ(t.w.picker()->hint(), QStringLiteral("Çevirinin görüneceği alanı çiz"));
    emit t.w.picker()->picked(QRect(300, 200, 600, 120), {300, 200, 600, 120});
    EXPECT_EQ(t.w.s().section("overlay").get("custom_rect"), config::Json({300, 200, 600, 120}));
    EXPECT_EQ(t.w.s().section("overlay").get_text("position"), "custom");
    EXPECT_TRUE(t.w.overlay()->isVisible());
    EXPECT_TRUE(t.w.running());
    t.w.toggle();

    // Without a line the overlay stays hidden.
    t.w.pick_area(QStringLiteral("custom"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
    emit t.w.picker()->picked(QRect(10, 20, 300, 100), {10, 20, 300, 100});
    EXPECT_EQ(t.w.s().section("overlay").get("custom_rect"), config::Json({10, 20, 300, 100}));
    EXPECT_FALSE(t.w.overlay()->isVisible());
}

// The Turkish lines on show step aside for the picker and the dragger and come back when they
// close, whichever way; the next English line need not come first.
TEST(AreaPick, TheLinesOnShowComeBackWhenThePickerOrTheDraggerCloses) {
    // The ways in which the picker or the dragger can close; the first two belong to the picker,
    // the last two to the dragger.
    enum class End { Picked, Cancelled, Placed, DragCancelled };
    const struct {
        const char* name;
        const char* target;  // of the pick; none: the dragger
        End end;
    } rows[] = {
        {"second area picked", "capture2", End::Picked},     {"second area cancelled", "capture2", End::Cancelled},
        {"custom area cancelled", "custom", End::Cancelled}, {"dragger placed", nullptr, End::Placed},
        {"dragger cancelled", nullptr, End::DragCancelled},
    };
    for (const auto& r : rows) {
        // No hold time and no animations, so what the overlays show changes at once and
        // isVisible() can be checked without waiting. Both regions have an area, so both run.
        Window t(config::Json{{"rect", STRIP},
                              {"region2", true},
                              {"rect2", {200, 100, 600, 80}},
                              {"overlay", {{"hold_s", 0}, {"animations", false}}}});
        auto& w = t.w;
        w.toggle();
        emit w.worker()->line(report({seg(QStringLiteral("ana satır"))}, 1));
        emit w.worker2()->line(report({seg(QStringLiteral("görev"))}, 1));
        // Fatal, because the checks after the close mean nothing unless both lines were on show
        // before.
        ASSERT_TRUE(w.overlay()->isVisible() && w.overlay2()->isVisible()) << r.name;
        if (r.target) {
            w.pick_area(QString::fromLatin1(r.target));
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.picker()->isVisible(); }, 5000)) << r.name;
            EXPECT_FALSE(w.overlay()->isVisible()) << r.name;
            // The result is emitted by hand, so the rows test what the main window does with it
            // and not how the mouse draws an area.
            if (r.end == End::Picked) emit w.picker()->picked(QRect(10, 10, 200, 50), {10, 10, 200, 50});
            else
                emit w.picker()->cancelled();
        } else {
            w.pc()->drag_btn->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.dragger()->isVisible(); }, 5000)) << r.name;
            EXPECT_FALSE(w.overlay()->isVisible()) << r.name;
            // The signals below are emitted by hand too, so the test hides the dragger itself
            // first.
            w.dragger()->hide();
            if (r.end == End::Placed) emit w.dragger()->placed(QRect(300, 200, 600, 120));
            else
                emit w.dragger()->cancelled();
        }
        // Checked without a new report in between: the overlay must come back with the text it
        // had.
        EXPECT_TRUE(w.overlay()->isVisible()) << r.name;
        EXPECT_EQ(w.overlay()->text(), QStringLiteral("ana satır")) << r.name;
        if (r.end != End::Picked) {  // a new second area starts its region afresh
            EXPECT_TRUE(w.overlay2()->isVisible()) << r.name;
            EXPECT_EQ(w.overlay2()->text(), QStringLiteral("görev")) << r.name;
        }
        w.toggle();
    }
}

// ---- lines ----

TEST(LineHandlers, ALineReachesDashboardOverlayViewersHistoryAndPanel) {
    // A free port keeps the viewer's server clear of other programs; with the setting on, the
    // server is running once the window is built.
    const int port = tirven::testing::free_loopback_port();
    Window t(config::Json{{"rect", STRIP}, {"remote", {{"enabled", true}, {"port", port}}}});
    ASSERT_TRUE(t.w.remote()->running());
    tirven::testing::LoopbackClient viewer(port);
    // Subscribed before the line is sent, so the event is delivered to a viewer that is already
    // listening.
    viewer.get("/events");
    t.w.toggle();

    // Characters that mean something in HTML. They must reach the labels, the history and the
    // viewers unchanged.
    const QString markup = QStringLiteral("<b>Dur</b> & bekle");
    // Two segments, one with a speaker, and mt = 0, which the dashboard shows as the cache mark
    // "önb." instead of a number.
    emit t.w.worker()->line(report({seg(markup), seg(QStringLiteral("Tamam"), QStringLiteral("Anna"))}, 7, 120, 0, 48));
    // report() joins the English with " | ", but the dashboard shows one segment per line.
    EXPECT_EQ(t.w.dash()->en_line->text(), QStringLiteral("en <b>Dur</b> & bekle\nAnna: en Tamam"));
    EXPECT_EQ(t.w.dash()->tr_line->text(), markup + QStringLiteral("\nAnna: Tamam"));
    EXPECT_EQ(t.w.dash()->conf->text(), QStringLiteral("Okuma güveni %90"));
    EXPECT_EQ(t.w.dash()->m_ocr->text(), QStringLiteral("36"));  // 35.5 to the even 36
    EXPECT_EQ(t.w.dash()->m_mt->text(), QStringLiteral("önb."));
    EXPECT_EQ(t.w.dash()->m_hint->text(), QStringLiteral("milisaniye · Hedef: toplam 300 ms altı"));
    EXPECT_EQ(t.w.overlay()->segments(),
              (text::TranslatedSegments{seg(markup), seg(QStringLiteral("Tamam"), QStringLiteral("Anna"))}));
    EXPECT_EQ(t.w.game()->ms()->text(), QStringLiteral("Son çeviri: 120 ms"));
    EXPECT_EQ(history_tr(t.w), (QStringList{markup, QStringLiteral("Tamam")}));
    // mid(8) skips the first eight characters of the item, which this test leaves unchecked.
    EXPECT_EQ(t.w.history()->hist->item(1)->text().mid(8), QStringLiteral("   Anna: Tamam\nen Tamam"));
    // A missing speaker is sent as null. The expected text stops after the segment list, so fields
    // that follow it in the event don't matter here.
    EXPECT_TRUE(viewer.read_contains(R"({"segs": [[null, "<b>Dur</b> & bekle"], ["Anna", "Tamam"]])"));

    // A speaker that is an empty text is shown like none.
    emit t.w.worker()->line(report({seg(QStringLiteral("Sessiz"), QString())}, 8));
    EXPECT_EQ(t.w.dash()->tr_line->text(), QStringLiteral("Sessiz"));

    // Clearing sends the viewers an empty list and resets the English line, while the last Turkish
    // line stays on the dashboard.
    emit t.w.worker()->cleared();
    EXPECT_TRUE(viewer.read_contains(R"({"segs": [])"));
    EXPECT_EQ(t.w.dash()->en_line->text(), QStringLiteral("Altyazı bekleniyor…"));
    EXPECT_EQ(t.w.dash()->tr_line->text(), QStringLiteral("Sessiz"));
    t.w.toggle();
}

TEST(LineHandlers, FiguresAreRoundedHalfToEvenAndColouredByTotal) {
    const struct {
        // Exact halves go to the even neighbour: 12.5 gives 12, 13.5 gives 14 and a confidence of
        // 0.125 gives 12 percent. The colour changes at 300 and at 600 of the raw total, so 299.6
        // reads "300" but is still "ok" and 599.9 reads "600" but is still "warn". An mt of 0.4
        // reads "0", not the cache mark, which belongs to exactly zero.
        double total, mt, conf;
        const char* total_text;
        const char* colour;
        const char* mt_text;
        const char* conf_text;
    } rows[] = {
        {120, 12.5, 0.9, "120", "ok", "12", "Okuma güveni %90"},
        {299.6, 13.5, 0.955, "300", "ok", "14", "Okuma güveni %96"},  // the unrounded total picks the colour
        {300, 0.4, 0.125, "300", "warn", "0", "Okuma güveni %12"},
        {450, 41, 1.0, "450", "warn", "41", "Okuma güveni %100"},
        {599.9, 2.5, 0.005, "600", "warn", "2", "Okuma güveni %0"},
        {600, 3.5, 0.6, "600", "err", "4", "Okuma güveni %60"},
        {700, 1, 0.7, "700", "err", "1", "Okuma güveni %70"},
    };
    Window t;
    for (const auto& r : rows) {
        LineReport d = report({seg(QStringLiteral("x"))}, 1, r.total, r.mt);
        // report() sets a fixed confidence, so each row's own value is put in afterwards.
        d.conf = r.conf;
        emit t.w.worker()->line(d);
        EXPECT_EQ(t.w.dash()->m_total->text(), QString::fromUtf8(r.total_text)) << r.total;
        EXPECT_EQ(t.w.dash()->m_total->styleSheet(), QStringLiteral("color:") + ui::C()[r.colour]) << r.total;
        EXPECT_EQ(t.w.dash()->m_mt->text(), QString::fromUtf8(r.mt_text)) << r.mt;
        EXPECT_EQ(t.w.dash()->conf->text(), QString::fromUtf8(r.conf_text)) << r.conf;
    }
}

TEST(LineHandlers, NumbersIgnoreATurkishLocale) {
    // With a null locale setlocale() just returns the current name. It is copied into a string
    // because a later setlocale() call may overwrite the buffer it points to.
    const std::string old_c = setlocale(LC_ALL, nullptr);
    const QLocale old_qt;
    // A null result means nothing was changed, so the skip has nothing to restore.
    if (!setlocale(LC_ALL, "tr_TR.UTF-8")) GTEST_SKIP() << "no Turkish locale installed";
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    {
        // The inner block destroys the window while the Turkish locale is still set; the old
        // locales come back after it.
        Window t;
        // Sent by hand to get a known load time: 4.25 has one decimal to keep and becomes 4.2,
        // with a point where Turkish writes a comma.
        emit t.w.worker()->ready(worker::ReadyReport{4.25, 2, QStringLiteral("CPU"), {}});
        EXPECT_TRUE(t.w.dash()->e_state->text().endsWith(QStringLiteral("Hazır — 4.2 sn'de yüklendi")))
            << t.w.dash()->e_state->text().toStdString();
        // Values above a thousand would show a grouping mark if the locale were used. They are
        // halves as well: 2345.5 becomes 2346 and 1234.5 becomes 1234.
        LineReport d = report({seg(QStringLiteral("x"))}, 1, 2345.5, 1234.5);
        d.ocr = 12.5;
        d.conf = 0.955;
        emit t.w.worker()->line(d);
        EXPECT_EQ(t.w.dash()->m_ocr->text(), QStringLiteral("12"));
        EXPECT_EQ(t.w.dash()->m_mt->text(), QStringLiteral("1234"));
        EXPECT_EQ(t.w.dash()->m_total->text(), QStringLiteral("2346"));
        EXPECT_EQ(t.w.dash()->conf->text(), QStringLiteral("Okuma güveni %96"));
        EXPECT_EQ(t.w.game()->ms()->text(), QStringLiteral("Son çeviri: 2346 ms"));
    }
    setlocale(LC_ALL, old_c.c_str());
    QLocale::setDefault(old_qt);
}

TEST(LineHandlers, TextHeightIsKeptWhenALineHasNone) {
    Window t;
    // The measured height of 40 sets the font size; the next line reports 0, which must not be
    // taken as a size, and 90 then changes it.
    emit t.w.worker()->line(report({seg(QStringLiteral("a"))}, 1, 100, 1, 40));
    const int px = t.w.overlay()->font_px();
    emit t.w.worker()->line(report({seg(QStringLiteral("b"))}, 2, 100, 1, 0));
    EXPECT_EQ(t.w.overlay()->font_px(), px);
    emit t.w.worker()->line(report({seg(QStringLiteral("c"))}, 3, 100, 1, 90));
    EXPECT_NE(t.w.overlay()->font_px(), px);
}

TEST(LineHandlers, HoldAndMaximumTimers) {
    // Seconds become milliseconds, so 2.5 gives 2500. A max_s of 0 means no limit, hence -1 for a
    // timer that must not run. The last row's values would not fit the timer's int and are cut to
    // 3600 s, or 3600000 ms.
    const struct {
        double hold_s, max_s;
        int hold_ms, max_ms;  // -1: not running
    } rows[] = {
        // Hand-edited huge times read as an hour, the settings' bound.
        {0.5, 0, 500, -1},
        {2.5, 4, 2500, 4000},
        {1.25, 1.25, 1250, 1250},
        {1e12, 1e300, 3600000, 3600000},
    };
    for (const auto& r : rows) {
        Window t(config::Json{{"overlay", {{"hold_s", r.hold_s}, {"max_s", r.max_s}, {"animations", false}}}});
        t.w.max_timer()->start(9999);  // left by an earlier line under a limit
        emit t.w.worker()->line(report({seg(QStringLiteral("a"))}, 1));
        // In the first row this proves that a line without a limit also stops the timer started
        // above; in the others it is started again with the row's own time.
        EXPECT_EQ(t.w.max_timer()->isActive(), r.max_ms >= 0) << r.max_s;
        if (r.max_ms >= 0) {
            EXPECT_EQ(t.w.max_timer()->interval(), r.max_ms) << r.max_s;
        }
        // With a hold time, clearing starts the hold timer and leaves the line in place.
        emit t.w.worker()->cleared();
        EXPECT_TRUE(t.w.hold_timer()->isActive());
        EXPECT_EQ(t.w.hold_timer()->interval(), r.hold_ms) << r.hold_s;
        EXPECT_FALSE(t.w.overlay()->segments().isEmpty());  // held
        emit t.w.worker()->line(report({seg(QStringLiteral("b"))}, 2));
        EXPECT_FALSE(t.w.hold_timer()->isActive());  // a new line comes first
    }

    // Without a hold time the overlay is emptied and hidden in the same call.
    Window t(config::Json{{"overlay", {{"hold_s", 0}, {"animations", false}}}});
    emit t.w.worker()->line(report({seg(QStringLiteral("a"))}, 1));
    emit t.w.worker()->cleared();
    EXPECT_TRUE(t.w.overlay()->segments().isEmpty());
    EXPECT_FALSE(t.w.overlay()->isVisible());

    // Lets a short hold of 50 ms really run out, since the rows above just read the timer's
    // interval.
    Window u(config::Json{{"overlay", {{"hold_s", 0.05}, {"animations", false}}}});
    emit u.w.worker()->line(report({seg(QStringLiteral("a"))}, 1));
    emit u.w.worker()->cleared();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !u.w.overlay()->isVisible(); }, 5000));
}

TEST(LineHandlers, ARefinementReplacesTheDraftWhereItIsStillShown) {
    Window t;
    auto& w = t.w;
    emit w.worker()->line(report({seg(QStringLiteral("önce"))}, 1));
    // One report with two segments makes two history entries, and a refinement has to replace
    // both.
    emit w.worker()->line(report({seg(QStringLiteral("taslak 1")), seg(QStringLiteral("taslak 2"))}, 2));
    emit w.worker2()->line(report({seg(QStringLiteral("görev"))}, 1));  // the second region in between
    // Before this the history is önce, taslak 1, taslak 2, görev. The two drafts are taken out
    // although they are no longer last, and the refined texts go to the end, so görev moves ahead
    // of them.
    emit w.worker()->refined(report({seg(QStringLiteral("iyi 1")), seg(QStringLiteral("iyi 2"))}, 2, 120, 0));
    EXPECT_EQ(history_tr(w),
              (QStringList{QStringLiteral("önce"), QStringLiteral("görev"), QStringLiteral("iyi 1"), QStringLiteral("iyi 2")}));
    EXPECT_EQ(w.history()->hist->count(), 4);
    EXPECT_EQ(w.dash()->tr_line->text(), QStringLiteral("iyi 1\niyi 2"));
    EXPECT_EQ(w.dash()->m_mt->text(), QStringLiteral("0"));  // no cache mark for a refinement
    EXPECT_EQ(w.overlay()->text(), QStringLiteral("iyi 1 iyi 2"));

    // Stale: another id, then a cleared overlay.
    emit w.worker()->refined(report({seg(QStringLiteral("eski"))}, 1));
    w.overlay()->clear();
    // The id matches this time, but the overlay is empty, so there is no draft on show to replace.
    emit w.worker()->refined(report({seg(QStringLiteral("geç"))}, 2));
    EXPECT_EQ(history_tr(w).size(), 4);
    EXPECT_EQ(w.dash()->tr_line->text(), QStringLiteral("iyi 1\niyi 2"));

    // A draft that repeats the last entry adds none and its refinement removes none.
    emit w.worker()->line(report({seg(QStringLiteral("iyi 2"))}, 3));
    emit w.worker()->refined(report({seg(QStringLiteral("daha iyi"))}, 3));
    EXPECT_EQ(history_tr(w).mid(2), (QStringList{QStringLiteral("iyi 1"), QStringLiteral("iyi 2"), QStringLiteral("daha iyi")}));

    // After clearing the page the refinement only adds.
    emit w.worker()->line(report({seg(QStringLiteral("taslak"))}, 4));
    // The draft's entry is gone before its refinement arrives, so there is nothing to take out and
    // the refined text is simply added.
    w.history()->clear_history();
    emit w.worker()->refined(report({seg(QStringLiteral("son"))}, 4));
    EXPECT_EQ(history_tr(w), QStringList{QStringLiteral("son")});
}

TEST(LineHandlers, ARefinementUnderTheCapRemovesOnlyTheDraft) {
    Window t;
    auto& w = t.w;
    // Fills the history to its limit with "0" to "299", through the second worker, so the main
    // worker's draft is the entry that goes over it.
    for (int i = 0; i < ui::HistoryPage::MAX; ++i) emit w.worker2()->line(report({seg(QString::number(i))}, i + 1));
    emit w.worker()->line(report({seg(QStringLiteral("taslak"))}, 1));
    EXPECT_EQ(w.history()->history().front().tr, QStringLiteral("1"));  // "0" dropped
    // The draft has to leave before the refined text is added. The other order would have 301
    // entries for a moment, and the cap would drop "1" as well.
    emit w.worker()->refined(report({seg(QStringLiteral("iyi"))}, 1));
    ASSERT_EQ(w.history()->history().size(), 300u);
    EXPECT_EQ(w.history()->history().front().tr, QStringLiteral("1"));
    EXPECT_EQ(w.history()->history().back().tr, QStringLiteral("iyi"));
    // "1" sits at index 0, so "299" is at 298, right before the refined line.
    EXPECT_EQ(w.history()->history()[298].tr, QStringLiteral("299"));
    EXPECT_EQ(w.history()->hist->count(), 300);
    // Three characters more than the eight skipped elsewhere, for the three spaces in front of the
    // text.
    EXPECT_EQ(w.history()->hist->item(299)->text().mid(11), QStringLiteral("iyi\nen iyi"));
}

// ---- second region ----

TEST(SecondRegion, RunsBesideTheStripOnItsOwnOverlay) {
    // The logical form of the second area is half its physical one, so a mix-up shows. The
    // interval of 0.1 lies below the second region's floor of 0.15.
    config::Json area2 = {{"rect", STRIP},
                          {"region2", true},
                          {"rect2", {200, 100, 600, 80}},
                          {"rect2_logical", {100, 50, 300, 40}},
                          {"interval", 0.1},
                          {"overlay", {{"hold_s", 0}, {"animations", false}}}};
    Window t(area2);
    auto& w = t.w;
    w.toggle();
    EXPECT_TRUE(w.worker2()->active.load());
    // Each worker counts its own generations, so this is the second region's first run.
    EXPECT_EQ(w.worker2()->gen.load(), 1);
    EXPECT_EQ(w.worker2()->interval.load(), 0.15);
    EXPECT_EQ(w.worker2()->rect_phys.load(), (loop::Rect{200, 100, 600, 80}));
    EXPECT_EQ(w.overlay2()->capture(), QRect(100, 50, 300, 40));
    // One source for each of the two loops; they run side by side.
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.counts.made.load() == 2; }, 20000));

    const QString en = w.dash()->en_line->text();
    emit w.worker()->line(report({seg(QStringLiteral("ana"))}, 1));
    emit w.worker2()->line(report({seg(QStringLiteral("görev"))}, 1));
    EXPECT_EQ(w.overlay2()->text(), QStringLiteral("görev"));
    EXPECT_EQ(w.overlay()->text(), QStringLiteral("ana"));
    // The second region writes to its own overlay and to the shared history, but the dashboard
    // keeps showing the main strip's line.
    EXPECT_EQ(w.dash()->tr_line->text(), QStringLiteral("ana"));
    EXPECT_EQ(history_tr(w), (QStringList{QStringLiteral("ana"), QStringLiteral("görev")}));
    emit w.worker2()->line(report({seg(QStringLiteral("görev"))}, 2));  // a repeat: one entry
    EXPECT_EQ(history_tr(w).size(), 2);
    emit w.worker2()->refined(report({seg(QStringLiteral("görev iyi"))}, 2));
    EXPECT_EQ(w.overlay2()->text(), QStringLiteral("görev iyi"));
    EXPECT_EQ(history_tr(w).size(), 2);  // its history keeps the first translation
    // Id 1 is older than the line on show, which has id 2, so it is ignored.
    emit w.worker2()->refined(report({seg(QStringLiteral("eski"))}, 1));
    EXPECT_EQ(w.overlay2()->text(), QStringLiteral("görev iyi"));
    // Clearing acts on the region's own overlay; the main line stays.
    emit w.worker2()->cleared();
    EXPECT_FALSE(w.overlay2()->isVisible());
    EXPECT_FALSE(w.overlay()->segments().isEmpty());

    // Switched off during a run: stopped and cleared; on again: a new generation.
    QSignalSpy loops(w.second_strip(), &ui::StripRun::start_loop);
    w.pc()->t_region2->click();  // off
    EXPECT_FALSE(w.worker2()->active.load());
    EXPECT_FALSE(w.s().top().get_bool("region2"));
    w.pc()->t_region2->click();  // on again
    EXPECT_TRUE(w.worker2()->active.load());
    EXPECT_EQ(w.worker2()->gen.load(), 2);
    EXPECT_EQ(loops.count(), 1);
    EXPECT_NE(tirven::testing::read_file(t.f.settings_path).find("\"region2\": true"), std::string::npos);

    // A new pick during a run restarts it on the new area.
    w.pick_area(QStringLiteral("capture2"));
    EXPECT_FALSE(w.overlay()->isVisible() || w.overlay2()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.picker()->isVisible(); }, 5000));
    EXPECT_EQ(w.picker()->hint(), QStringLiteral("İkinci yazı alanını seç (ör. görev yazısı, sohbet kutusu)"));
    QSignalSpy switched(w.region2(), &ui::SecondRegion::switched);
    // The region was on already, yet it is restarted: the generation moves from 2 to 3, the worker
    // gets the new rectangle, and switched is sent once.
    emit w.picker()->picked(QRect(10, 10, 200, 50), {10, 10, 200, 50});
    EXPECT_EQ(w.worker2()->gen.load(), 3);
    EXPECT_EQ(w.worker2()->rect_phys.load(), (loop::Rect{10, 10, 200, 50}));
    EXPECT_EQ(switched.count(), 1);
    EXPECT_TRUE(w.pc()->t_region2->isChecked());
    EXPECT_EQ(w.pc()->area2_lbl->text(), QStringLiteral("200 × 50 px"));
    w.toggle();
    EXPECT_FALSE(w.worker2()->active.load());
    // The loops end on their own threads some time after the stop, so the count is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.counts.open.load() == 0; }, 20000));
    EXPECT_EQ(t.counts.most.load(), 2);  // one loop per worker
}

TEST(SecondRegion, AnIntervalAboveTheFloorIsKeptAndNoAreaMeansNoStart) {
    // 0.5 s is above the floor of 0.15 s, so the second region uses it unchanged.
    Window t(config::Json{{"rect", STRIP}, {"region2", true}, {"rect2", {1, 2, 300, 40}}, {"interval", 0.5}});
    t.w.toggle();
    EXPECT_EQ(t.w.worker2()->interval.load(), 0.5);
    EXPECT_EQ(t.w.overlay2()->capture(), QRect(1, 2, 300, 40));  // no logical form stored
    t.w.toggle();

    // The region is switched on but has no area, so it must be left out while the main strip runs;
    // the generation of 0 shows it never started.
    Window u(config::Json{{"rect", STRIP}, {"region2", true}, {"rect2", nullptr}});
    u.w.toggle();
    EXPECT_FALSE(u.w.worker2()->active.load());
    EXPECT_EQ(u.w.worker2()->gen.load(), 0);
    u.w.toggle();
}

TEST(SecondRegion, TheSwitchAndTheRunReadTheSameTruthValue) {
    // A hand-edited file can hold something other than a boolean. Non-empty text and non-zero
    // numbers count as on, while 0, null and an empty text count as off. An area is stored in each
    // case, so nothing but this value decides whether the region runs.
    const struct {
        config::Json value;
        bool on;
    } cases[] = {{true, true}, {1, true}, {"evet", true}, {false, false}, {0, false}, {nullptr, false}, {"", false}};
    for (const auto& c : cases) {
        Window t(config::Json{{"rect", STRIP}, {"region2", c.value}, {"rect2", {1, 2, 300, 40}}});
        EXPECT_EQ(t.w.pc()->t_region2->isChecked(), c.on) << c.value.dump();
        t.w.toggle();
        EXPECT_EQ(t.w.worker2()->active.load(), c.on) << c.value.dump();
        t.w.toggle();
    }
}

TEST(SecondRegion, SwitchingOnWithoutAnAreaPicksOneAndACancelSwitchesItOff) {
    Window t(config::Json{{"rect", STRIP}, {"region2", false}, {"rect2", nullptr}});
    // Running first, so the checks at the end can show that the cancel leaves the main translation
    // alone.
    t.w.toggle();
    QSignalSpy switched(t.w.region2(), &ui::SecondRegion::switched);
    // On without an area can't run, so the switch asks for one straight away.
    t.w.pc()->t_region2->click();  // the PC mode page's switch
    EXPECT_EQ(t.w.pick_target(), QStringLiteral("capture2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
    // A right click cancels the pick as Escape does. The region has no area to fall back on, so
    // the setting returns to false and the page's switch follows through switched.
    QTest::mouseClick(t.w.picker(), Qt::RightButton);
    EXPECT_FALSE(t.w.s().top().get_bool("region2"));
    // Fatal, because the next line reads the first recorded signal.
    ASSERT_EQ(switched.count(), 1);
    EXPECT_FALSE(switched[0][0].toBool());
    EXPECT_FALSE(t.w.pc()->t_region2->isChecked());
    EXPECT_EQ(t.w.pc()->area2_lbl->text(), QStringLiteral("Seçilmedi"));
    EXPECT_NE(tirven::testing::read_file(t.f.settings_path).find("\"region2\": false"), std::string::npos);
    EXPECT_FALSE(t.w.worker2()->active.load());
    EXPECT_TRUE(t.w.running());

    // With an area stored a cancel changes nothing.
    t.w.s().top().set("rect2", {1, 2, 300, 40});
    t.w.pick_area(QStringLiteral("capture2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
    QTest::keyClick(t.w.picker(), Qt::Key_Escape);
    EXPECT_EQ(switched.count(), 1);
    t.w.toggle();
}

TEST(AreaPick, CancellingTheFirstCustomAreaRestoresThePositionBefore) {
    // Esc and a right click, each from a different position; a custom area is never left unset.
    const struct {
        const char* before;
        bool right_click;
    } cases[] = {{"bottom", false}, {"over", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Window t(config::Json{{"rect", STRIP}, {"overlay", {{"position", c.before}, {"custom_rect", nullptr}}}});
        QComboBox* pos = t.w.pc()->pos;
        // Picked by its data and not by its index, so the order of the entries doesn't matter. The
        // change itself opens the picker, because no custom area is stored.
        pos->setCurrentIndex(pos->findData(QStringLiteral("custom")));
        EXPECT_EQ(t.w.pick_target(), QStringLiteral("custom"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
        if (c.right_click) QTest::mouseClick(t.w.picker(), Qt::RightButton);
        else
            QTest::keyClick(t.w.picker(), Qt::Key_Escape);
        EXPECT_FALSE(t.w.picker()->isVisible());
        // Three places have to agree after the cancel: the setting, the box on the page and, a
        // little later, the file.
        EXPECT_EQ(t.w.s().section("overlay").get_text("position"), c.before);
        EXPECT_EQ(pos->currentData().toString(), QString::fromLatin1(c.before));
        // isHidden() asks for the button's own state. isVisible() would be false as well if just
        // the page around it were not on show.
        EXPECT_TRUE(t.w.pc()->custom_btn->isHidden());
        EXPECT_TRUE(t.w.s().section("overlay").get("custom_rect").is_null());
        // The file may be written some time after the setting changes, so it is read again until
        // the old position appears, for 5 s at most.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return tirven::testing::read_file(t.f.settings_path).find(std::string("\"position\": \"") + c.before + "\"") !=
                       std::string::npos;
            },
            5000));
    }
    // With an area, a cancelled new pick keeps "custom" and its area.
    Window t(config::Json{{"rect", STRIP}, {"overlay", {{"position", "custom"}, {"custom_rect", {10, 20, 300, 80}}}}});
    t.w.pc()->custom_btn->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return t.w.picker()->isVisible(); }, 5000));
    QTest::keyClick(t.w.picker(), Qt::Key_Escape);
    EXPECT_EQ(t.w.s().section("overlay").get_text("position"), "custom");
    EXPECT_EQ(t.w.s().section("overlay").get("custom_rect"), config::Json({10, 20, 300, 80}));
}

// ---- console mode ----

TEST(ConsoleModeButton, TakesTheWindowsStripAndRestartsTheRun) {
    Window t(config::Json{{"rect", STRIP}, {"remote", {{"enabled", false}, {"port", tirven::testing::free_loopback_port()}}}});
    // Set before the click, since the main window looks for the Remote Play window when the button
    // is pressed.
    t.remote_play = psmode::RemotePlayWindow{QStringLiteral("PS Remote Play"), QRect(0, 0, 1280, 720)};
    t.w.ps_btn()->click();
    EXPECT_EQ(t.dialogs, 1);
    EXPECT_TRUE(t.w.running());
    EXPECT_TRUE(t.w.ps_track()->isActive());
    EXPECT_EQ(t.w.worker()->gen.load(), 1);
    const config::Json rect = t.w.s().top().get("rect");
    // The strip is worked out from the window that was found and replaces the stored one, so the
    // run must use the new value and not STRIP.
    EXPECT_NE(rect, STRIP);
    // The worker, the settings and the label must hold the same strip; the expected value is read
    // back from the settings so the test doesn't repeat the calculation.
    EXPECT_EQ(t.w.worker()->rect_phys.load(),
              (loop::Rect{rect[0].get<int>(), rect[1].get<int>(), rect[2].get<int>(), rect[3].get<int>()}));
    EXPECT_EQ(t.w.dash()->area_lbl->text(), ui::area_text(rect));

    // Pressed again during the run: stopped and started on the strip once more.
    t.w.ps_btn()->click();
    // A press during a run must not toggle it off: it ends the old generation and starts the next
    // one.
    EXPECT_EQ(t.w.worker()->gen.load(), 2);
    EXPECT_TRUE(t.w.running());
    t.w.toggle();
    // Following the window ends with the run.
    EXPECT_FALSE(t.w.ps_track()->isActive());
}
