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

#include <mutex>
#include <semaphore>

using namespace tirven;
namespace tt = tirven::testing;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

struct Step {
    QStringList lines;
    int grabs;            // frames captured while the step is on the screen
    bool moving = false;  // the backdrop changes at every frame, as a game's does
};

// The real grabber; before a frame, the GUI thread puts the script's step for it on the screen.
class ScriptedScreen : public worker::FrameSource {
public:
    ScriptedScreen(const worker::Rect& rect, tt::SubtitleWindow* window, std::vector<Step> steps,
                   std::function<void()> at_end)
        : screen_(rect), window_(window), steps_(std::move(steps)), at_end_(std::move(at_end)) {}

    engine::BgrFrame grab() override {
        if (left_ == 0 && next_ < steps_.size()) {
            step_ = &steps_[next_++];
            left_ = step_->grabs;
            show();
        } else if (step_ && step_->moving) {
            show();
        }
        if (left_ > 0 && --left_ == 0 && next_ == steps_.size()) at_end_();
        return screen_.grab();
    }
    void close() noexcept override { screen_.close(); }

private:
    void show() {
        const int shade = step_->moving && left_ % 2 ? 44 : 20;
        QMetaObject::invokeMethod(window_, [w = window_, lines = step_->lines, shade] { w->show_lines(lines, shade); },
                                  Qt::BlockingQueuedConnection);
    }

    worker::ScreenSource screen_;
    tt::SubtitleWindow* window_;
    std::vector<Step> steps_;
    const Step* step_ = nullptr;
    std::size_t next_ = 0;
    int left_ = 0;
    std::function<void()> at_end_;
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
    const std::vector<Step> script = {
        {{}, 2, true},
        {{"We have to leave before the storm."}, 3},
        {{}, 3, true},
        {{"Keep your voice down,", "they can hear everything."}, 3},
        {{"REYES: Put the weapon down."}, 3},
        {{"Stay close"}, 1},
        {{"Stay close to me"}, 1},
        {{"Stay close to me and keep moving."}, 6},  // then unchanged
        {{}, 3, true},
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

    QThread thread;
    thread.setObjectName("ceviri");
    worker::Worker* w = nullptr;
    auto engines = worker::screen_engines([&] { return std::make_shared<engine::Translator>(models.tok, models.model); });
    engines.make_grabber = [&](const worker::Rect& r) {
        return std::make_unique<ScriptedScreen>(r, &window, script, [&] { w->active = false; });
    };
    w = new worker::Worker(std::move(engines));
    w->moveToThread(&thread);
    Record rec;
    std::atomic<bool> loaded{false}, ran{false};
    QObject::connect(w, &worker::Worker::ready, w, [&](const worker::ReadyReport&) { loaded = true; }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::failed, w, [&](const QString& m) { rec.failure = m; loaded = true; }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::line, w, [&](const worker::LineReport& r) {
        std::lock_guard lock(rec.mutex);
        rec.events.push_back("line " + std::to_string(r.id));
        rec.lines.push_back(r);
    }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::cleared, w, [&] { rec.add("cleared"); }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::waiting, w, [&] { rec.add("waiting"); }, Qt::DirectConnection);
    thread.start();

    QMetaObject::invokeMethod(w, &worker::Worker::load, Qt::QueuedConnection);
    ASSERT_TRUE(tt::spin_until([&] { return loaded.load(); }, 120000));
    ASSERT_FALSE(rec.failure) << rec.failure->toStdString();

    w->rect_phys = rect;
    w->interval = 0.05;
    w->active = true;
    QMetaObject::invokeMethod(w, [&] { w->run(); ran = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(tt::spin_until([&] { return ran.load(); }, 120000));
    w->active = false;
    QMetaObject::invokeMethod(w, [w] { w->shutdown(); delete w; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();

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
