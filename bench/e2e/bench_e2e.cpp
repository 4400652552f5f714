// From a subtitle's appearance on the screen to the worker's line report: a window of ours shows
// 20 lines one after another (a moving empty backdrop between them) while the worker runs with the
// real grabber, OCR and translator. Needs an X display.
//
//   bench_e2e [--tok DIR] [--model DIR] [--random-model DIR] [--ocr DIR] [--threads 1,2]
//
// --random-model DIR takes DIR/ct2 and DIR/tok of bench/nmt/random_model.py (converted), whose
// outputs end at subtitle lengths. Prints per thread count the median and p90 latency with the
// medians of its parts (the wait from the line's appearance to the capture that saw it, the
// capture, OCR, text and translation) and one JSON line of the same figures.
#include "config/constants.h"
#include "engine/ocr_engine.h"
#include "engine/translator.h"
#include "support/subtitle_window.h"
#include "worker/program_engines.h"
#include "worker/worker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

using namespace tirven;

namespace {

const QStringList LINES = {
    "We have to leave before the storm reaches the valley.",
    "Keep your voice down, they can hear everything.",
    "Put the weapon down and step away from the car.",
    "I never thought I would see this place again.",
    "The bridge is out. We need another way across.",
    "Stay close to me and keep moving.",
    "Where did you find this map?",
    "Nobody leaves this room until I say so.",
    "We lost contact with the second team an hour ago.",
    "You should have told me the truth from the start.",
    "The engine is damaged, but we can still fly.",
    "If we hurry, we can make it before dark.",
    "I need you to trust me this one time.",
    "The guards change shifts at midnight.",
    "Take the left tunnel and wait for my signal.",
    "Something is wrong with the radio.",
    "They are moving the prisoners to the north gate.",
    "Get everyone inside and lock the doors.",
    "This is the last place they would look for us.",
    "Thank you for coming back for me.",
};

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The program's grabber, timed.
class TimedScreen : public worker::FrameSource {
public:
    explicit TimedScreen(const worker::Rect& r) : screen_(r) {}
    engine::BgrFrame grab() override {
        const double t = now_ms();
        last_start = t;
        auto f = screen_.grab();
        last_ms = now_ms() - t;
        return f;
    }
    void close() noexcept override { screen_.close(); }
    std::atomic<double> last_start{0}, last_ms{0};

private:
    worker::ScreenSource screen_;
};

struct Sample {
    double latency, wait, capture, ocr, text, mt;
};

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    const double pos = q * double(v.size() - 1);
    const auto lo = std::size_t(pos);
    const auto hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

std::vector<Sample> run(int threads, const std::filesystem::path& tok, const std::filesystem::path& model,
                        double& interval_ms) {
    const worker::Rect rect{160, 820, 1280, 140};
    testing::SubtitleWindow window(rect);
    window.show_lines({});

    TimedScreen* screen = nullptr;
    auto engines = worker::screen_engines([&] { return std::make_shared<engine::Translator>(tok, model, threads); });
    engines.make_reader = [threads](std::optional<int>, bool use_gpu) {
        return std::make_shared<worker::OcrTextReader>(threads, use_gpu);
    };
    engines.make_grabber = [&](const worker::Rect& r) {
        auto s = std::make_unique<TimedScreen>(r);
        screen = s.get();
        return s;
    };
    auto* w = new worker::Worker(std::move(engines));
    QThread thread;
    w->moveToThread(&thread);

    std::mutex mutex;
    std::atomic<bool> loaded{false}, cleared{false}, done{false};
    std::optional<QString> failure;
    std::vector<std::pair<double, worker::LineReport>> reports;
    std::vector<std::pair<double, double>> captures;  // start and duration of the report's capture
    QObject::connect(w, &worker::Worker::ready, w, [&](const worker::ReadyReport&) { loaded = true; }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::failed, w, [&](const QString& m) { failure = m; loaded = true; }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::line, w, [&](const worker::LineReport& r) {
        std::lock_guard lock(mutex);
        reports.emplace_back(now_ms(), r);
        captures.emplace_back(screen->last_start, screen->last_ms);
    }, Qt::DirectConnection);
    QObject::connect(w, &worker::Worker::cleared, w, [&] { cleared = true; }, Qt::DirectConnection);
    thread.start();

    using testing::spin_until;
    QMetaObject::invokeMethod(w, &worker::Worker::load, Qt::QueuedConnection);
    spin_until([&] { return loaded.load(); });
    if (failure) {
        std::cerr << failure->toStdString() << "\n";
        std::exit(1);
    }
    interval_ms = w->interval * 1000;
    w->rect_phys = rect;
    w->active = true;
    QMetaObject::invokeMethod(w, [&] { w->run(); done = true; }, Qt::QueuedConnection);

    // A game's backdrop moves: between lines the empty strip changes every 30 ms.
    int shade = 20;
    QTimer backdrop;
    QObject::connect(&backdrop, &QTimer::timeout, [&] { window.show_lines({}, shade = 64 - shade); });

    std::vector<Sample> samples;
    auto* rnd = QRandomGenerator::global();
    for (const auto& line : LINES) {
        if (!samples.empty()) {
            cleared = false;
            backdrop.start(30);
            spin_until([&] { return cleared.load(); });
            backdrop.stop();
        }
        // Appear at a random moment of the capture cycle.
        const double wait_until = now_ms() + rnd->bounded(200);
        spin_until([&] { return now_ms() >= wait_until; });
        std::size_t before;
        {
            std::lock_guard lock(mutex);
            before = reports.size();
        }
        window.show_lines({line});
        const double shown = now_ms();
        spin_until([&] {
            std::lock_guard lock(mutex);
            return reports.size() > before;
        });
        std::lock_guard lock(mutex);
        const auto& [at, r] = reports[before];
        const auto [capture_start, capture] = captures[before];
        samples.push_back({at - shown, std::max(0.0, capture_start - shown), capture, r.ocr,
                           std::max(0.0, r.total - capture - r.ocr - r.mt), r.mt});
    }
    w->active = false;
    spin_until([&] { return done.load(); });
    QMetaObject::invokeMethod(w, [w] { w->shutdown(); delete w; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    config::init();
    std::filesystem::path tok = config::paths().tok_dir, model = config::paths().model_dir;
    std::vector<int> thread_counts{1, 2};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--tok") tok = v;
        else if (a == "--model") model = v;
        else if (a == "--random-model") {
            model = std::filesystem::path(v) / "ct2";
            tok = std::filesystem::path(v) / "tok";
        }
        else if (a == "--ocr") engine::set_ocr_model_dir(v);
        else if (a == "--threads") {
            thread_counts.clear();
            for (const auto& t : QString::fromStdString(v).split(u',')) thread_counts.push_back(t.toInt());
        }
    }
    if (!std::filesystem::exists(model / "model.bin") || !std::filesystem::exists(tok / "source.spm")) {
        std::cerr << "no translation model in " << model << " / " << tok << ": run scripts/fetch-models or pass --model and --tok\n";
        return 2;
    }
    for (int threads : thread_counts) {
        double interval_ms = 0;
        const auto samples = run(threads, tok, model, interval_ms);
        auto median_of = [&](double Sample::*f) {
            std::vector<double> v;
            for (const auto& s : samples) v.push_back(s.*f);
            return quantile(v, 0.5);
        };
        std::vector<double> latency;
        for (const auto& s : samples) latency.push_back(s.latency);
        const nlohmann::json figures = {
            {"threads", threads},
            {"lines", samples.size()},
            {"interval_ms", interval_ms},
            {"median_ms", quantile(latency, 0.5)},
            {"p90_ms", quantile(latency, 0.9)},
            {"wait_ms", median_of(&Sample::wait)},
            {"capture_ms", median_of(&Sample::capture)},
            {"ocr_ms", median_of(&Sample::ocr)},
            {"text_ms", median_of(&Sample::text)},
            {"translation_ms", median_of(&Sample::mt)},
        };
        std::printf("threads %d: median %.1f ms, p90 %.1f ms over %zu lines; medians: wait for the capture %.1f, "
                    "capture %.1f, OCR %.1f, text %.1f, translation %.1f ms\n",
                    threads, double(figures["median_ms"]), double(figures["p90_ms"]), samples.size(),
                    double(figures["wait_ms"]), double(figures["capture_ms"]), double(figures["ocr_ms"]),
                    double(figures["text_ms"]), double(figures["translation_ms"]));
        std::printf("%s\n", figures.dump().c_str());
        std::fflush(stdout);
    }
    return 0;
}
