/*
 * Runs the real worker loop over scripted screens and checks the signals, the log and how often
 * text was read. Harness::run loads the shots, raises gen, sets active and calls Worker::run,
 * which returns when the fake grabber has no shot left and clears active, when gen changes, or at
 * the fifteenth error in a row. After the last shot comes one more pass on a repeat of its frame.
 * A Harness can be run again: line ids and known speakers carry on, the line on show does not.
 */
#include "fakes.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <future>
#include <thread>

using namespace tirven;
namespace tt = tirven::testing;
using tt::Harness;
using tt::Shot;

namespace {

using tt::blank;
using tt::one;

// A half sentence that grows by a word in each of the frames 1 to 13, then the shots of `then`.
std::vector<Shot> grown_then(std::vector<Shot> then) {
    const char* words[] = {"to", "the", "old", "house", "on", "the", "hill", "before", "the", "storm", "hits", "our"};
    std::string text = "We have to go back";
    std::vector<Shot> shots{one(1, text.c_str())};
    // text keeps the added words, so each shot extends the one before: i = 0 gives frame 2, "We
    // have to go back to", and i = 11 gives frame 13, ending in "hits our". No two readings agree,
    // so the line stays held throughout.
    for (int i = 0; i < 12; ++i) shots.push_back(one(i + 2, (text += std::string(" ") + words[i]).c_str()));
    shots.insert(shots.end(), then.begin(), then.end());
    return shots;
}

}  // namespace

