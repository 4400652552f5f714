#pragma once
// Scripted scans of a monitor for screen-watcher tests: what the detector finds in each scan and
// what the reader reads in each box, with virtual time.
#include "printers.h"
#include "support/fake_translator.h"
#include "watcher/screen_watcher.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <set>
#include <string>
#include <vector>

namespace tirven::testing {

using text::OcrItem;
using text::TextBox;

// One text on the screen: its detected box in monitor pixels and the line read in it.
struct Text {
    watcher::Box box;
    QString line;
    double conf = 0.95;
};
using Scan = std::vector<Text>;

struct WatchScript {
    std::vector<Scan> scans;
    std::size_t next = 0;                          // the scan the next grab shows
    std::set<std::size_t> failing;                 // scans whose grab throws
    std::function<void(std::size_t)> before_grab;  // called with the scan's index before its grab
    watcher::ScreenWatcher* watcher = nullptr;
    int reads = 0;
    std::vector<engine::Monitor> grabbed;  // the monitor of every grab
    bool closed = false;                   // the capture was closed
    const Scan* current = nullptr;
};

// The box of text i of a scan is painted (i + 1, 77, 0), so a crop tells which texts it holds.
inline cv::Vec3b mark(std::size_t i) {
    return {static_cast<uchar>(i + 1), 77, 0};
}

class ScriptedCapture : public watcher::MonitorCapture {
public:
    ScriptedCapture(WatchScript& s, std::vector<engine::ScreenMonitor> monitors) : s_(s), monitors_(std::move(monitors)) {}
    std::vector<engine::ScreenMonitor> monitors() override { return monitors_; }
    engine::BgrFrame grab(const engine::Monitor& m) override {
        s_.grabbed.push_back(m);
        static const Scan nothing;
        if (s_.next >= s_.scans.size()) {
            s_.watcher->active = false;  // the script is over: the run ends after this scan
            s_.current = &nothing;
            return engine::BgrFrame(m.height, m.width, CV_8UC3, cv::Scalar::all(0));
        }
        const std::size_t i = s_.next++;
        if (s_.before_grab) s_.before_grab(i);
        if (s_.failing.contains(i)) throw std::runtime_error("grab failed");
        s_.current = &s_.scans[i];
        engine::BgrFrame frame(m.height, m.width, CV_8UC3, cv::Scalar::all(0));
        for (std::size_t t = 0; t < s_.current->size(); ++t) {
            const watcher::Box& b = (*s_.current)[t].box;
            const cv::Rect r = cv::Rect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0) & cv::Rect(0, 0, m.width, m.height);
            frame(r).setTo(mark(t));
        }
        return frame;
    }
    void close() noexcept override { s_.closed = true; }

private:
    WatchScript& s_;
    std::vector<engine::ScreenMonitor> monitors_;
};

class ScriptedReader : public engine::TextReader {
public:
    explicit ScriptedReader(WatchScript& s) : s_(s) {}
    std::vector<TextBox> detect(const engine::BgrFrame&) override {
        std::vector<TextBox> boxes;
        for (const Text& t : *s_.current) boxes.push_back(t.box);
        return boxes;
    }
    // One item per text whose marked pixels the crop holds, where they lie in the crop.
    std::vector<OcrItem> read(const engine::BgrFrame& crop) override {
        ++s_.reads;
        std::vector<OcrItem> items;
        for (std::size_t t = 0; t < s_.current->size(); ++t) {
            cv::Mat mask;
            cv::inRange(crop, mark(t), mark(t), mask);
            if (cv::countNonZero(mask) == 0) continue;
            const cv::Rect r = cv::boundingRect(mask);
            const Text& text = (*s_.current)[t];
            items.push_back({r.y + r.height / 2.0, double(r.x), text.line, text.conf, double(r.height), double(r.x + r.width)});
        }
        return items;
    }
    QString device() const override { return QStringLiteral("CPU"); }

private:
    WatchScript& s_;
};

inline const engine::ScreenMonitor SECOND_MONITOR{{1920, 200, 1280, 720}, "HDMI-1"};

// Runs scripted scans of a monitor at (1920, 200) and records the watcher's signals as texts.
struct WatchHarness {
    WatchScript script;
    std::shared_ptr<FakeTranslator> translator = std::make_shared<FakeTranslator>();
    std::shared_ptr<engine::TranslatorApi> given = translator;  // what the getter returns
    double t = 5000.0;                                          // virtual time: a pause advances it at once
    std::vector<double> sleeps;                                 // every pause
    std::unique_ptr<watcher::ScreenWatcher> w;
    int readers_made = 0;
    std::function<void()> fail_start;  // throws in the capture's making when set
    std::vector<std::string> events;
    std::vector<QList<watcher::PopupItem>> shows;

    static std::string item_text(const watcher::PopupItem& p) {
        QStringList tr;
        for (const auto& s : p.segs) tr << s.tr;
        return "#" + std::to_string(p.id) + " " + std::to_string(p.rect.x()) + "," + std::to_string(p.rect.y()) + "," +
               std::to_string(p.rect.width()) + "," + std::to_string(p.rect.height()) + " " + tr.join(" | ").toStdString();
    }

    WatchHarness() {
        watcher::WatchEngines e;
        e.make_reader = [this](std::optional<int> threads, bool) {
            EXPECT_EQ(threads, 2);
            ++readers_made;
            return std::make_shared<ScriptedReader>(script);
        };
        e.make_capture = [this] {
            if (fail_start) fail_start();
            return std::make_unique<ScriptedCapture>(
                script, std::vector<engine::ScreenMonitor>{{{0, 0, 3200, 1080}, {}}, SECOND_MONITOR});
        };
        loop::Clock clock{[this] { return t; },
                          [this](double seconds, loop::Wake&, auto&) {
                              sleeps.push_back(seconds);
                              t += seconds;
                          }};
        w = std::make_unique<watcher::ScreenWatcher>([this] { return given; }, e, clock);
        script.watcher = w.get();
        QObject::connect(w.get(), &watcher::ScreenWatcher::show, [this](const QList<watcher::PopupItem>& items) {
            shows.push_back(items);
            std::string text = "show";
            for (const auto& p : items) text += " " + item_text(p);
            events.push_back(text);
        });
        QObject::connect(w.get(), &watcher::ScreenWatcher::failed,
                         [this](const QString& m) { events.push_back("failed " + m.toStdString()); });
    }

    void run(std::vector<Scan> scans, std::optional<watcher::Box> exclude = std::nullopt, double interval = 1.0) {
        script.scans = std::move(scans);
        script.next = 0;
        w->exclude = exclude;
        w->interval = interval;
        w->gen = w->gen + 1;
        w->active = true;
        w->run();
    }
};

}  // namespace tirven::testing
