// The worker end to end on the X display: a window of ours shows a scripted sequence of subtitles,
// and the real grabber, OCR, text processing and neural translator turn it into line reports.
#include "engine/marian_tok.h"
#include "engine/ocr_models.h"
#include "engine/spm_fixture.h"
#include "engine/translator.h"
#include "nmt/python.h"
#include "support/novel_window.h"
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
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A step of a subtitle script.
struct Step {
    QStringList lines;
    int grabs;            // frames captured at least while the step is on the screen
    bool moving = false;  // the backdrop changes at every frame, as a game's does
    int reports = 0;      // lines and clears the worker must have reported in all before the step goes
    bool animated() const { return moving; }
};

// A step of a visual novel's scene: a line under its speaker's name box, typed or shown at once.
struct Scene {
    QString speaker;  // empty: narration, no name box
    QString line;
    int letters_per_grab = 0;  // 0: the line shown at once
    int reports = 0;           // as in Step
    int grabs = 1;
    bool animated() const { return letters_per_grab > 0; }
};

Scene typed(const QString& speaker, const QString& line, int reports) {
    constexpr int LETTERS = 3;
    return {speaker, line, LETTERS, reports, int((line.size() + LETTERS - 1) / LETTERS) + 1};
}
Scene at_once(const QString& speaker, const QString& line, int reports) {
    return {speaker, line, 0, reports, 1};
}

// Frames a step stays at most while it waits for its reports: a generous limit for a slow machine.
constexpr int MAX_WAIT_GRABS = 600;

// The real grabber; before a frame, the GUI thread puts the script's picture for it on the screen
// (`show` with the step and the frame's number in it). A step goes once it has had its frames and
// the worker has reported what the step waits for.
template <class S>
class ScriptedScreen : public worker::FrameSource {
public:
    using Show = std::function<void(const S& step, int grab)>;

    ScriptedScreen(const loop::Rect& rect, QObject* gui, std::vector<S> steps, Show show, std::function<int()> reported,
                   std::function<void()> at_end)
        : screen_(rect),
          gui_(gui),
          steps_(std::move(steps)),
          show_(std::move(show)),
          reported_(std::move(reported)),
          at_end_(std::move(at_end)) {}