// To trace a row, take the first: frames 1, 1, 2, 3, 3 and the closing repeat of 3 give three
// readings, as an unchanged frame is skipped. Frame 2 is the first empty reading, frame 3 the
// second, which clears the line. An unchanged frame is read again while something is undecided: a
// line waiting for confirmation, or an empty picture with a line still on show. So the second row
// reads frame 2 twice, and no more once the line is cleared.
TEST(WorkerLoop, Scenarios) {
    struct Case {
        const char* name;
        std::vector<Shot> shots;
        // All recorded signals in order, compared as a whole: an extra line or a second "cleared"
        // fails the row.
        std::vector<std::string> events;
        // Calls of FakeReader::read. They tell a skipped frame from one read again where the
        // events would be the same.
        int reads;
    } cases[] = {
        {"a line, unchanged frames skipped, cleared at the second empty reading",
         {one(1, "We have to leave now."), one(1, "We have to leave now."), blank(2), blank(3), blank(3)},
         {"line 1 tr(We have to leave now.)", "cleared"},
         3},
        {"a line gone from a still picture: the unchanged empty frame is read again and clears it",
         {one(1, "We have to leave now."), blank(2), blank(2), blank(2)},
         {"line 1 tr(We have to leave now.)", "cleared"},
         3},
        {"nothing shown: every empty reading waits",
         {blank(1), blank(2), blank(2), blank(3)},
         {"waiting", "waiting", "waiting"},
         3},
        {"low confidence is confirmed by a second similar reading of the same frame",
         {one(1, "Where are you going?", 0.80), one(1, "Where are you going?", 0.80)},
         {"line 1 tr(Where are you going?)"},
         2},
        {"exactly 0.85 is not held", {one(1, "Where are you going?", 0.85)}, {"line 1 tr(Where are you going?)"}, 1},
        {"exactly min_conf passes, below it is dropped",
         {one(1, "Below the bar we stand.", 0.59), one(2, "Right at the bar we stand.", 0.6),
          one(2, "Right at the bar we stand.", 0.6)},
         {"line 1 tr(Right at the bar we stand.)"},
         3},
        {"a half sentence read the same twice is shown at the second reading",
         {one(1, "We have to leave before the"), one(1, "We have to leave before the")},
         {"line 1 tr(We have to leave before the)"},
         2},
        {"a growing line is held until two readings agree",
         {one(1, "We have"), one(2, "We have to"), one(3, "We have to go."), one(3, "We have to go.")},
         {"line 1 tr(We have to go.)"},
         4},
        {"a repeat while shown costs nothing; after cleared it is shown again",
         {one(1, "Run for the hills!"), one(2, "Run for the hills"), blank(3), blank(4), one(5, "Run for the hills!")},
         {"line 1 tr(Run for the hills!)", "cleared", "line 2 tr(Run for the hills!)"},
         5},
        {"three low-confidence readings clear a shown line",
         {one(1, "Keep your head down."), one(2, "Keep your head down.", 0.3), one(3, "Keep your head dn.", 0.3),
          one(4, "Keep your hed down.", 0.3)},
         {"line 1 tr(Keep your head down.)", "cleared"},
         4},
        {"a still picture of low confidence is read again until it clears the line",
         {one(1, "Keep your head down."), one(2, "Keep your head dn.", 0.3), one(2, "Keep your head dn.", 0.3),
          one(2, "Keep your head dn.", 0.3), one(2, "Keep your head dn.", 0.3)},
         {"line 1 tr(Keep your head down.)", "cleared"},
         4},
        {"a strict part of the line on show is not shown from one reading: the cue's second row as it goes",
         {Shot{1, {{"Keep your voice down,", 0.95}, {"they can hear everything.", 0.95}}}, one(2, "they can hear everything."),
          blank(3), blank(3)},
         {"line 1 tr(Keep your voice down, they can hear everything.)", "cleared"},
         4},
        {"a strict part read twice in a row is shown",
         {Shot{1, {{"Keep your voice down,", 0.95}, {"they can hear everything.", 0.95}}}, one(2, "they can hear everything."),
          one(2, "they can hear everything.")},
         {"line 1 tr(Keep your voice down, they can hear everything.)", "line 2 tr(they can hear everything.)"},
         3},
        {"a segment that grows before an unchanged one is held until two readings agree",
         {Shot{1, {{"ANA:\tWe have to go", 0.95}, {"BOB:\tRun!", 0.95}}},
          Shot{2, {{"ANA:\tWe have to go now", 0.95}, {"BOB:\tRun!", 0.95}}},
          Shot{3, {{"ANA:\tWe have to go now, before the storm.", 0.95}, {"BOB:\tRun!", 0.95}}},
          Shot{3, {{"ANA:\tWe have to go now, before the storm.", 0.95}, {"BOB:\tRun!", 0.95}}}},
         {"line 1 tr(We have to go) | tr(Run!)", "line 2 tr(We have to go now, before the storm.) | tr(Run!)"},
         4},
        {"a typing line whose words recognition joins in one reading still grows",
         {one(1, "Are you going home n"), one(2, "Areyou going home now?"), one(3, "Are you going home now? Wanna walk"),
          one(4, "Are you going home now? Wanna walk back with me?"), one(4, "Are you going home now? Wanna walk back with me?")},
         {"line 1 tr(Are you going home now? Wanna walk back with me?)"},
         5},
        {"a typing line under a quick menu is shown once, complete; the menu never",
         {Shot{1, {{"Sylvie:\tHi there! How", 0.95}, {"Back\tHistory\tSkip\tAuto\tSave\tPrefs", 0.95}}},
          Shot{2, {{"Sylvie:\tHi there! How was class?", 0.95}, {"Back\tHistory\tSkip\tAuto\tSave\tPrefs", 0.95}}},
          Shot{2, {{"Sylvie:\tHi there! How was class?", 0.95}, {"Back\tHistory\tSkip\tAuto\tSave\tPrefs", 0.95}}},
          Shot{3, {{"Back\tHistory\tSkip\tAuto\tSave\tPrefs", 0.95}}},
          Shot{3, {{"Back\tHistory\tSkip\tAuto\tSave\tPrefs", 0.95}}}},
         {"line 1 tr(Hi there! How was class?)", "cleared"},
         5},
        {"the line on show read again as two rows below the confirmation level is a repeat: its frame is not read again",
         {one(1, "We have to leave now. The storm is coming."),
          Shot{2, {{"We have to leave now.", 0.8}, {"The storm is coming.", 0.8}}},
          Shot{2, {{"We have to leave now.", 0.8}, {"The storm is coming.", 0.8}}}},
         {"line 1 tr(We have to leave now. The storm is coming.)"},
         2},
        {"growth holds do not use up the half-sentence holds: the next half sentence still waits for a second reading",
         grown_then({one(14, "Nobody answers the door when"), one(14, "Nobody answers the door when")}),
         {"line 1 tr(Nobody answers the door when)"},
         15},
        {"Turkish text on screen is foreign and never translated",
         {one(1, "Bu çeviri zaten Türkçe."), one(2, "This one is English.")},
         {"waiting", "line 1 tr(This one is English.)"},
         2},
    };
    for (const auto& c : cases) {
        // A new Harness for each row, so ids start at 1 and a speaker learnt in one row cannot
        // affect the next.
        Harness h;
        h.run(c.shots);
        EXPECT_EQ(h.events, c.events) << c.name;
        EXPECT_EQ(h.script.reads, c.reads) << c.name;
        EXPECT_EQ(h.script.closes, 1) << c.name;
    }
}

