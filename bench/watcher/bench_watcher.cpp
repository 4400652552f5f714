// One scan of the screen watcher on a 1920 × 1080 monitor: a game-like picture with counters that
// never change and, every few scans, a few new text blocks (a heading, a two-line notice, a sign).
// The real scan loop runs on scripted frames with the real detection and recognition and an
// instant translator, one scan right after the other. Without a display it renders offscreen;
// with one, it also times the grab of the whole screen.
//
//   bench_watcher [--ocr DIR] [--threads 1,2] [--cycles N] [--log 1]
//
// Prints, per thread count, the median and p90 of a scan whose text is unchanged (grab of the
// frame, detection, tracking) and of a scan that reads new blocks; then one JSON line.
#include "config/log.h"
#include "engine/ocr_engine.h"
#include "engine/ocr_text_reader.h"
#include "harness/backdrop.h"
#include "harness/clock.h"
#include "harness/options.h"
#include "harness/quantile.h"
#include "watcher/screen_capture.h"
#include "watcher/screen_watcher.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

using namespace tirven;
using bench::now_ms;
using bench::quantile;

namespace {

constexpr int W = 1920, H = 1080;

struct Block {
    QRect rect;
    QStringList lines;
    int px;
};

// The picture of one cycle: the steady HUD, and the cycle's blocks when `with_text`.
engine::BgrFrame picture(int cycle, bool with_text) {
    QImage img(W, H, QImage::Format_RGB888);
    QPainter p(&img);
    bench::fill_top_down(p, img.rect(), {{0, QColor(40, 60, 90)}, {0.6, QColor(90, 100, 80)}, {1, QColor(50, 45, 35)}});
    QRandomGenerator rng(7);
    for (int i = 0; i < 60; ++i)  // rocks and trees
        p.fillRect(rng.bounded(W), 500 + rng.bounded(500), 20 + rng.bounded(160), 10 + rng.bounded(120),
                   QColor(30 + rng.bounded(60), 40 + rng.bounded(60), 20 + rng.bounded(40)));
    QFont font("DejaVu Sans");
    font.setBold(true);
    const auto text = [&](const QRect& r, const QStringList& lines, int px, Qt::Alignment align) {
        font.setPixelSize(px);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(r, int(align), lines.join(u'\n'));
    };
    text({40, 30, 300, 50}, {"HP 100"}, 32, Qt::AlignLeft);
    text({1580, 1000, 320, 50}, {"AMMO 30 / 120"}, 30, Qt::AlignRight);
    text({1600, 30, 300, 40}, {"02:14"}, 30, Qt::AlignRight);
    if (with_text) {
        static const QStringList numbers = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT"};
        static const QStringList places = {"lighthouse", "old mill", "quarry", "bridge", "chapel", "market", "tower", "forest"};
        const QString place = places[cycle % places.size()];
        const std::vector<Block> blocks = {
            {{560, 200, 800, 70}, {"CHAPTER " + numbers[cycle % numbers.size()] + " COMPLETE"}, 48},
            {{60, 420, 620, 90}, {"New objective: reach the " + place, "before the storm breaks."}, 26},
            {{1300, 640, 420, 44}, {"Road to the " + place}, 28},
        };
        for (const auto& b : blocks) {
            p.fillRect(b.rect.adjusted(-10, -8, 10, 8), QColor(0, 0, 0, 140));
            text(b.rect, b.lines, b.px, Qt::AlignCenter);
        }
    }
    p.end();
    cv::Mat rgb(H, W, CV_8UC3, img.bits(), static_cast<size_t>(img.bytesPerLine()));
    engine::BgrFrame bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// Frames in turn: `quiet` scans of the HUD alone, then `loud` scans with the cycle's blocks.
class FrameCapture : public watcher::MonitorCapture {
public:
    FrameCapture(std::vector<engine::BgrFrame> frames, std::vector<double>& grabs, watcher::ScreenWatcher*& w)
        : frames_(std::move(frames)), grabs_(grabs), w_(w) {}
    std::vector<engine::ScreenMonitor> monitors() override { return {{{0, 0, W, H}, {}}, {{0, 0, W, H}, {}}}; }
    engine::BgrFrame grab(const engine::Monitor&) override {
        grabs_.push_back(now_ms());
        if (next_ >= frames_.size()) {
            w_->active = false;
            return frames_.back().clone();
        }
        return frames_[next_++].clone();  // a grab hands over a new frame
    }
    void close() noexcept override {}

private:
    std::vector<engine::BgrFrame> frames_;
    std::size_t next_ = 0;
    std::vector<double>& grabs_;
    watcher::ScreenWatcher*& w_;
};

class InstantTranslator : public engine::TranslatorApi {
public:
    engine::Translation translate_many(const QStringList& texts) override {
        engine::Translation t;
        for (const auto& s : texts) t.texts << QStringLiteral("çeviri: ") + s;
        return t;
    }
    int threads() const override { return 1; }
};

// The watcher's log lines on standard error (--log 1).
struct StderrHandler : log::Handler {
    void write(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::vector<int> thread_counts{1, 2};
    int cycles = 6;
    std::filesystem::path ocr = std::filesystem::path(TIRVEN_SOURCE_DIR) / "models" / "ocr-test";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--ocr") ocr = v;
        else if (a == "--cycles")
            cycles = std::stoi(v);
        else if (a == "--log" && v == "1") {
            log::set_level("root", log::Level::Info);
            log::set_handlers({std::make_shared<StderrHandler>()});
        } else if (a == "--threads")
            thread_counts = bench::thread_counts(v);
    }
    engine::set_ocr_model_dir(ocr);

    // Per cycle: 3 scans of the HUD alone (the first ones warm up), then 3 with the blocks; the
    // second of those reads them.
    std::vector<engine::BgrFrame> frames;
    std::vector<int> kind;  // 0: unchanged text, 1: new blocks read, -1: not counted
    for (int c = 0; c < cycles; ++c) {
        const engine::BgrFrame quiet = picture(c, false), loud = picture(c, true);
        for (int i = 0; i < 3; ++i) frames.push_back(quiet), kind.push_back(c == 0 ? -1 : 0);
        for (int i = 0; i < 3; ++i) frames.push_back(loud), kind.push_back(i == 1 ? (c == 0 ? -1 : 1) : 0);
    }

    nlohmann::json out;
    for (int threads : thread_counts) {
        std::vector<double> grabs;
        watcher::ScreenWatcher* w = nullptr;
        watcher::WatchEngines engines;
        engines.make_reader = [threads](std::optional<int>, bool) {
            return std::make_shared<engine::OcrTextReader>(threads, false);
        };
        engines.make_capture = [&] { return std::make_unique<FrameCapture>(frames, grabs, w); };
        auto translator = std::make_shared<InstantTranslator>();
        watcher::ScreenWatcher watcher([translator] { return translator; }, engines);
        w = &watcher;
        int shown = 0;
        QObject::connect(&watcher, &watcher::ScreenWatcher::show,
                         [&](const QList<watcher::PopupItem>& items) { shown = std::max(shown, int(items.size())); });
        watcher.interval = 1e-6;
        watcher.gen = watcher.gen + 1;
        watcher.active = true;
        watcher.run();

        std::vector<double> unchanged, fresh;
        for (std::size_t i = 0; i + 1 < grabs.size() && i < kind.size(); ++i) {
            const double ms = grabs[i + 1] - grabs[i];
            if (kind[i] == 0) unchanged.push_back(ms);
            if (kind[i] == 1) fresh.push_back(ms);
        }
        std::printf("threads %d: unchanged text %.0f ms (p90 %.0f), new blocks %.0f ms (p90 %.0f); up to %d popups\n", threads,
                    quantile(unchanged, 0.5), quantile(unchanged, 0.9), quantile(fresh, 0.5), quantile(fresh, 0.9), shown);
        out[std::to_string(threads)] = {
            {"unchanged_ms", quantile(unchanged, 0.5)}, {"new_blocks_ms", quantile(fresh, 0.5)}, {"popups", shown}};
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        watcher::ScreenCapture screen;
        const auto mon = screen.monitors().at(1).area;
        std::vector<double> ms;
        for (int i = 0; i < 20; ++i) {
            const double t0 = now_ms();
            screen.grab(mon);
            ms.push_back(now_ms() - t0);
        }
        std::printf("grab of the %dx%d monitor: %.1f ms\n", mon.width, mon.height, quantile(ms, 0.5));
        out["grab_ms"] = quantile(ms, 0.5);
    }
    std::cout << out.dump() << std::endl;
    return 0;
}
