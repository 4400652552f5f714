#include "fakes.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace tirven;
namespace tt = tirven::testing;
using namespace std::chrono_literals;
using tt::blank;
using tt::FakeTranslator;
using tt::Harness;
using tt::one;

namespace {

struct QualityHarness : Harness {
    QualityHarness(std::chrono::milliseconds llm_delay) {
        llm = std::make_shared<FakeTranslator>(QStringLiteral("llm"), 0);
        llm->delay = llm_delay;
        w->draft_ms = 150;
    }
    void load_quality() {
        w->mt_engine = worker::MtEngine::Quality;
        w->load();
    }
    // One line straight through the translation step, as the loop hands it over.
    worker::LineTranslation hello() {
        const std::vector<worker::Source> srcs{{std::nullopt, "Hello there.", "Hello there."}};
        return w->translate_line(srcs, "Hello there.", 0.9, 24, 0, 1);
    }
};

}  // namespace

TEST(WorkerQuality, LoadUsesTheQualityTranslatorWithTheFastOneBeside) {
    QualityHarness h(0ms);
    worker::ReadyReport ready;
    QObject::connect(h.w.get(), &worker::Worker::ready, [&](const worker::ReadyReport& r) { ready = r; });
    h.w->mt_engine = worker::MtEngine::Quality;
    h.w->load();
    EXPECT_EQ(ready.mt, "Gemma 4 12B (ekran kartı)");
    EXPECT_EQ(ready.threads, 2);
    EXPECT_EQ(h.w->translator(), h.llm);
    EXPECT_EQ(h.w->fast_translator(), h.fast);
    h.w->shutdown();
    EXPECT_EQ(h.llm->closes, 1);
    EXPECT_EQ(h.fast->closes, 0);
}

TEST(WorkerQuality, ReadyTexts) {
    struct Case {
        worker::MtEngine engine;
        bool installed;
        bool fails;
        const char* mt;
    } cases[] = {
        {worker::MtEngine::Fast, true, false, "OPUS-MT (işlemci)"},
        {worker::MtEngine::Quality, false, false, "OPUS-MT (kaliteli mod kurulu değil)"},
        {worker::MtEngine::Quality, true, true, "OPUS-MT (kaliteli mod açılamadı: çeviri sunucusu 150 sn içinde hazır olmadı)"},
    };
    for (const auto& c : cases) {
        worker::StripEngines e;
        auto fast = std::make_shared<FakeTranslator>();
        static tt::Script none;
        e.make_reader = [](std::optional<int>, bool) { return std::make_shared<tt::FakeReader>(none); };
        e.make_fast = [&] { return fast; };
        e.quality_installed = [&] { return c.installed; };
        e.make_quality = [&](std::shared_ptr<engine::TranslatorApi>) -> std::shared_ptr<engine::TranslatorApi> {
            if (c.fails) throw std::runtime_error("çeviri sunucusu 150 sn içinde hazır olmadı");
            return std::make_shared<FakeTranslator>();
        };
        e.quality_model_name = [] { return QStringLiteral("Gemma 4 12B"); };
        worker::Worker w(e);
        w.mt_engine = c.engine;
        worker::ReadyReport ready;
        QObject::connect(&w, &worker::Worker::ready, [&](const worker::ReadyReport& r) { ready = r; });
        tt::LogCapture logs;
        w.load();
        EXPECT_EQ(ready.mt.toStdString(), c.mt) << c.mt;
        EXPECT_EQ(ready.ocr_device, "CPU");
        EXPECT_EQ(logs.contains("ERROR worker: kaliteli mod açılamadı, hızlı moda dönülüyor"), c.fails) << c.mt;
        if (c.fails) {
            EXPECT_EQ(w.translator(), fast);
        }
    }
}

TEST(WorkerQuality, AfterShutdownNoQualityJobIsTaken) {
    // Shut down before the first quality line had made the pool: no pool may be made afterwards.
    QualityHarness h(0ms);
    h.w->mt_engine = worker::MtEngine::Quality;
    h.w->load();
    h.w->shutdown();
    const std::vector<worker::Source> srcs{{std::nullopt, "Hello there.", "Hello there."}};
    EXPECT_THROW(h.w->translate_line(srcs, "Hello there.", 0.9, 24, 0, 1), std::runtime_error);
    EXPECT_EQ(h.llm->calls, 0);
}

TEST(WorkerQuality, ShutdownWhileTheFirstQualityLineMakesThePool) {
    for (int round = 0; round < 50; ++round) {
        QualityHarness h(0ms);
        h.w->mt_engine = worker::MtEngine::Quality;
        h.w->load();
        const std::vector<worker::Source> srcs{{std::nullopt, "Hello there.", "Hello there."}};
        auto line = std::async(std::launch::async, [&] {
            try {
                return !h.w->translate_line(srcs, "Hello there.", 0.9, 24, 0, 1).texts.isEmpty();
            } catch (const std::runtime_error&) {
                return false;
            }
        });
        h.w->shutdown();
        line.get();
    }
}