// Each shot starts with a different word, so no reading confirms or extends the one before and
// only the limit on holds can let a line through. Alpha to Lima use up the twelve holds; the
// thirteenth, Mike, is shown.
TEST(WorkerLoop, HalfSentenceHeldTwelveTimesThenShown) {
    std::vector<Shot> shots;
    const char* words[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf",
                           "Hotel", "India", "Juliet",  "Kilo",  "Lima", "Mike",    "November"};
    for (int i = 0; i < 13; ++i) shots.push_back(one(i + 1, (std::string(words[i]) + " keeps walking into the").c_str()));
    Harness h;
    h.run(shots);
    EXPECT_EQ(h.events, std::vector<std::string>{"line 1 tr(Mike keeps walking into the)"});
}

TEST(WorkerLoop, ReportCarriesTimesHeightAndDroppedSegments) {
    Harness h;
    // This answer differs from the English only in case and the full stop. Its segment is left out
    // of segs, but its text stays in the report's en.
    h.fast->answers[QStringLiteral("Thank you.")] = QStringLiteral("thank you");
    h.run({Shot{1, {{"Thank you.", 0.95}, {"We owe you our lives.", 0.9}}}});
    ASSERT_EQ(h.lines.size(), 1u);
    const auto& r = h.lines[0];
    ASSERT_EQ(r.segs.size(), 1);
    EXPECT_EQ(r.segs[0].en, "We owe you our lives.");
    EXPECT_TRUE(r.en.contains("Thank you.")) << r.en.toStdString();
    // The height FakeReader gives each box.
    EXPECT_EQ(r.text_h, 24);
    EXPECT_EQ(r.mt, 12.5);
    EXPECT_FALSE(r.draft);
    EXPECT_EQ(r.id, 1);
}

TEST(WorkerLoop, ErrorsInARowStopTheRunAtFifteen) {
    for (int errors : {14, 15}) {
        Harness h;
        tirven::testing::LogCapture logs;
        h.script.grab_errors_left = errors;
        // A grab that throws also steps past one shot, so the errors use up these blanks and none
        // of them is read. After 14 errors the next grab returns "Still here."; after 15 the run
        // has ended before reaching it.
        std::vector<Shot> shots(static_cast<size_t>(errors), blank(1));
        shots.push_back(one(2, "Still here."));
        h.run(shots);
        const bool stopped = errors == 15;
        const std::vector<std::string> want =
            stopped ? std::vector<std::string>{"failed Üst üste hata oluştu, çeviri durduruldu. Ayrıntı: app.log"}
                    : std::vector<std::string>{"line 1 tr(Still here.)"};
        EXPECT_EQ(h.events, want) << errors;
        EXPECT_TRUE(logs.contains("ERROR worker: döngü hatası (" + std::to_string(errors) + "):")) << errors;
        EXPECT_TRUE(logs.contains("INFO worker: döngü durdu")) << errors;
        // Cleared in two ways: with 14 errors the grabber does it at the end of the script, with
        // 15 the worker itself, since one shot is still left.
        EXPECT_EQ(h.w->active.load(), false);
    }
}