    engine::BgrFrame grab() override {
        if (step_done() && next_ < steps_.size()) {
            step_ = &steps_[next_++];
            grabs_ = 0;
            show();
        } else if (step_ && step_->animated()) {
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
        QMetaObject::invokeMethod(
            gui_, [this, step = step_, grab = grabs_] { show_(*step, grab); }, Qt::BlockingQueuedConnection);
    }

    worker::ScreenSource screen_;
    QObject* gui_;
    std::vector<S> steps_;
    Show show_;
    const S* step_ = nullptr;
    std::size_t next_ = 0;
    int grabs_ = 0;
    std::function<int()> reported_;
    std::function<void()> at_end_;
};

// The worker on a thread of its own. On every way out of the test, also a failed assertion, the
// run is stopped, the worker deleted on its thread and the thread ended.
class WorkerThread {
public:
    explicit WorkerThread(worker::StripEngines engines) : w(new worker::Worker(std::move(engines))) {
        thread_.setObjectName("ceviri");
        w->moveToThread(&thread_);
        thread_.start();
    }
    ~WorkerThread() {
        w->active = false;
        // A run may be waiting for the GUI thread (the scripted screen), so the GUI thread keeps
        // handling events until the run has returned.
        tt::spin_until([&] { return !in_run.load(); });
        QMetaObject::invokeMethod(
            w,
            [w = w] {
                w->shutdown();
                delete w;
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    // Starts a run on the worker's thread.
    void run() {
        in_run = true;
        QMetaObject::invokeMethod(
            w,
            [this] {
                w->run();
                in_run = false;
            },
            Qt::QueuedConnection);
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
    std::atomic<int> reported{0};  // lines and clears
    std::atomic<bool> loaded{false};

    void add(std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
};

// A run of the worker with the real grabber, OCR and the generated translator of `models`, over
// the scripted screen that `screen` makes with the count of reports and a call that ends the run.
using ScreenMaker = std::function<std::unique_ptr<worker::FrameSource>(const loop::Rect&, std::function<int()> reported,
                                                                       std::function<void()> at_end)>;

void run_script(Record& rec, const tt::TinyModels& models, const loop::Rect& rect, const ScreenMaker& screen) {
    auto engines = worker::strip_engines([&] { return std::make_shared<engine::Translator>(models.tok, models.model); });
    worker::Worker* w = nullptr;
    engines.make_grabber = [&](const loop::Rect& r) {
        return screen(
            r, [&] { return rec.reported.load(); }, [&] { w->active = false; });
    };
    WorkerThread wt(std::move(engines));
    w = wt.w;
    QObject::connect(
        w, &worker::Worker::ready, w, [&](const worker::ReadyReport&) { rec.loaded = true; }, Qt::DirectConnection);
    QObject::connect(
        w, &worker::Worker::failed, w,
        [&](const QString& m) {
            rec.failure = m;
            rec.loaded = true;
        },
        Qt::DirectConnection);
    QObject::connect(
        w, &worker::Worker::line, w,
        [&](const worker::LineReport& r) {
            std::lock_guard lock(rec.mutex);
            rec.events.push_back("line " + std::to_string(r.id));
            rec.lines.push_back(r);
            ++rec.reported;
        },
        Qt::DirectConnection);
    QObject::connect(
        w, &worker::Worker::cleared, w,
        [&] {
            rec.add("cleared");
            ++rec.reported;
        },
        Qt::DirectConnection);
    QObject::connect(
        w, &worker::Worker::waiting, w, [&] { rec.add("waiting"); }, Qt::DirectConnection);

    QMetaObject::invokeMethod(w, &worker::Worker::load, Qt::QueuedConnection);
    ASSERT_TRUE(tt::spin_until([&] { return rec.loaded.load(); }, 300000));
    ASSERT_FALSE(rec.failure) << rec.failure->toStdString();

    w->rect_phys = rect;
    w->interval = 0.05;
    w->active = true;
    wt.run();
    ASSERT_TRUE(tt::spin_until([&] { return !wt.in_run.load(); }, 600000));
    ASSERT_FALSE(rec.failure) << rec.failure->toStdString();
}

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

    const loop::Rect rect{160, 820, 1280, 140};
    tt::SubtitleWindow window(rect);
    window.show_lines({});

    Record rec;
    run_script(rec, models, rect, [&](const loop::Rect& r, std::function<int()> reported, std::function<void()> at_end) {
        return std::make_unique<ScriptedScreen<Step>>(
            r, &window, script, [&](const Step& s, int grab) { window.show_lines(s.lines, s.moving && grab % 2 ? 44 : 20); },
            std::move(reported), std::move(at_end));
    });
    if (HasFatalFailure()) return;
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

TEST(EndToEnd, AVisualNovelSceneGivesEachLineOnceCompleteWithItsSpeaker) {
    if (!qApp) GTEST_SKIP() << "needs an X display";
    REQUIRE_OCR_MODELS();
    // The strip over the whole dialogue box: the name box above it, the quick menu under the text.
    // Lines typed letter by letter and shown at once, short ones after long ones; each waits until
    // its line is reported.
    const std::vector<Scene> scene = {
        at_once("", "", 0),
        typed("Sylvie", "Hi there! How was class?", 1),
        at_once("Me", "Yes?", 2),
        typed("Sylvie", "Are you going home now? Wanna walk back with me?", 3),
        typed("Me", "I've known her since we were kids, and I always wanted to ask her something.", 4),
        at_once("Sylvie", "Okay.", 5),
        typed("", "We walked home together in the evening light.", 6),
        at_once("Sylvie", "I'll see you tomorrow then!", 7),
    };
    QString corpus = tt::NovelWindow::MENU + u'\n';
    for (const auto& s : scene) corpus += s.speaker + u' ' + s.line + u'\n';
    const tt::TinyModels models(corpus.toStdString());

    const loop::Rect rect{160, 700, 1280, 250};
    tt::NovelWindow window(rect);
    window.show_dialogue({}, {});

    Record rec;
    run_script(rec, models, rect, [&](const loop::Rect& r, std::function<int()> reported, std::function<void()> at_end) {
        return std::make_unique<ScriptedScreen<Scene>>(
            r, &window, scene,
            [&](const Scene& s, int grab) {
                window.show_dialogue(s.speaker, s.line, s.letters_per_grab ? (grab + 1) * s.letters_per_grab : -1);
            },
            std::move(reported), std::move(at_end));
    });
    if (HasFatalFailure()) return;

    // Every line once, complete, with its speaker; no menu line. The words are compared without
    // their spaces: on this font recognition may join two words, which bench/ocr measures.
    const auto squeezed = [](const QString& t) { return QString(t).remove(u' ').toStdString(); };
    std::vector<std::string> got, want;
    for (const auto& r : rec.lines) {
        std::string line;
        for (const auto& seg : r.segs)
            line += (seg.speaker ? seg.speaker->toStdString() + ": " : std::string()) + squeezed(seg.en) + " | ";
        got.push_back(line);
    }
    for (const auto& s : scene)
        if (!s.line.isEmpty())
            want.push_back((s.speaker.isEmpty() ? std::string() : s.speaker.toStdString() + ": ") + squeezed(s.line) + " | ");
    EXPECT_EQ(got, want);
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no display.
    std::optional<QApplication> app;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) app.emplace(argc, argv);
    return RUN_ALL_TESTS();
}
