// A translation run end to end from the main window, on a private Xvfb under openbox: a window of
// ours shows English subtitles, and the real grabber, OCR and a generated translation model carry
// each line to the overlay and the history; a cleared strip fades the overlay; Durdur stops.
#include "main_window_fixture.h"

#include "engine/ocr_models.h"
#include "engine/translator.h"
#include "overlay/overlay.h"
#include "support/log_capture.h"
#include "support/subtitle_window.h"
#include "text/prepare.h"
#include "ui/history_page.h"
#include "worker/program_engines.h"
#include "worker/tiny_models.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace tirven;
namespace tt = tirven::testing;

namespace {

struct Line {
    QString shown;  // as the game writes it
    std::optional<QString> speaker;
    QString en;  // as the worker hands it on
};

std::string log_text(const tt::LogCapture& log) {
    std::string all;
    for (const auto& l : log.lines()) all += l + '\n';
    return all;
}

config::Json list(const loop::Rect& r) {
    return config::Json::array({r[0], r[1], r[2], r[3]});
}

// How long the test waits for the program at most: generous, for a heavily loaded machine. The
// script waits for each report, so a slow pass only makes the test slower.
constexpr int LIMIT_MS = 300000;

}  // namespace

TEST(RunEndToEnd, SubtitlesOnTheScreenReachTheOverlayAndTheHistory) {
    REQUIRE_OCR_MODELS();
    const std::vector<Line> lines = {
        {QStringLiteral("We have to leave before the storm."), std::nullopt,
         QStringLiteral("We have to leave before the storm.")},
        {QStringLiteral("REYES: Put the weapon down."), QStringLiteral("REYES"), QStringLiteral("Put the weapon down.")},
        {QStringLiteral("Stay close to me and keep moving."), std::nullopt, QStringLiteral("Stay close to me and keep moving.")},
    };
    QString corpus;
    for (const auto& l : lines) corpus += l.shown + u'\n';
    const tt::TinyModels models(corpus.toStdString());
    // What the translator gives for each line, from a translator of its own.
    engine::Translator reference(models.tok, models.model);

    // The game's window low on the screen; the strip is its text band, the overlay above it: on
    // X11 the captures hold our own windows, and an overlay over the strip would be read back.
    const loop::Rect game{320, 640, 1280, 360};
    const loop::Rect strip{320, 760, 1280, 120};
    tt::SubtitleWindow window(game);
    window.show_lines({});

    tt::LogCapture log;
    tt::Fakes f;
    ui::MainWindowDeps d = f.deps();
    d.engines = worker::strip_engines([&] { return std::make_shared<engine::Translator>(models.tok, models.model); });
    tirven::testing::TestWindow w(
        tt::settings_with(
            {{"rect", list(strip)}, {"rect_logical", list(strip)}, {"overlay", {{"position", "above"}, {"hold_s", 0.5}}}}),
        std::move(d));
    w.move(0, 0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(tt::spin_until([&] { return w.models_ready(); }, LIMIT_MS)) << "models not loaded";

    QTest::mouseClick(w.start_btn(), Qt::LeftButton);
    ASSERT_TRUE(w.running());
    EXPECT_EQ(w.start_btn()->text(), QStringLiteral("Çeviriyi durdur"));

    std::size_t entries = 0;
    for (const Line& l : lines) {
        SCOPED_TRACE(l.shown.toStdString());
        const QString tr = reference.translate_many({text::prepare_for_mt(l.en)}).texts.at(0);
        window.show_lines({l.shown});
        ASSERT_TRUE(tt::spin_until([&] { return w.history()->history().size() > entries; }, LIMIT_MS)) << log_text(log);
        const ui::HistoryEntry& e = w.history()->history().back();
        EXPECT_EQ(e.speaker, l.speaker);
        EXPECT_EQ(e.en, l.en);
        EXPECT_EQ(e.tr, tr);
        EXPECT_EQ(w.overlay()->text(), tr);
        EXPECT_TRUE(w.overlay()->isVisible());
        if (&l == &lines[1]) {
            QDir().mkpath(QStringLiteral("screenshots"));
            QTest::qWait(400);  // the text's slide-in
            QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral("screenshots/run_e2e_overlay.png"));
        }
        entries = w.history()->history().size();

        // The subtitle goes while the game's picture moves on: the overlay fades out after the
        // hold time. (An unchanged picture is not read again, so it would not count as gone.)
        int frame = 0;
        ASSERT_TRUE(tt::spin_until(
            [&] {
                window.show_lines({}, ++frame % 2 ? 44 : 20);
                return !w.overlay()->isVisible();
            },
            LIMIT_MS))
            << log_text(log);
        EXPECT_EQ(w.history()->history().size(), entries);
    }
    EXPECT_EQ(entries, lines.size());
    EXPECT_EQ(w.history()->hist->count(), static_cast<int>(lines.size()));

    w.go(2);
    QTest::qWait(300);  // the page's fade
    w.grab().save(QStringLiteral("screenshots/run_e2e_history.png"));

    QTest::mouseClick(w.start_btn(), Qt::LeftButton);
    EXPECT_FALSE(w.running());
    EXPECT_EQ(w.start_btn()->text(), QStringLiteral("Çeviriyi başlat"));
    EXPECT_TRUE(tt::spin_until([&] { return log.contains("döngü durdu"); }, LIMIT_MS));
    w.close();
}
