/*
 * Runs the screen watcher over scripted scans and compares its signals, reads, pauses and log
 * lines with what the script should cause. WatchHarness feeds it a capture that paints marked
 * boxes, a reader that recognises the marks and a clock that jumps ahead at each pause. When the
 * script runs out, the capture shows one blank scan and clears the active flag, so a run that gets
 * that far has one grab more than it has scripted scans. A run that got started closes with an
 * empty show, which is why "show" alone means that no popup came up. One test runs the watcher in
 * real time on a second thread, and the last two check the heading helpers directly.
 */
#include "fakes.h"
#include "support/log_capture.h"
#include "support/wait.h"
#include "watcher/headings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <future>
#include <thread>

using namespace tirven;
namespace tt = tirven::testing;
using tt::Scan;
using tt::Text;
using tt::WatchHarness;
using watcher::Box;

namespace {

// In monitor pixels, like the boxes of the scripted texts. Popups and excluded areas use desktop
// pixels instead, which differ by the monitor's origin.
const Box A{400, 300, 700, 330};
// A text that is on the screen from the first scan on. It must never be read or shown.
const Text HUD{{24, 24, 150, 48}, "AMMO 30 / 120"};
const Text LEAVE{A, "We have to leave now."};

// A's place in desktop pixels on the harness's monitor at (1920, 200).
const QRect A_DESKTOP(1920 + 400, 200 + 300, 300, 30);

// Moves a box from monitor to desktop pixels by adding the origin (1920, 200): {0, 630, 1280, 720}
// becomes {1920, 830, 3200, 920}.
Box desktop(const Box& b) {
    return {b.x0 + 1920, b.y0 + 200, b.x1 + 1920, b.y1 + 200};
}

std::vector<Scan> repeat(const Scan& s, int n) {
    return std::vector<Scan>(static_cast<std::size_t>(n), s);
}

// Lets a script read as a timeline: repeat({}, 2) + repeat({LEAVE}, 3) is two empty scans and then
// three with the text.
std::vector<Scan> operator+(std::vector<Scan> a, const std::vector<Scan>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// A new block must be seen in two scans in a row before it is read, so the text from scan 3 is
// read and shown in scan 4. It is missing in scan 6, which gives the first empty show; the second
// one closes the run.
TEST(WatcherScanLoop, TextThatComesUpInScanThreeIsShownInScanFourAndGoesWithIt) {
    WatchHarness h;
    tt::LogCapture logs;
    h.run(repeat({HUD}, 2) + repeat({HUD, LEAVE}, 3) + repeat({HUD}, 2));

    EXPECT_EQ(h.events, (std::vector<std::string>{"show #1 2320,500,300,30 tr(We have to leave now.)", "show", "show"}));
    ASSERT_EQ(h.shows.size(), 3u);
    const watcher::PopupItem& item = h.shows[0].at(0);
    EXPECT_EQ(item.rect, A_DESKTOP);
    ASSERT_EQ(item.segs.size(), 1);
    EXPECT_EQ(item.segs[0], (text::TranslatedSegment{std::nullopt, "We have to leave now.", "tr(We have to leave now.)"}));
    EXPECT_EQ(h.script.reads, 1) << "only the new block is read, once";
    EXPECT_TRUE(h.script.closed);
    // Seven scripted scans and the blank one that ends the run. The monitor list starts with the
    // whole desktop at (0, 0), so a left of 1920 shows that the entry after it was picked.
    ASSERT_EQ(h.script.grabbed.size(), 8u);
    for (const auto& m : h.script.grabbed) EXPECT_EQ(m.left, 1920);

    EXPECT_TRUE(logs.contains("INFO watcher: ekran izleyici başladı monitör=HDMI-1 1280x720+1920+200"));
    EXPECT_TRUE(logs.contains("INFO watcher: ekran: tarama 1, 1 kutu, 0 yeni blok, 0 gösteriliyor (0 ms, CPU)"));
    EXPECT_FALSE(logs.contains("ekran: tarama 2,")) << "later scans log only when they find blocks";
    EXPECT_FALSE(logs.contains("ekran: tarama 3,"));
    EXPECT_TRUE(logs.contains("INFO watcher: ekran: tarama 4, 2 kutu, 1 yeni blok, 0 gösteriliyor (0 ms, CPU)"));
    // The log has the text in its normalised form, in lower case and without the final full stop,
    // while the segment keeps the line as it was read.
    EXPECT_TRUE(logs.contains(
        "INFO watcher: ekranda yeni yazı (400, 300, 700, 330): 'we have to leave now' -> ['tr(We have to leave now.)']"));
    EXPECT_TRUE(logs.contains("INFO watcher: ekran izleyici durdu"));
    // One pause of the whole interval after each scan (virtual time does not pass while scanning).
    EXPECT_EQ(h.sleeps, std::vector<double>(8, 1.0));
}

// The limits are 30 pixels of width and 12 of height, and a box is dropped when it overlaps the
// strip or one of our windows by a single pixel. The box {100, 600, 400, 630} ends at desktop y
// 830: a strip that starts at 830 only touches it, one that starts at 829 drops it. A strip in
// monitor pixels lies left of x 1920 and misses the box altogether.
TEST(WatcherScanLoop, BoxesLeftOutAtTheirEdges) {
    const struct {
        const char* name;
        Box box;
        std::optional<Box> strip;  // desktop pixels
        std::vector<Box> overlay;  // desktop pixels
        int kept;
    } cases[] = {
        {"30 wide and 12 high stays", {100, 100, 130, 112}, {}, {}, 1},
        {"29 wide is dropped", {100, 100, 129, 112}, {}, {}, 0},
        {"11 high is dropped", {100, 100, 130, 111}, {}, {}, 0},
        {"touching the strip stays", {100, 600, 400, 630}, desktop({0, 630, 1280, 720}), {}, 1},
        {"one pixel into the strip is dropped", {100, 600, 400, 630}, desktop({0, 629, 1280, 720}), {}, 0},
        {"a strip given in monitor pixels misses", {100, 600, 400, 630}, Box{0, 600, 1280, 720}, {}, 1},
        {"under an overlay of ours is dropped", {100, 100, 400, 130}, {}, {desktop({300, 120, 900, 200})}, 0},
        {"beside an overlay of ours stays", {100, 100, 400, 130}, {}, {desktop({400, 100, 900, 200})}, 1},
    };
    for (const auto& c : cases) {
        WatchHarness h;
        tt::LogCapture logs;
        h.w->own_windows().set_window("overlay", c.overlay);
        // One scan is too short for a popup, so the result is taken from the box count in the log
        // line, which the first scan writes even without new blocks.
        h.run({{Text{c.box, "We have to leave now."}}}, c.strip);
        EXPECT_TRUE(logs.contains("ekran: tarama 1, " + std::to_string(c.kept) + " kutu,")) << c.name;
    }
}

TEST(WatcherScanLoop, ReadingGates) {
    // Starts 5 pixels below A, well within 0.9 of its height of 30, so the two lines merge into
    // one block.
    const Box LINE2{400, 335, 700, 365};
    const struct {
        const char* name;
        std::vector<Text> texts;
        // Replies for given source texts, which must match what is sent: a heading arrives in
        // sentence case, so its key is "Mission complete." and not the capitals. A text without an
        // entry comes back as tr(...).
        std::map<QString, QString> answers;
        std::vector<std::string> shown;  // the Turkish texts of the popup; none: no popup
        std::string log;
    } cases[] = {
        {"a heading is sent in sentence case and shown in Turkish capitals without dots",
         {{A, "MISSION COMPLETE."}},
         {{"Mission complete.", "görevi bitirdin."}},
         {"GÖREVİ BİTİRDİN"},
         "'mission complete' -> ['GÖREVİ BİTİRDİN']"},
        {"a dotless i becomes I", {{A, "AREA SECURED"}}, {{"Area secured", "alan ılık..."}}, {"ALAN ILIK"}, ""},
        {"heading lines are joined top to bottom and go before the body",
         {{A, "Move to the extraction point."}, {{420, 260, 680, 290}, "CHAPTER TWO"}},
         {{"Chapter two", "ikinci bölüm"}},
         {"İKİNCİ BÖLÜM", "tr(Move to the extraction point.)"},
         ""},
        {"a line of 35 capitals is no heading",
         {{A, "THE NORTHERN GATE IS CLOSED FOR NOW"}},
         {},
         {"tr(The northern gate is closed for now)"},
         ""},
        {"confidence 0.6 passes", {{A, "We have to leave now.", 0.6}}, {}, {"tr(We have to leave now.)"}, ""},
        {"confidence below 0.6 is dropped",
         {{A, "We have to leave now.", 0.59}},
         {},
         {},
         "INFO watcher: ekran: blok elendi (400, 300, 700, 330) güven=0.59 okunan='We have to leave now.'"},
        {"a heading's confidence counts alone",
         {{A, "MISSION COMPLETE.", 0.55}, {LINE2, "Well done."}},
         {},
         {},
         "güven=0.55 okunan='MISSION COMPLETE. | Well done.'"},
        {"Turkish text on the screen is not translated", {{A, "Görevi başarıyla tamamladın."}}, {}, {}, "ekran: blok elendi"},
        {"a translation equal to its source is dropped",
         {{A, "We have to leave now."}},
         {{"We have to leave now.", "we have to LEAVE now"}},
         {},
         ""},
    };
    // The line of 35 capitals shows two separate decisions: it is sent in sentence case like a
    // heading, but its translation isn't put into capitals. In the row with the heading at 0.55
    // and the body at 0.95, an average of 0.75 would pass; the block is dropped because only the
    // heading counts.
    for (const auto& c : cases) {
        WatchHarness h;
        tt::LogCapture logs;
        h.translator->answers = c.answers;
        Scan s(c.texts.begin(), c.texts.end());
        // The two empty scans matter: a text that is there from the first scan counts as old and
        // is never read. Three scans with it leave room for the second sighting that a new block
        // needs.
        h.run(repeat({}, 2) + repeat(s, 3));
        std::vector<std::string> shown;
        // The closing empty show is sent in any case, so only a second one proves that there was a
        // popup, and then the first holds its item.
        if (h.shows.size() > 1)
            for (const auto& seg : h.shows[0].at(0).segs) shown.push_back(seg.tr.toStdString());
        EXPECT_EQ(shown, c.shown) << c.name;
        if (!c.log.empty()) {
            EXPECT_TRUE(logs.contains(c.log)) << c.name;
        }
        if (c.shown.empty()) {
            EXPECT_EQ(h.events, std::vector<std::string>{"show"}) << c.name;
        }
        if (c.name == std::string("heading lines are joined top to bottom and go before the body")) {
            ASSERT_EQ(h.shows[0].at(0).segs.size(), 2);
            // The segment keeps the capitals from the screen, though the translator got "Chapter
            // two". It comes first although the script lists the body first, because headings go
            // before the body.
            EXPECT_EQ(h.shows[0].at(0).segs[0].en, "CHAPTER TWO");
            // The heading {420, 260, 680, 290} and A {400, 300, 700, 330} merge into {400, 260,
            // 700, 330}, which is 300 by 70.
            EXPECT_EQ(h.shows[0].at(0).rect, QRect(1920 + 400, 200 + 260, 300, 70)) << "the merged block";
        }
    }
}

TEST(WatcherScanLoop, RepeatsAndDroppedBlocks) {
    // Shown, gone, back after three scans away: read again, but within the repeat window skipped.
    {
        WatchHarness h;
        tt::LogCapture logs;
        h.run(repeat({}, 2) + repeat({LEAVE}, 2) + repeat({}, 3) + repeat({LEAVE}, 3));
        EXPECT_EQ(h.events, (std::vector<std::string>{"show #1 2320,500,300,30 tr(We have to leave now.)", "show", "show"}));
        // The text has to be read the second time as well, since only its words show that it is a
        // repeat. That happens in scan 9, five virtual seconds after it was shown in scan 4.
        EXPECT_EQ(h.script.reads, 2);
        EXPECT_TRUE(logs.contains("INFO watcher: ekran: tekrar/kısa, atlandı: 'we have to leave now'"));
    }
    // A block that gave nothing to show is not remembered: back after three scans away, it is shown.
    {
        WatchHarness h;
        // The reply equals the source apart from the full stop, so the first reading has nothing
        // to show.
        h.translator->answers[QStringLiteral("We have to leave now.")] = QStringLiteral("We have to leave now");
        h.script.before_grab = [&](std::size_t i) {
            // Index 6 is scan 7, the last one without the text. From here on the translator gives
            // its usual reply, so the reading in scan 9 has something to show. The popup still
            // gets id 1: the dropped block used up none.
            if (i == 6) h.translator->answers.clear();
        };
        h.run(repeat({}, 2) + repeat({LEAVE}, 2) + repeat({}, 3) + repeat({LEAVE}, 3));
        EXPECT_EQ(h.events, (std::vector<std::string>{"show #1 2320,500,300,30 tr(We have to leave now.)", "show", "show"}));
    }
    // Without a translator yet, blocks are skipped without a word.
    {
        WatchHarness h;
        tt::LogCapture logs;
        // The getter now returns no translator. The block stays for three scans but is read once,
        // so a skipped block isn't tried again while it remains on the screen.
        h.given = nullptr;
        h.run(repeat({}, 2) + repeat({LEAVE}, 3));
        EXPECT_EQ(h.events, std::vector<std::string>{"show"});
        EXPECT_EQ(h.script.reads, 1);
        EXPECT_FALSE(logs.contains("ekranda yeni yazı"));
        EXPECT_FALSE(logs.contains("atlandı"));
    }
}

TEST(WatcherScanLoop, TenErrorsInARowStopTheRun) {
    // Nine is the most that a run survives and ten is the limit.
    for (int errors : {9, 10}) {
        WatchHarness h;
        tt::LogCapture logs;
        for (int i = 0; i < errors; ++i) h.script.failing.insert(static_cast<std::size_t>(i));
        // After nine, a good scan resets the count and nine more do not stop the run.
        if (errors == 9)
            for (int i = 10; i < 19; ++i) h.script.failing.insert(static_cast<std::size_t>(i));
        // An interval of 2.5 makes the two pauses after a failed scan visible: 1.0 for the error
        // and 1.5 for the rest.
        h.run(repeat({LEAVE}, 20), std::nullopt, 2.5);
        const bool stopped = errors == 10;
        const std::vector<std::string> want =
            stopped ? std::vector<std::string>{"failed Ekran izleyici üst üste hata verdi ve durdu. Ayrıntı: app.log", "show"}
                    : std::vector<std::string>{"show"};
        EXPECT_EQ(h.events, want) << errors;
        EXPECT_EQ(logs.contains("ERROR watcher: ekran izleyici hatası (10):"), stopped) << errors;
        // The run that goes on reaches nine twice, once before the good scan at index 9 and once
        // after it, which shows that the count started again from zero.
        EXPECT_EQ(logs.count("ERROR watcher: ekran izleyici hatası (9):"), stopped ? 1 : 2) << errors;
        EXPECT_TRUE(logs.contains("grab failed")) << "the error is in the log line";
        EXPECT_TRUE(logs.contains("INFO watcher: ekran izleyici durdu")) << errors;
        // In the run that goes on, it is the end of the script that clears the flag, so false
        // there doesn't come from the watcher's error handling.
        EXPECT_EQ(h.w->active.load(), stopped) << "the error stop leaves the active flag as it was";
        // A failed scan pauses 1 s, then the rest of the interval.
        EXPECT_EQ(std::vector<double>(h.sleeps.begin(), h.sleeps.begin() + 2), (std::vector<double>{1.0, 1.5}));
    }
}

TEST(WatcherScanLoop, AFailedStart) {
    WatchHarness h;
    tt::LogCapture logs;
    h.fail_start = [] { throw engine::CaptureError("X ekranına bağlanılamadı"); };
    h.run(repeat({LEAVE}, 3));
    // No closing show here: a run that never began scanning reports only the failure, and it logs
    // neither a start nor a stop.
    EXPECT_EQ(h.events, std::vector<std::string>{"failed Ekran izleyici başlatılamadı: X ekranına bağlanılamadı"});
    EXPECT_TRUE(logs.contains("ERROR watcher: ekran izleyici başlatılamadı"));
    EXPECT_FALSE(logs.contains("ekran izleyici durdu"));
    EXPECT_FALSE(logs.contains("başladı"));

    // The reader made before the failure serves the next run.
    h.fail_start = nullptr;
    h.events.clear();
    // The same watcher must be able to run again after a failed start. One scan gives no popup, so
    // only the closing show is expected.
    h.run(repeat({LEAVE}, 1));
    EXPECT_EQ(h.events, std::vector<std::string>{"show"});
    EXPECT_EQ(h.readers_made, 1);
}

TEST(WatcherScanLoop, IntervalThatIsNoPositiveNumberFallsBackToTheDefault) {
    for (double interval : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        WatchHarness h;
        h.run(repeat({}, 2), std::nullopt, interval);
        // Two scripted scans and the blank one make three pauses. Zero, a negative number, NaN and
        // infinity are replaced before the first pause.
        EXPECT_EQ(h.sleeps, std::vector<double>(3, watcher::DEFAULT_INTERVAL)) << interval;
    }
}

TEST(WatcherScanLoop, AStopOrARestartEndsTheRunBetweenBlocks) {
    // Starts 170 pixels below A, far beyond the merge limit of 27, so the watcher gets two blocks
    // to read in the same scan.
    const Box B{400, 500, 700, 530};
    for (bool restart : {false, true}) {
        WatchHarness h;
        struct StoppingTranslator : tt::FakeTranslator {
            std::function<void()> on_call;
            engine::Translation translate_many(const QStringList& t) override {
                // Runs the hook in the middle of the first block's translation, the moment at
                // which a user could stop or restart the watcher. The base class still counts the
                // call and answers it.
                on_call();
                return FakeTranslator::translate_many(t);
            }
        };
        auto tr = std::make_shared<StoppingTranslator>();
        tr->on_call = [&] {
            // A restart is a changed generation with the flag still true, so the watcher must
            // check both values.
            if (restart) h.w->gen = h.w->gen + 1;
            else
                h.w->active = false;
        };
        h.given = tr;
        h.run(repeat({}, 2) + repeat({LEAVE, {B, "Follow the river north."}}, 3));
        EXPECT_EQ(tr->calls.load(), 1) << "the second block is not read";
        EXPECT_EQ(h.script.reads, 1);
        // The translation of the first block does arrive, but the run is over by then and it isn't
        // shown.
        EXPECT_EQ(h.events, std::vector<std::string>{"show"}) << restart;
        // The old run must leave the flag alone after a restart, because it now belongs to the
        // next run.
        EXPECT_EQ(h.w->active.load(), restart);
    }
}

// Real time: a stop or a restart during a long pause ends the run at once.
TEST(WatcherScanLoop, AStopDuringThePauseEndsTheRunAtOnce) {
    for (bool restart : {false, true}) {
        WatchHarness h;
        // Written on the watcher's thread and read here, hence atomic. The show counter is atomic
        // for the same reason: the connection has no receiver object, so its lambda runs on the
        // thread that sends the signal.
        std::atomic<bool> pausing{false};
        const loop::Clock steady = loop::Clock::steady();
        // Wraps the real clock and raises the flag just before the real sleep. The wake object and
        // the stop condition are passed on unchanged, since they are what can cut the pause short.
        const loop::Clock noted{steady.now, [&](double seconds, loop::Wake& wake, const std::function<bool()>& stop) {
                                    pausing = true;
                                    steady.sleep(seconds, wake, stop);
                                }};
        h.w = std::make_unique<watcher::ScreenWatcher>(
            [] { return nullptr; },
            watcher::WatchEngines{[&](std::optional<int>, bool) { return std::make_shared<tt::ScriptedReader>(h.script); },
                                  [&] {
                                      // Both entries are the same monitor, so it doesn't matter
                                      // here which one the watcher picks.
                                      return std::make_unique<tt::ScriptedCapture>(
                                          h.script, std::vector<engine::ScreenMonitor>{tt::SECOND_MONITOR, tt::SECOND_MONITOR});
                                  }},
            noted);
        // The harness's own watcher was just replaced. The capture clears the active flag through
        // this pointer at the end of the script, so it must name the new one.
        h.script.watcher = h.w.get();
        h.script.scans = repeat({LEAVE}, 5);
        std::atomic<int> shows{0};
        QObject::connect(h.w.get(), &watcher::ScreenWatcher::show, [&] { ++shows; });
        // Far longer than the 30 seconds that the test waits, so a run that simply slept through
        // its pause would fail.
        h.w->interval = 120.0;
        // The same steps as in WatchHarness::run, done before the thread starts so that the run
        // finds its generation and flag already set.
        h.w->gen = h.w->gen + 1;
        h.w->active = true;
        auto done = std::async(std::launch::async, [&] { h.w->run(); });
        ASSERT_TRUE(tt::wait_until([&] { return pausing.load(); })) << "no pause after the first scan";
        // Safe to read from this thread: the grab came before the flag was raised, and the run is
        // now in its pause.
        ASSERT_EQ(h.script.next, 1u);
        const auto t0 = std::chrono::steady_clock::now();
        // The assignment alone must end the pause; the test calls nothing else to wake the
        // watcher.
        if (restart) h.w->gen = h.w->gen + 1;
        else
            h.w->active = false;
        ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the pause was not cut short";
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("run ended %.2f ms after the %s\n", ms, restart ? "restart" : "stop");
        EXPECT_EQ(h.script.next, 1u) << "no further scan";
        EXPECT_EQ(shows.load(), 1);
    }
}

// Where our popups cannot be kept out of the capture, the boxes under a drawn popup count as the
// text it covers: our own Turkish text is never read, and the entry ends by time as it would where
// the capture sees through it.
TEST(WatcherScanLoop, APublishedPopupHidesItsOwnTextFromTheScan) {
    const Text TURKISH{{300, 296, 800, 334}, "Hemen gitmemiz gerek."};  // our popup's text where A was
    // Covers the whole of TURKISH. It is in desktop pixels because it is published as one of our
    // windows, while the scripted text stays in monitor pixels.
    const Box popup = desktop({260, 296, 840, 342});
    for (bool published : {true, false}) {
        WatchHarness h;
        std::vector<std::size_t> at;  // the scan of each show
        QObject::connect(h.w.get(), &watcher::ScreenWatcher::show, [&](const QList<watcher::PopupItem>& items) {
            // The grab has already moved next past the scan in progress, so this is the scan's
            // number counted from one.
            at.push_back(h.script.next);
            if (published) h.w->own_windows().set_popups(items.isEmpty() ? std::vector<Box>{} : std::vector<Box>{popup});
            // From now on the screen shows what is drawn: the popup over the English text, or the text.
            h.script.scans.resize(h.script.next);
            // The first two shows each add 14 scans of what is on the screen from then on. The
            // third adds none, so the script ends there. With the popup published, the empty show
            // in scan 13 leaves 13 + 14 = 27 scans, and the closing show comes at 27; without it,
            // 5 + 14 = 19.
            if (at.size() < 3)
                for (int i = 0; i < 14; ++i) h.script.scans.push_back(items.isEmpty() ? Scan{LEAVE} : Scan{TURKISH});
        });
        h.run(repeat({}, 2) + repeat({LEAVE}, 2));
        ASSERT_EQ(h.events.size(), 3u) << published;
        EXPECT_EQ(h.events[0], "show #1 2320,500,300,30 tr(We have to leave now.)");
        EXPECT_EQ(h.events[1], "show");
        EXPECT_EQ(h.script.reads, 1) << "our own text is never read";
        // Scans are one virtual second apart. Scan 12 comes at 5011, exactly 8 s after the show
        // and not yet more, so the popup goes in scan 13 at 5012.
        if (published) {
            // Shown in scan 4 (time 5003), gone at the first scan more than 8 s later (scan 13), not back.
            EXPECT_EQ(at, (std::vector<std::size_t>{4, 13, 27}));
        } else {
            // The scan after the popup came up reads the popup instead of the text: it flickers away.
            EXPECT_EQ(at, (std::vector<std::size_t>{4, 5, 19}));
        }
    }
}

// A heading has at least three letters, fewer than 35 characters, and only capitals among its
// letters. Digits, blanks and punctuation do no harm but don't count as letters, so "AB 1" is too
// short. Scripts without case never give a heading, and a title-case letter is not a capital.
TEST(WatcherHeadings, WhatIsAHeading) {
    const struct {
        const char* text;
        bool heading;
    } cases[] = {
        {"MISSION COMPLETE.", true},
        {"  AREA 51 SECURED  ", true},
        {"ABC", true},
        {"AB 1", false},                                 // two letters
        {"THE NORTHERN GATE IS CLOSED FOR NOW", false},  // 35 characters
        {"THE NORTHERN GATE IS CLOSED FOR NO", true},    // 34
        {"Mission COMPLETE", false},
        {"GÖREV TAMAMLANDI", true},
        {"ДОБРО", true},
        {"日本語です", false},  // letters without case
        {"ǅEMAL", false},       // a title-case letter
    };
    for (const auto& c : cases) EXPECT_EQ(watcher::is_heading(QString::fromUtf8(c.text)), c.heading) << c.text;
}

// Turkish has two pairs of i, so i becomes İ and ı becomes I; plain upper-casing would turn both
// into I. The text can grow, as with ß, which becomes SS.
TEST(WatcherHeadings, TurkishCapitalsAndSentenceCase) {
    const struct {
        const char* in;
        const char* upper;
    } upper[] = {
        {"görevi bitirdin", "GÖREVİ BİTİRDİN"},
        {"ılık ışık", "ILIK IŞIK"},
        {"straße", "STRASSE"},
        {"", ""},
    };
    for (const auto& c : upper) EXPECT_EQ(watcher::upper_tr(QString::fromUtf8(c.in)), QString::fromUtf8(c.upper)) << c.in;
    EXPECT_EQ(watcher::capitalize("MISSION COMPLETE."), "Mission complete.");
    EXPECT_EQ(watcher::capitalize(""), "");
    EXPECT_EQ(watcher::HEAD.size(), 7);
    // The first character has code 0. A string made from a plain C literal without a length would
    // end right there and be empty, which the size check above would catch.
    EXPECT_EQ(watcher::HEAD.at(0), QChar(0));
}

int main(int argc, char** argv) {
    // Created before the tests and alive until they have finished, as Qt expects one application
    // object for the whole run. The core variant needs no display.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