// The second grab finds next at 1 and raises gen in the middle of its pass. That pass still
// finishes and reports "Second line."; the loop then ends, so next stays at 2 and the third shot
// is not captured.
TEST(WorkerLoop, ANewGenerationEndsTheRunAfterItsPassAndTheNextRunStartsAfresh) {
    Harness h;
    h.script.new_gen_at = 1;
    h.run({one(1, "First line."), one(2, "Second line."), one(3, "Never read.")});
    EXPECT_EQ(h.events, (std::vector<std::string>{"line 1 tr(First line.)", "line 2 tr(Second line.)"}));
    EXPECT_EQ(h.script.next, 2u);
    EXPECT_EQ(h.script.closes, 1);

    h.script.new_gen_at.reset();
    h.events.clear();
    h.run({one(2, "Second line.")});
    // The same text was the last one shown in the first run. It is reported again because a new
    // run does not treat it as a repeat, while the id goes on from 2 to 3.
    EXPECT_EQ(h.events, std::vector<std::string>{"line 3 tr(Second line.)"});
}

TEST(WorkerLoop, ARunThatFailsLeavesANewerRunActive) {
    const struct {
        const char* name;
        bool at_start;  // else at the fifteenth error in a row
        std::string failure;
    } cases[] = {{"capture cannot start", true, "failed Ekran yakalanamadı: no screen"},
                 {"errors in a row", false, "failed Üst üste hata oluştu, çeviri durduruldu. Ayrıntı: app.log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        tirven::testing::LogCapture logs;
        // The GUI thread starts a new run (new generation, active) while this one fails.
        if (c.at_start) {
            // Called while the worker is making its grabber, so the newer run is already in place
            // when the worker handles the exception.
            h.at_grabber = [&](const loop::Rect&) {
                h.w->gen = h.w->gen + 1;
                h.w->active = true;
                throw std::runtime_error("no screen");
            };
        } else {
            h.script.grab_errors_left = 15;
            // Shots count from 0: the fifteenth grab finds next at 14, so gen rises in the very
            // grab that throws the last error.
            h.script.new_gen_at = 14;
        }
        // Twenty shots outlast the fifteen errors. With fewer, the fake grabber could reach the
        // end of the script and clear active itself, which would spoil the check below.
        h.run(std::vector<Shot>(20, blank(1)));
        EXPECT_EQ(h.events, std::vector<std::string>{c.failure});
        // A failing run may clear active only while gen is still its own; otherwise it would stop
        // the run that replaced it.
        EXPECT_TRUE(h.w->active.load()) << "the newer run's flag was cleared";
    }
}

TEST(WorkerLoop, AStopOrARestartEndsTheSleepBetweenPasses) {
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "restart" : "stop");
        // The real clock, so that the loop truly sleeps and has to be woken from another thread.
        Harness h(loop::Clock::steady());
        h.w->interval = 60.0;
        std::atomic<int> passes{0};
        // Counts passes by their step 0. The connection must be direct: the signal comes from the
        // loop's thread, and a queued call would wait for an event loop that this thread does not
        // run.
        QObject::connect(
            h.w.get(), &worker::Worker::stage, h.w.get(), [&](int step) { passes += step == 0; }, Qt::DirectConnection);
        // More shots than the one pass needs, so the script cannot end the loop by running out.
        h.script.shots = std::vector<Shot>(5, blank(1));
        // The same steps as Harness::run, but with run() on a second thread, leaving this one free
        // to change the flags during the sleep.
        h.w->load();
        h.w->gen = h.w->gen + 1;
        h.w->active = true;
        auto loop = std::async(std::launch::async, [&] { h.w->run(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (passes == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_EQ(passes.load(), 1);
        // On a restart active stays true, so the change of gen alone has to wake and end the loop.
        if (restart) h.w->gen = h.w->gen + 1;
        else
            h.w->active = false;
        // The loop sleeps 60 s between passes unless the change wakes it.
        EXPECT_EQ(loop.wait_for(std::chrono::seconds(15)), std::future_status::ready);
        // Still one: the woken loop leaves without starting another pass.
        EXPECT_EQ(passes.load(), 1);
    }
}

// The second thread keeps writing rectangles whose four numbers are equal. If a run picked up a
// rectangle half written, its numbers would come from two writes and could differ.
TEST(WorkerLoop, EachRunCapturesOneWholeRectangle) {
    Harness h;
    std::vector<loop::Rect> seen;
    h.at_grabber = [&](const loop::Rect& r) { seen.push_back(r); };
    // Replaces the Harness's own rectangle, whose numbers differ and would fail the check if a run
    // began before the thread's first write.
    h.w->rect_phys = loop::Rect{0, 0, 0, 0};
    std::atomic<bool> stop{false};
    std::thread gui([&] {
        for (int i = 0; !stop; ++i) h.w->rect_phys = loop::Rect{i, i, i, i};
    });
    for (int run = 0; run < 300; ++run) h.run({blank(1)});
    stop = true;
    // Joined before the ASSERT below, which may return early; destroying a thread that is still
    // joinable ends the process.
    gui.join();
    ASSERT_EQ(seen.size(), 300u);
    for (const auto& r : seen) EXPECT_TRUE(r[0] == r[1] && r[1] == r[2] && r[2] == r[3]) << r[0] << " " << r[3];
}

TEST(WorkerLoop, StartFailureReportsAndStops) {
    Harness h;
    tirven::testing::LogCapture logs;
    h.w->rect_phys = std::nullopt;
    h.run({});
    EXPECT_EQ(h.events, std::vector<std::string>{"failed Ekran yakalanamadı: yakalama alanı yok"});
    EXPECT_TRUE(logs.contains("ERROR worker: yakalama başlatılamadı"));
    // The loop was never entered, so it must not report that it stopped.
    EXPECT_FALSE(logs.contains("döngü durdu"));
}

TEST(WorkerLoop, LogNumbersKeepTheDecimalPointUnderATurkishLocale) {
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << "tr_TR.UTF-8 is missing (Debian's locales-all)";
    Harness h;
    tirven::testing::LogCapture logs;
    h.w->interval = 0.1;
    h.run({blank(1)});
    // The locale belongs to the whole process, so it is put back before the checks and the tests
    // that follow.
    std::setlocale(LC_ALL, old.c_str());
    // With the locale's decimal comma the interval would read 0,10.
    EXPECT_TRUE(logs.contains("INFO worker: döngü başladı alan=[0, 900, 1920, 180] aralık=0.10"));
    EXPECT_TRUE(logs.contains("INFO worker: çeviri modeli hazır (0.0 sn, 2 iş parçacığı)"));
}

TEST(WorkerLoop, PacingKeepsThePeriodFromTheStartOfEachPass) {
    Harness h;
    h.w->interval = 0.25;
    // Time is read from the virtual clock, so the test checks exact pacing, 1.25 s in total,
    // without really waiting.
    const double start = h.vclock.t->load();
    h.run({blank(1), blank(1), blank(1), blank(1)});
    // Five passes (the last ends the script), each padded to the interval.
    EXPECT_NEAR(h.vclock.t->load() - start, 5 * 0.25, 1e-9);
}

// The tab puts the name in a box of its own, which is how the first run learns it. The second run
// has the name in the middle of one box without a colon, and only a name already known can split
// that line in two.
TEST(WorkerLoop, KnownSpeakersLastAcrossRuns) {
    Harness h;
    h.run({one(1, "Kaelen:\tWe ride at dawn.")});
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(h.lines[0].segs[0].speaker.value_or("-"), "Kaelen");
    EXPECT_TRUE(h.w->known().contains("Kaelen"));
    // A later run finds the name inside a line.
    h.run({one(2, "Hold the line. Kaelen Stay close!")});
    ASSERT_EQ(h.lines.size(), 2u);
    ASSERT_EQ(h.lines[1].segs.size(), 2);
    // The text before the name gets no speaker: a name applies to what follows it.
    EXPECT_FALSE(h.lines[1].segs[0].speaker.has_value());
    EXPECT_EQ(h.lines[1].segs[1].speaker.value_or("-"), "Kaelen");
    EXPECT_EQ(h.lines[1].segs[1].en, "Stay close!");
    EXPECT_EQ(h.lines[1].id, 2);
}

// Its own main, so that the application object exists before the first test creates Qt objects and
// outlives the last one.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
