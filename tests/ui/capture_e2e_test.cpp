// Our own windows never reach the capture: on a private Xvfb under openbox (with xcompmgr in one
// build of this test, with the X Composite extension switched off in another), a window of the test
// shows one English line in the strip while the overlay stands at each position, with and without
// its background box, and then while the in-game panel lies over the strip. The line is translated
// exactly once: a frame with our own Turkish in it would be read, and translated, again.
#include "main_window_fixture.h"

#include "engine/ocr_models.h"
#include "engine/translator.h"
#include "overlay/overlay.h"
#include "platform/platform.h"
#include "support/log_capture.h"
#include "support/subtitle_window.h"
#include "ui/game_widget.h"
#include "ui/history_page.h"
#include "worker/program_engines.h"
#include "worker/tiny_models.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace tirven;
namespace tt = tirven::testing;

namespace {

config::Json list(const loop::Rect& r) {
    return config::Json::array({r[0], r[1], r[2], r[3]});
}

std::string log_text(const tt::LogCapture& log) {
    std::string all;
    for (const auto& l : log.lines()) all += l + '\n';
    return all;
}

// How long the test waits for the program at most: generous, for a heavily loaded machine.
constexpr int LIMIT_MS = 300000;

}  // namespace

// CAPTURE_SUITE names the build: CaptureEndToEnd, ...Composited or ...Fallback.
TEST(CAPTURE_SUITE, OurWindowsOverTheStripAreNeverRead) {
    REQUIRE_OCR_MODELS();
    const QString line = QStringLiteral("We have to leave before the storm.");
    const tt::TinyModels models(line.toStdString() + "\n");

    // The strip low on the screen, where the "bottom" position also meets it.
    const loop::Rect game{320, 820, 1280, 260};
    const loop::Rect strip{320, 920, 1280, 90};
    const QRect strip_rect(strip[0], strip[1], strip[2], strip[3]);
    tt::SubtitleWindow window(game);
    window.show_lines({line});

    tt::LogCapture log;
    tt::Fakes f;
    ui::MainWindowDeps d = f.deps();
    d.engines = worker::strip_engines([&] { return std::make_shared<engine::Translator>(models.tok, models.model); });
    tirven::testing::TestWindow w(tt::settings_with({{"rect", list(strip)},
                                                     {"rect_logical", list(strip)},
                                                     {"interval", 0.2},
                                                     {"overlay", {{"position", "over"}, {"hold_s", 0.5}}}}),
                                  std::move(d));
    w.move(0, 0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(tt::spin_until([&] { return w.models_ready(); }, LIMIT_MS)) << "models not loaded";

    int lines = 0, passes = 0;
    QObject context;
    QObject::connect(w.worker(), &worker::Worker::line, &context, [&] { ++lines; });
    QObject::connect(w.worker(), &worker::Worker::stage, &context, [&](int step) { passes += step == 0; });
    QTest::mouseClick(w.start_btn(), Qt::LeftButton);
    ASSERT_TRUE(w.running());
    ASSERT_TRUE(tt::spin_until([&] { return lines == 1 && w.overlay()->isVisible(); }, LIMIT_MS)) << log_text(log);

    const bool fallback = platform::current().captures_own_windows();
    struct Case {
        const char* name;
        const char* position;
        config::Json custom;
        int background;
        bool meets_strip;  // where our window stands over the English
    };
    std::vector<Case> cases = {
        {"over", "over", nullptr, 95, !fallback},
        {"over, no box", "over", nullptr, 0, !fallback},
        {"above", "above", nullptr, 95, false},
    };
    if (!fallback)
        cases.insert(cases.end(), {
                                      {"bottom", "bottom", nullptr, 95, true},
                                      {"bottom, no box", "bottom", nullptr, 0, true},
                                      {"custom over the strip", "custom", list(strip), 95, true},
                                      {"custom over the strip, no box", "custom", list(strip), 0, true},
                                  });
    config::SettingsSection o = w.s().section("overlay");
    const auto some_passes = [&] {
        // Enough passes that a frame with our window in it would have been read and translated.
        const int until = passes + 8;
        return tt::spin_until([&] { return passes >= until; }, LIMIT_MS);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        o.set("position", c.position);
        o.set("custom_rect", c.custom);
        o.set("background", c.background);
        w.overlay()->relayout();
        tt::sync_display();
        ASSERT_TRUE(w.overlay()->isVisible());
        EXPECT_EQ(w.overlay()->geometry().intersects(strip_rect), c.meets_strip) << "overlay at " << w.overlay()->geometry().y();
        ASSERT_TRUE(some_passes());
        EXPECT_EQ(lines, 1) << log_text(log);
    }
    if (!fallback) {
        QDir().mkpath(QStringLiteral("screenshots"));
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("screenshots/capture_e2e_custom.png"));
    }

    // The in-game panel moved onto the strip, the overlay there too.
    if (!fallback) {
        o.set("position", "over");
        w.overlay()->relayout();
        w.game()->toggle_visible();
        w.game()->move(strip[0] + 400, strip[1] + 10);
        tt::sync_display();
        ASSERT_TRUE(w.game()->isVisible());
        ASSERT_TRUE(w.game()->geometry().intersects(strip_rect));
        ASSERT_TRUE(some_passes());
        EXPECT_EQ(lines, 1) << log_text(log);
        w.game()->toggle_visible();
    }
    EXPECT_EQ(w.history()->history().size(), 1u);

    QTest::mouseClick(w.start_btn(), Qt::LeftButton);
    EXPECT_TRUE(tt::spin_until([&] { return log.contains("döngü durdu"); }, LIMIT_MS));
    w.close();
}
