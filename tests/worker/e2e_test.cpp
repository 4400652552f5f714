// The worker end to end on the X display: a window of ours shows a scripted sequence of subtitles,
// and the real grabber, OCR, text processing and neural translator turn it into line reports.
#include "engine/marian_tok.h"
#include "engine/ocr_models.h"
#include "engine/spm_fixture.h"
#include "engine/translator.h"
#include "nmt/python.h"
#include "support/subtitle_window.h"
#include "text/prepare.h"
#include "tiny_models.h"
#include "worker/program_engines.h"
#include "worker/worker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace tirven;
namespace tt = tirven::testing;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

struct Step {
    QStringList lines;
    int grabs;            // frames captured at least while the step is on the screen
    bool moving = false;  // the backdrop changes at every frame, as a game's does
    int reports = 0;      // lines and clears the worker must have reported in all before the step goes
};

// Frames a step stays at most while it waits for its reports: a generous limit for a slow machine.
constexpr int MAX_WAIT_GRABS = 600;

// The real grabber; before a frame, the GUI thread puts the script's step for it on the screen. A
// step goes once it has had its frames and the worker has reported what the step waits for.
class ScriptedScreen : public worker::FrameSource {
public:
    ScriptedScreen(const worker::Rect& rect, tt::SubtitleWindow* window, std::vector<Step> steps,
                   std::function<int()> reported, std::function<void()> at_end)
        : screen_(rect), window_(window), steps_(std::move(steps)), reported_(std::move(reported)),
          at_end_(std::move(at_end)) {}

    engine::BgrFrame grab() override {
        if (step_done() && next_ < steps_.size()) {
            step_ = &steps_[next_++];
            grabs_ = 0;
            show();
        } else if (step_ && step_->moving) {
            show();
        }
        ++grabs_;
        if (step_done() && next_ == steps_.size()) at_end_();
        return screen_.grab();
    }
    void close() noexcept override { screen_.close(); }

private:
    bool step_done() const {
        if (!step_) return true;
        return grabs_ >= step_->grabs && (reported_() >= step_->reports || grabs_ >= MAX_WAIT_GRABS);
    }
    void show() {
        const int shade = step_->moving && grabs_ % 2 ? 44 : 20;
        QMetaObject::invokeMethod(window_, [w = window_, lines = step_->lines, shade] { w->show_lines(lines, shade); },
                                  Qt::BlockingQueuedConnection);
    }

    worker::ScreenSource screen_;
    tt::SubtitleWindow* window_;
    std::vector<Step> steps_;
    const Step* step_ = nullptr;
    std::size_t next_ = 0;
    int grabs_ = 0;
    std::function<int()> reported_;
    std::function<void()> at_end_;
};

