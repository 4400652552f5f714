// From a subtitle's appearance on the screen to the worker's line report and on to its Turkish on
// the screen: a window of ours shows 20 lines one after another (a moving empty backdrop between
// them) while the worker runs with the real grabber, OCR and translator, the program's overlay
// shows each reported line above the strip, and a thread of its own reads the screen there until
// the overlay's first painted frame. Needs an X display.
//
//   bench_e2e [--tok DIR] [--model DIR] [--random-model DIR] [--ocr DIR] [--threads 1,2]
//
// --random-model DIR takes DIR/ct2 and DIR/tok of bench/nmt/random_model.py (converted), whose
// outputs end at subtitle lengths. Prints per thread count the median and p90 latency with the
// medians of its parts (the wait from the line's appearance to the capture that saw it, the
// capture, OCR, text and translation), the latency to the painted overlay with the display part
// (from the line report to the painted frame), and one JSON line of the same figures.
#include "config/constants.h"
#include "engine/frame.h"
#include "engine/ocr_engine.h"
#include "harness/clock.h"
#include "harness/options.h"
#include "harness/quantile.h"
#include "harness/root_read.h"
#include "overlay/overlay.h"
#include "support/subtitle_window.h"
#include "worker/program_engines.h"
#include "worker_run.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

using namespace tirven;
using bench::now_ms;
using bench::quantile;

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

// The program's grabber, timed.
class TimedScreen : public worker::FrameSource {
public:
    explicit TimedScreen(const loop::Rect& r) : screen_(r) {}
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
    double on_screen, display;  // to the first painted overlay frame; from the line report to it
};

// Reads a band of the screen on a thread of its own, as fast as the X server answers: the time of
// the first frame that differs from the band's empty picture. It reads the screen as it is, the
// overlay in it (the program's grabber leaves our own windows out).
class PaintWatch {
public:
    explicit PaintWatch(const loop::Rect& band) : band_(band), thread_([this] { loop(); }) {}
    ~PaintWatch() {
        stop_ = true;
        thread_.join();
    }
    // Takes the empty band's picture (nothing painted on it).
    void set_empty() {
        want_ = Want::Empty;
        wait_idle();
    }
    // From now on, the time of the first frame that differs from the empty picture.
    void arm() {
        painted_ = 0;
        want_ = Want::Paint;
    }
    double painted() const { return painted_; }
    // True once the band shows its empty picture again.
    bool empty_again() {
        want_ = Want::Check;
        wait_idle();
        return same_;
    }

private:
    enum class Want { Idle, Empty, Paint, Check };
    void wait_idle() {
        while (want_ != Want::Idle) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bool differs(const cv::Mat& f) const {
        int changed = 0;
        for (int y = 0; y < f.rows; y += 2)
            for (int x = 0; x < f.cols; x += 2) {
                const auto a = f.at<cv::Vec4b>(y, x), b = empty_.at<cv::Vec4b>(y, x);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30 && ++changed > 20) return true;
            }
        return false;
    }
    void loop() {
        bench::RootRead screen(band_[0], band_[1], band_[2], band_[3]);
        while (!stop_) {
            switch (want_.load()) {
            case Want::Idle: std::this_thread::sleep_for(std::chrono::microseconds(200)); break;
            case Want::Empty:
                empty_ = screen.read().clone();
                want_ = Want::Idle;
                break;
            case Want::Check:
                same_ = !differs(screen.read());
                want_ = Want::Idle;
                break;
            case Want::Paint: {
                const auto f = screen.read();
                const double t = now_ms();
                if (differs(f)) {
                    painted_ = t;
                    want_ = Want::Idle;
                }
                break;
            }
            }
        }
    }