TEST(WorkerQuality, QuickAnswerIsShownWithoutDraft) {
    QualityHarness h(10ms);
    h.w->draft_ms = 60000;  // quick beside the draft's wait however slow the machine
    h.run({one(1, "Hello there.")});
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(h.events, std::vector<std::string>{"line 1 llm(Hello there.)"});
    EXPECT_EQ(h.fast->calls, 0);
}

TEST(WorkerQuality, LateAnswerRefinesTheDraftAfterTheLine) {
    QualityHarness h(0ms);
    std::promise<void> answer;  // the answer comes once the draft is out
    h.llm->hold = answer.get_future().share();
    h.run({one(1, "Hello there.")});
    EXPECT_EQ(h.events_when(1), std::vector<std::string>{"line 1 draft tr(Hello there.)"});
    answer.set_value();
    EXPECT_EQ(h.events_when(2), (std::vector<std::string>{"line 1 draft tr(Hello there.)", "refined 1 llm(Hello there.)"}));
}

TEST(WorkerQuality, RefinementThatFinishesDuringTheDraftWaitsForTheLine) {
    // The quality job ends while the draft is being made: its result must not overtake the line.
    QualityHarness h(0ms);
    std::promise<void> quality, draft;
    h.llm->hold = quality.get_future().share();
    h.fast->hold = draft.get_future().share();
    std::thread order([&] {
        tt::wait_until([&] { return h.fast->calls == 1; });  // the draft has begun
        quality.set_value();
        tt::wait_until([&] { return h.llm->answered == 1; });
        draft.set_value();
    });
    h.run({one(1, "Hello there.")});
    order.join();
    EXPECT_EQ(h.events_when(2), (std::vector<std::string>{"line 1 draft tr(Hello there.)", "refined 1 llm(Hello there.)"}));
}

TEST(WorkerQuality, StaleAndUselessResultsAreDropped) {
    QualityHarness h(0ms);
    h.llm->answers[QStringLiteral("Fine.")] = QStringLiteral("fine");
    std::promise<void> answers;  // the first job answers once all four lines are out
    h.llm->hold = answers.get_future().share();
    h.run({one(1, "First line here."), one(2, "Second line here."), one(3, "Third line here."), one(4, "Fine.")});
    answers.set_value();
    // The first job's answer, for a line that a newer one replaced; the two between are skipped; the
    // last one's answer only repeats its English.
    ASSERT_TRUE(tt::wait_until([&] { return h.llm->answered == 2; }));
    std::this_thread::sleep_for(300ms);  // what a wrong report would take to arrive
    std::lock_guard lock(h.mutex);
    // Every line is a draft; older lines' results came after a newer line and are dropped, the
    // last one only repeats its English.
    EXPECT_EQ(h.events, (std::vector<std::string>{"line 1 draft tr(First line here.)", "line 2 draft tr(Second line here.)",
                                                  "line 3 draft tr(Third line here.)", "line 4 draft tr(Fine.)"}));
    EXPECT_EQ(h.llm->calls, 2) << "a job overtaken before it starts does not translate";
}

TEST(WorkerQuality, FailureKeepsTheDraft) {
    QualityHarness h(100ms);
    h.llm->fail = true;
    tt::LogCapture logs;
    h.run({one(1, "Hello there.")});
    EXPECT_TRUE(tt::wait_until([&] { return logs.contains("ERROR worker: kaliteli çeviri başarısız"); }));
    std::lock_guard lock(h.mutex);
    EXPECT_EQ(h.events, std::vector<std::string>{"line 1 draft tr(Hello there.)"});
}

TEST(WorkerQuality, AQueuedJobCancelledAtShutdownIsNoFailure) {
    QualityHarness h(1500ms);
    h.load_quality();
    // The first job runs past its draft wait; the second waits behind it until the shutdown cancels it.
    EXPECT_TRUE(h.hello().draft);
    EXPECT_TRUE(h.hello().draft);
    tt::LogCapture logs;
    h.w->shutdown();
    ASSERT_EQ(h.llm->calls, 1) << "the second job was no longer queued";
    EXPECT_FALSE(logs.contains("kaliteli çeviri başarısız"));
}

TEST(WorkerQuality, AJobThatEndsWhileTheWorkerIsDestroyedReportsNothing) {
    // The pool waits for its running job when the worker goes; that job's end must not reach the
    // worker, whose fields are already gone.
    QualityHarness h(600ms);
    h.load_quality();
    EXPECT_TRUE(h.hello().draft);
    const std::weak_ptr<FakeTranslator> llm = h.llm;
    h.llm.reset();
    tt::LogCapture logs;
    h.w.reset();
    for (int i = 0; i < 1000 && !llm.expired(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(llm.expired()) << "the quality job never ended";
    EXPECT_FALSE(logs.contains("iyileştirildi"));
    std::lock_guard lock(h.mutex);
    EXPECT_TRUE(h.events.empty());
}