// The worker on a thread of its own. On every way out of the test, also a failed assertion, the
// run is stopped, the worker deleted on its thread and the thread ended.
class WorkerThread {
public:
    explicit WorkerThread(worker::Engines engines) : w(new worker::Worker(std::move(engines))) {
        thread_.setObjectName("ceviri");
        w->moveToThread(&thread_);
        thread_.start();
    }
    ~WorkerThread() {
        w->active = false;
        // A run may be waiting for the GUI thread (the scripted screen), so the GUI thread keeps
        // handling events until the run has returned.
        tt::spin_until([&] { return !in_run.load(); });
        QMetaObject::invokeMethod(w, [w = w] { w->shutdown(); delete w; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    // Starts a run on the worker's thread.
    void run() {
        in_run = true;
        QMetaObject::invokeMethod(w, [this] { w->run(); in_run = false; }, Qt::QueuedConnection);
    }

    worker::Worker* const w;
    std::atomic<bool> in_run{false};

private:
    QThread thread_;
};

// What the worker reported, in order.
struct Record {
    std::mutex mutex;
    std::vector<std::string> events;
    std::vector<worker::LineReport> lines;
    std::optional<QString> failure;

    void add(std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
};

// The reference engine's Turkish for an English segment as the worker hands it on: prepared,
// split into sentences, idioms rewritten, translated with the translator's options as one batch
// (batches of other sizes may round apart), cleaned.
std::vector<QString> reference_translations(const tt::TinyModels& m, const std::vector<QString>& english) {
    const engine::MarianTok tok(m.tok);
    std::vector<QString> out;
    for (const auto& en : english) {
        const auto parts = text::split_sentences(text::prepare_for_mt(en));
        nmt::testing::Batch batch;
        for (const auto& s : parts) {
            auto pieces = tok.tokens(text::game_idioms(s).toStdString());
            if (tok.in_vocab(">>tur<<")) pieces.insert(pieces.begin(), ">>tur<<");
            batch.push_back(pieces);
        }
        const auto hyps = nmt::testing::reference(m.model, 2, 1, batch);
        QStringList joined;
        for (qsizetype i = 0; i < parts.size(); ++i)
            joined << engine::clean_translation(parts[i], QString::fromStdString(tok.detok(hyps[std::size_t(i)])));
        out.push_back(joined.join(u' '));
    }
    return out;
}

}  // namespace

TEST(EndToEnd, ScriptedSubtitlesOnTheScreenBecomeLineReports) {
    if (!qApp) GTEST_SKIP() << "needs an X display";
    REQUIRE_OCR_MODELS();
    // Each step with a subtitle waits until its line is reported, each empty step after a line
    // until the strip is reported cleared; the growing steps go by their frames alone.
    const std::vector<Step> script = {
        {{}, 2, true},
        {{"We have to leave before the storm."}, 3, false, 1},
        {{}, 3, true, 2},
        {{"Keep your voice down,", "they can hear everything."}, 3, false, 3},
        {{"REYES: Put the weapon down."}, 3, false, 4},
        {{"Stay close"}, 1},
        {{"Stay close to me"}, 1},
        {{"Stay close to me and keep moving."}, 6, false, 5},  // then unchanged
        {{}, 3, true, 6},
    };
    struct Expected {
        std::optional<QString> speaker;
        QString en;
    };
    const std::vector<std::vector<Expected>> expected_lines = {
        {{std::nullopt, "We have to leave before the storm."}},
        {{std::nullopt, "Keep your voice down, they can hear everything."}},
        {{"REYES", "Put the weapon down."}},
        {{std::nullopt, "Stay close to me and keep moving."}},
    };

    QString corpus;
    for (const auto& s : script) corpus += s.lines.join(u' ') + u'\n';
    const tt::TinyModels models(corpus.toStdString());

    const worker::Rect rect{160, 820, 1280, 140};
    tt::SubtitleWindow window(rect);
    window.show_lines({});

    Record rec;
    std::atomic<int> reported{0};  // lines and clears
    std::atomic<bool> loaded{false};
    auto engines = worker::screen_engines([&] { return std::make_shared<engine::Translator>(models.tok, models.model); });
    worker::Worker* w = nullptr;
    engines.make_grabber = [&](const worker::Rect& r) {
        return std::make_unique<ScriptedScreen>(r, &window, script, [&] { return reported.load(); },
                                                [&] { w->active = false; });
    };
    WorkerThread wt(std::move(engines));
    w = wt.w;
    QObject::connect(w, &worker::Worker::ready, w, [&](const worker::ReadyReport&) { loaded = true; }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::failed, w, [&](const QString& m) { rec.failure = m; loaded = true; }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::line, w, [&](const worker::LineReport& r) {
        std::lock_guard lock(rec.mutex);
        rec.events.push_back("line " + std::to_string(r.id));
        rec.lines.push_back(r);
        ++reported;
    }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::cleared, w, [&] { rec.add("cleared"); ++reported; }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::waiting, w, [&] { rec.add("waiting"); }, Qt::DirectConnection);

    QMetaObject::invokeMethod(w, &worker::Worker::load, Qt::QueuedConnection);
    ASSERT_TRUE(tt::spin_until([&] { return loaded.load(); }, 300000));
    ASSERT_FALSE(rec.failure) << rec.failure->toStdString();

    w->rect_phys = rect;
    w->interval = 0.05;
    w->active = true;
    wt.run();
    ASSERT_TRUE(tt::spin_until([&] { return !wt.in_run.load(); }, 600000));

    ASSERT_FALSE(rec.failure) << rec.failure->toStdString();
    std::vector<std::string> shown;
    for (const auto& e : rec.events)
        if (e != "waiting") shown.push_back(e);
    EXPECT_EQ(shown, (std::vector<std::string>{"line 1", "cleared", "line 2", "line 3", "line 4", "cleared"}));
    EXPECT_EQ(rec.events.front(), "waiting");

    ASSERT_EQ(rec.lines.size(), expected_lines.size());
    std::vector<QString> english;
    for (const auto& line : expected_lines)
        for (const auto& seg : line) english.push_back(seg.en);
    const auto turkish = reference_translations(models, english);
    std::size_t k = 0;
    for (std::size_t i = 0; i < expected_lines.size(); ++i) {
        const auto& got = rec.lines[i].segs;
        ASSERT_EQ(got.size(), expected_lines[i].size()) << "line " << i + 1;
        for (qsizetype j = 0; j < got.size(); ++j, ++k) {
            SCOPED_TRACE("line " + std::to_string(i + 1) + " segment " + std::to_string(j + 1));
            EXPECT_EQ(got[j].speaker, expected_lines[i][j].speaker);
            EXPECT_EQ(got[j].en, expected_lines[i][j].en);
            EXPECT_EQ(got[j].tr, turkish[k]);
        }
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no display.
    std::optional<QApplication> app;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) app.emplace(argc, argv);
    return RUN_ALL_TESTS();
}
