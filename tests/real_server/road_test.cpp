// The quality mode's road of a subtitle line through the main window with a real llama.cpp
// server: a window of ours shows English subtitles, the real grabber and OCR read them, the fast
// translator (a generated model) gives the draft, and the server's answer replaces it on the
// overlay, in the history and on the LAN viewer's stream.
#include "main_window_fixture.h"
#include "real_install.h"

#include "config/pyfmt.h"
#include "engine/llm_translator.h"
#include "engine/ocr_models.h"
#include "engine/translator.h"
#include "overlay/overlay.h"
#include "remote/loopback_client.h"
#include "support/log_capture.h"
#include "support/proc_stat.h"
#include "support/subtitle_window.h"
#include "text/prepare.h"
#include "ui/dashboard_page.h"
#include "ui/history_page.h"
#include "worker/program_engines.h"
#include "worker/tiny_models.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tirven;
namespace tt = tirven::testing;

namespace {

config::Json list(const loop::Rect& r) {
    return config::Json::array({r[0], r[1], r[2], r[3]});
}

// The viewer message of one line without a speaker, up to its time.
std::string viewer_segs(const QString& tr) {
    return "{\"segs\": [[null, " + pyfmt::json_string(tr, false) + "]]";
}

std::string log_text(const tt::LogCapture& log) {
    std::string all;
    for (const auto& l : log.lines()) all += l + '\n';
    return all;
}

}  // namespace

TEST_F(RealServer, TheDraftIsShownFirstAndTheServersAnswerReplacesIt) {
    REQUIRE_OCR_MODELS();
    const QStringList lines = {QStringLiteral("We have to leave before the storm."), QStringLiteral("Where is the car?"),
                               QStringLiteral("Stay close to me and keep moving.")};
    const tt::TinyModels models(lines.join(u'\n').toStdString());
    engine::Translator reference(models.tok, models.model);

    const loop::Rect game{320, 640, 1280, 360};
    const loop::Rect strip{320, 760, 1280, 120};
    tt::SubtitleWindow window(game);
    window.show_lines({});

    tt::Fakes f;
    ui::MainWindowDeps d = f.deps();
    d.engines = worker::strip_engines([&] { return std::make_shared<engine::Translator>(models.tok, models.model); }, config);
    d.engines.make_quality = [&](std::shared_ptr<engine::TranslatorApi> fallback) -> std::shared_ptr<engine::TranslatorApi> {
        auto quality = std::make_shared<engine::LlmTranslator>(config, tt::patient_timing());
        quality->set_fallback(std::move(fallback));
        return quality;
    };
    d.llm = &config;
    const int lan_port = tt::free_loopback_port();
    tirven::testing::TestWindow w(tt::settings_with({{"rect", list(strip)},
                                                     {"rect_logical", list(strip)},
                                                     {"mt_engine", "quality"},
                                                     {"overlay", {{"position", "above"}, {"hold_s", 0.5}}},
                                                     {"remote", {{"enabled", true}, {"port", lan_port}}}}),
                                  std::move(d));
    w.move(0, 0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(tt::spin_until([&] { return w.models_ready(); }, 180000)) << log_text(logs);
    EXPECT_TRUE(w.dash()->e_info->text().startsWith(QStringLiteral("Çeviri: Gemma 4 12B (ekran kartı)")))
        << w.dash()->e_info->text().toStdString();
    EXPECT_TRUE(logs.contains("INFO engine: kaliteli mod hazır (")) << log_text(logs);

    // The small model often answers within the 300 ms wait; the road under test is the draft's.
    w.worker()->draft_ms = 1;
    std::vector<worker::LineReport> shown, refined;
    QObject::connect(w.worker(), &worker::Worker::line, &w, [&](const worker::LineReport& r) { shown.push_back(r); });
    QObject::connect(w.worker(), &worker::Worker::refined, &w, [&](const worker::LineReport& r) { refined.push_back(r); });
    tt::LoopbackClient viewer(lan_port);
    ASSERT_TRUE(viewer.connected());
    viewer.get("/events");
    ASSERT_TRUE(viewer.read_contains("text/event-stream"));

    QTest::mouseClick(w.start_btn(), Qt::LeftButton);
    ASSERT_TRUE(w.running());
    int from_model = 0;
    for (const QString& en : lines) {
        SCOPED_TRACE(en.toStdString());
        const QString draft = reference.translate_many({text::prepare_for_mt(en)}).texts.at(0);
        const auto before = w.history()->history().size();
        const auto broken = logs.count("kaliteli mod bozuk çıktı verdi");
        const std::size_t stream_from = viewer.received().size();
        window.show_lines({en});
        ASSERT_TRUE(tt::spin_until([&] { return !shown.empty() && shown.back().en == en; }, 60000)) << log_text(logs);
        const worker::LineReport line = shown.back();
        EXPECT_TRUE(line.draft);
        ASSERT_EQ(line.segs.size(), 1);
        EXPECT_EQ(line.segs[0].tr, draft);

        // The server's answer for the same line; the quality translator's own fallback gives the
        // draft's text again when it rejects the small model's answer as broken.
        ASSERT_TRUE(tt::spin_until([&] { return !refined.empty() && refined.back().id == line.id; }, 180000)) << log_text(logs);
        const worker::LineReport better = refined.back();
        ASSERT_EQ(better.segs.size(), 1);
        const QString tr = better.segs[0].tr;
        const bool rejected = logs.count("kaliteli mod bozuk çıktı verdi") > broken;
        if (rejected) {
            EXPECT_EQ(tr, draft);
        } else {
            EXPECT_NE(tr, draft);
            ++from_model;
        }
        EXPECT_EQ(better.en, en);
        EXPECT_GT(better.mt, 0.0);
        EXPECT_TRUE(tt::spin_until([&] { return w.overlay()->text() == tr; }, 20000)) << w.overlay()->text().toStdString();
        // The history keeps one entry where the line and its refinement repeat the last one.
        EXPECT_LE(w.history()->history().size(), before + 1);
        EXPECT_EQ(w.history()->history().back().tr, tr);
        for (const ui::HistoryEntry& e : w.history()->history()) {
            if (e.en == en) {
                EXPECT_EQ(e.tr, tr) << "the refinement replaces the draft's entry";
            }
        }
        ASSERT_TRUE(viewer.read_until([&](const std::string& in) {
            const auto at_draft = in.find(viewer_segs(draft), stream_from);
            return at_draft != std::string::npos && in.find(viewer_segs(tr), at_draft + 1) != std::string::npos;
        })) << "the stream carries the draft, then the refinement:\n"
            << viewer.received();
        EXPECT_TRUE(logs.contains("INFO worker: [iyileştirildi ")) << log_text(logs);

        // The subtitle goes while the picture moves on; the overlay fades after the hold time.
        int frame = 0;
        ASSERT_TRUE(tt::spin_until(
            [&] {
                window.show_lines({}, ++frame % 2 ? 44 : 20);
                return !w.overlay()->isVisible();
            },
            60000))
            << log_text(logs);
    }
    EXPECT_GE(from_model, 2) << "most lines are the model's: " << log_text(logs);
    EXPECT_FALSE(logs.contains("kaliteli çeviri başarısız")) << log_text(logs);

    QTest::mouseClick(w.start_btn(), Qt::LeftButton);
    EXPECT_FALSE(w.running());
    const int pid = std::static_pointer_cast<engine::LlmTranslator>(w.worker()->translator())->server_pid();
    w.close();
    EXPECT_TRUE(tt::spin_until([&] { return tt::ended(pid); }, 20000)) << "the server ends with the window";
}
