#pragma once
// Scripted capture, recognition and translation for worker tests.
#include "support/fake_translator.h"
#include "support/virtual_clock.h"
#include "support/wait.h"
#include "worker/worker.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace tirven::testing {

using text::OcrItem;

// One captured frame: frames with the same id are identical; `lines` is what the reader sees on it.
struct Shot {
    int frame = 0;
    std::vector<std::pair<QString, double>> lines;  // text, confidence; one row each
};

struct Script {
    std::vector<Shot> shots;
    size_t next = 0;
    int reads = 0;
    int grab_errors_left = 0;          // the next grabs that throw
    std::optional<size_t> new_gen_at;  // the shot whose grab starts a new generation, as a restart does
    worker::Worker* worker = nullptr;
    int closes = 0;  // grabbers closed, counted here since the worker frees its grabber
};

class FakeGrabber : public worker::FrameSource {
public:
    explicit FakeGrabber(Script& s) : s_(s) {}
    engine::BgrFrame grab() override {
        if (s_.grab_errors_left > 0) {
            --s_.grab_errors_left;
            if (s_.new_gen_at == s_.next) s_.worker->gen = s_.worker->gen + 1;
            if (s_.next < s_.shots.size()) ++s_.next;
            throw std::runtime_error("grab failed");
        }
        if (s_.next >= s_.shots.size()) {
            s_.worker->active = false;  // the script is over: the loop ends after this pass
            current_ = s_.shots.empty() ? 0 : s_.shots.back().frame;
        } else {
            if (s_.new_gen_at == s_.next) s_.worker->gen = s_.worker->gen + 1;
            current_ = s_.shots[s_.next++].frame;
        }
        return engine::BgrFrame(6, 6, CV_8UC3, cv::Scalar::all((current_ * 37) % 256));
    }
    void close() noexcept override { ++s_.closes; }
    int current_ = 0;

private:
    Script& s_;
};

class FakeReader : public engine::TextReader {
public:
    explicit FakeReader(Script& s) : s_(s) {}
    std::vector<text::TextBox> detect(const engine::BgrFrame&) override { return {}; }
    std::vector<OcrItem> read(const engine::BgrFrame&) override {
        ++s_.reads;
        const Shot& shot = s_.shots[std::min(s_.next, s_.shots.size()) - 1];
        std::vector<OcrItem> items;
        double y = 20;
        for (const auto& [text, conf] : shot.lines) {
            double x = 100;
            for (const QString& box : text.split(u'\t')) {  // a tab separates boxes of one row
                const double w = 14.0 * static_cast<double>(box.size());
                items.push_back(OcrItem{y, x, box, conf, 24, x + w});
                x += w + 60;
            }
            y += 40;
        }
        return items;
    }
    QString device() const override { return QStringLiteral("CPU"); }

private:
    Script& s_;
};

inline Shot one(int frame, const char* text, double conf = 0.95) {
    return Shot{frame, {{QString::fromUtf8(text), conf}}};
}
inline Shot blank(int frame) {
    return Shot{frame, {}};
}

// Runs one scripted run and records the worker's signals as short texts.
struct Harness {
    Script script;
    std::shared_ptr<FakeTranslator> fast = std::make_shared<FakeTranslator>();
    testing::VirtualClock vclock;
    std::unique_ptr<worker::Worker> w;
    std::mutex mutex;  // refined comes from the quality thread
    std::vector<std::string> events;
    std::vector<worker::LineReport> lines;
    std::function<void(const loop::Rect&)> at_grabber;  // called before each grabber is made; may throw

    std::shared_ptr<FakeTranslator> llm;  // set before the run: quality mode

    static std::string joined(const worker::LineReport& r) {
        QStringList tr;
        for (const auto& s : r.segs) tr << s.tr;
        return tr.join(" | ").toStdString();
    }

    explicit Harness(std::optional<loop::Clock> clock = std::nullopt) {
        worker::StripEngines e;
        e.make_grabber = [this](const loop::Rect& rect) {
            if (at_grabber) at_grabber(rect);
            return std::make_unique<FakeGrabber>(script);
        };
        e.make_reader = [this](std::optional<int>, bool) { return std::make_shared<FakeReader>(script); };
        e.make_fast = [this] { return fast; };
        e.quality_installed = [this] { return llm != nullptr; };
        e.make_quality = [this](std::shared_ptr<engine::TranslatorApi>) { return llm; };
        e.quality_model_name = [] { return QStringLiteral("Gemma 4 12B"); };
        w = std::make_unique<worker::Worker>(e, clock ? *clock : vclock.clock());
        script.worker = w.get();
        w->rect_phys = loop::Rect{0, 900, 1920, 180};
        QObject::connect(w.get(), &worker::Worker::line, [this](const worker::LineReport& r) {
            std::lock_guard lock(mutex);
            lines.push_back(r);
            events.push_back("line " + std::to_string(r.id) + (r.draft ? " draft " : " ") + joined(r));
        });
        QObject::connect(
            w.get(), &worker::Worker::refined, w.get(),
            [this](const worker::LineReport& r) {
                std::lock_guard lock(mutex);
                events.push_back("refined " + std::to_string(r.id) + " " + joined(r));
            },
            Qt::DirectConnection);
        QObject::connect(w.get(), &worker::Worker::cleared, [this] { events.push_back("cleared"); });
        QObject::connect(w.get(), &worker::Worker::waiting, [this] { events.push_back("waiting"); });
        QObject::connect(w.get(), &worker::Worker::failed,
                         [this](const QString& m) { events.push_back("failed " + m.toStdString()); });
    }

    // The events once `n` have arrived (the quality thread may still be at work), or after 20 s.
    std::vector<std::string> events_when(size_t n) {
        wait_until([&] {
            std::lock_guard lock(mutex);
            return events.size() >= n;
        });
        std::lock_guard lock(mutex);
        return events;
    }

    void run(std::vector<Shot> shots) {
        if (llm) w->mt_engine = worker::MtEngine::Quality;
        script.shots = std::move(shots);
        script.next = 0;
        w->load();
        w->gen = w->gen + 1;
        w->active = true;
        w->run();
    }
};

}  // namespace tirven::testing