    loop::Rect band_;
    cv::Mat empty_;
    std::atomic<Want> want_{Want::Idle};
    std::atomic<double> painted_{0};
    std::atomic<bool> same_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::vector<Sample> run(int threads, const std::filesystem::path& tok, const std::filesystem::path& model, double& interval_ms) {
    const loop::Rect rect{160, 820, 1280, 140};
    testing::SubtitleWindow window(rect);
    window.show_lines({});
    // The program's overlay, above the strip so that the worker never reads it.
    config::Json overlay_settings = config::defaults()["overlay"];
    overlay_settings["position"] = "above";
    const config::Settings settings(config::Json{{"overlay", overlay_settings}});
    overlay::Overlay ov(settings.section("overlay"));
    ov.set_capture(QRect(rect[0], rect[1], rect[2], rect[3]));
    PaintWatch watch({0, rect[1] - 160, rect[0] * 2 + rect[2], 160});
    watch.set_empty();

    TimedScreen* screen = nullptr;
    auto engines = bench::engines_at(tok, model, threads);
    engines.make_grabber = [&](const loop::Rect& r) {
        auto s = std::make_unique<TimedScreen>(r);
        screen = s.get();
        return s;
    };
    std::mutex mutex;
    std::atomic<bool> cleared{false};
    std::vector<std::pair<double, worker::LineReport>> reports;
    std::vector<std::pair<double, double>> captures;  // start and duration of the report's capture
    bench::WorkerRun worker_run(std::move(engines));
    worker::Worker* w = worker_run.worker();
    QObject::connect(
        w, &worker::Worker::line, w,
        [&](const worker::LineReport& r) {
            std::lock_guard lock(mutex);
            reports.emplace_back(now_ms(), r);
            captures.emplace_back(screen->last_start, screen->last_ms);
        },
        Qt::DirectConnection);
    QObject::connect(
        w, &worker::Worker::cleared, w, [&] { cleared = true; }, Qt::DirectConnection);
    // As the main window does: the line on the overlay, the overlay cleared with the strip.
    QObject::connect(w, &worker::Worker::line, &ov, [&](const worker::LineReport& r) {
        ov.set_text_h(r.text_h);
        ov.show_segments(r.segs);
    });
    QObject::connect(w, &worker::Worker::cleared, &ov, [&] { ov.clear(); });

    using testing::spin_until;
    if (const auto failure = worker_run.load()) {
        std::cerr << failure->toStdString() << "\n";
        std::exit(1);
    }
    interval_ms = w->interval * 1000;
    worker_run.start(rect);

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
            spin_until([&] { return watch.empty_again(); });
        }
        // Appear at a random moment of the capture cycle.
        const double wait_until = now_ms() + rnd->bounded(200);
        spin_until([&] { return now_ms() >= wait_until; });
        std::size_t before;
        {
            std::lock_guard lock(mutex);
            before = reports.size();
        }
        watch.arm();
        window.show_lines({line});
        const double shown = now_ms();
        spin_until([&] { return watch.painted() > 0; });
        std::lock_guard lock(mutex);
        const auto& [at, r] = reports.at(before);
        const auto [capture_start, capture] = captures[before];
        samples.push_back({at - shown, std::max(0.0, capture_start - shown), capture, r.ocr,
                           std::max(0.0, r.total - capture - r.ocr - r.mt), r.mt, watch.painted() - shown, watch.painted() - at});
    }
    worker_run.stop();
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    config::init();
    bench::ModelFolders folders{config::paths().tok_dir, config::paths().model_dir};
    std::vector<int> thread_counts{1, 2};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (folders.take(a, v)) continue;
        if (a == "--ocr") engine::set_ocr_model_dir(v);
        else if (a == "--threads")
            thread_counts = bench::thread_counts(v);
    }
    if (!folders.present()) {
        std::cerr << "no translation model in " << folders.model << " / " << folders.tok
                  << ": run scripts/fetch-models or pass --model and --tok\n";
        return 2;
    }
    for (int threads : thread_counts) {
        double interval_ms = 0;
        const auto samples = run(threads, folders.tok, folders.model, interval_ms);
        auto median_of = [&](double Sample::*f) {
            std::vector<double> v;
            for (const auto& s : samples) v.push_back(s.*f);
            return quantile(v, 0.5);
        };
        std::vector<double> latency, on_screen;
        for (const auto& s : samples) {
            latency.push_back(s.latency);
            on_screen.push_back(s.on_screen);
        }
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
            {"screen_median_ms", quantile(on_screen, 0.5)},
            {"screen_p90_ms", quantile(on_screen, 0.9)},
            {"display_ms", median_of(&Sample::display)},
        };
        std::printf(
            "threads %d: median %.1f ms, p90 %.1f ms over %zu lines; medians: wait for the capture %.1f, "
            "capture %.1f, OCR %.1f, text %.1f, translation %.1f ms\n",
            threads, double(figures["median_ms"]), double(figures["p90_ms"]), samples.size(), double(figures["wait_ms"]),
            double(figures["capture_ms"]), double(figures["ocr_ms"]), double(figures["text_ms"]),
            double(figures["translation_ms"]));
        std::printf(
            "threads %d: on the screen (the overlay's first painted frame) median %.1f ms, p90 %.1f ms; "
            "median display %.1f ms\n",
            threads, double(figures["screen_median_ms"]), double(figures["screen_p90_ms"]), double(figures["display_ms"]));
        std::printf("%s\n", figures.dump().c_str());
        std::fflush(stdout);
    }
    return 0;
}
