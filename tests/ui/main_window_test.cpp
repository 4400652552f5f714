// The main window built for real with fake engines: construction, engine choices, adapters,
// navigation with its fades and shortcuts, combo fitting, the About page and the closing.
#include "main_window_fixture.h"

#include "engine/ocr_engine.h"
#include "overlay/overlay.h"
#include "overlay/position_dragger.h"
#include "overlay/region_picker.h"
#include "support/log_capture.h"
#include "ui/about_page.h"
#include "ui/dashboard_page.h"
#include "ui/game_widget.h"
#include "ui/model_files.h"
#include "ui/status_badge.h"
#include "ui/theme.h"
#include "ui/toggle.h"
#include "watcher/screen_watcher.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGraphicsEffect>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>
#include <QThread>

#include <algorithm>

using namespace tirven;
using tirven::testing::Fakes;
using tirven::testing::settings_with;

namespace {

// Runs the event loop while it waits, since the worker's report comes from another thread and is
// delivered only there. Returns false after 20 s, so callers wrap it in an ASSERT.
bool wait_ready(const tirven::testing::TestWindow& w) {
    return QTest::qWaitFor([&] { return w.models_ready(); }, 20000);
}

// Shortcuts work only in the active window, so tests that press keys or look at visible widgets
// start here. A failed ASSERT leaves only this helper: the test is marked as failed but carries
// on.
void show_active(tirven::testing::TestWindow& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// A key pressed in the window; a window the test opened may have taken the focus.
void press(tirven::testing::TestWindow& w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Sent to the native window and not to a chosen widget, so the key goes through the window's
    // own focus and shortcut handling.
    QTest::keyClick(w.windowHandle(), key, mods);
}

// Looks at every page, not just the current one: a page left in the middle of its fade could keep
// its effect while hidden.
bool no_page_effect(const tirven::testing::TestWindow& w) {
    for (int i = 0; i < w.stack()->count(); ++i)
        if (w.stack()->widget(i)->graphicsEffect()) return false;
    return true;
}

void save_screenshot(QWidget& w, const QString& name) {
    // Relative to the working directory. The theme is part of the file name, so runs in different
    // themes do not overwrite each other's pictures.
    QDir().mkpath(QStringLiteral("screenshots"));
    w.grab().save(QStringLiteral("screenshots/") + name + u'_' + ui::THEME() + QStringLiteral(".png"));
}

}  // namespace

TEST(MainWindowBuild, HiddenAndLoadingUntilTheWorkerIsReady) {
    // The window's dependencies keep pointers into the fakes, so here and in the other tests the
    // fakes are declared first and destroyed last.
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    EXPECT_FALSE(w.isVisible());
    // A report queued by a worker thread is delivered only when the event loop runs, and this test
    // first runs it in wait_ready. The loading state is therefore seen however fast the fake
    // engines load.
    EXPECT_FALSE(w.models_ready());
    EXPECT_FALSE(w.start_btn()->isEnabled());
    EXPECT_TRUE(w.ps_btn()->isEnabled());
    EXPECT_EQ(w.badge()->text()->text(), QStringLiteral("Model yükleniyor…"));
    EXPECT_EQ(w.stack()->currentIndex(), 0);
    EXPECT_TRUE(w.nav()->button(0)->isChecked());
    EXPECT_EQ(w.title()->text(), QStringLiteral("Kontrol Paneli"));
    EXPECT_EQ(w.subtitle()->text(), QStringLiteral("Canlı çeviri, hız ve ayarların özeti"));
    EXPECT_EQ(w.objectName(), QStringLiteral("root"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tirven"));
    EXPECT_EQ(w.stack()->count(), 5);
    EXPECT_TRUE(no_page_effect(w));
    // Checked along with isRunning below, because a thread that was never started is not finished
    // either.
    EXPECT_FALSE(w.thread()->isFinished());
    EXPECT_TRUE(w.thread()->isRunning() && w.thread2()->isRunning() && w.wthread()->isRunning());
    EXPECT_FALSE(w.overlay()->isVisible() || w.overlay2()->isVisible() || w.game()->isVisible());
    EXPECT_FALSE(w.picker()->isVisible() || w.dragger()->isVisible());
    EXPECT_FALSE(w.hold_timer()->isActive() || w.max_timer()->isActive());
    EXPECT_TRUE(w.hold_timer()->isSingleShot() && w.max2()->isSingleShot());

    ASSERT_TRUE(wait_ready(w));
    // Time for a second load, if one were wrongly under way, to reach the counter before it is
    // read.
    QTest::qWait(50);
    EXPECT_EQ(f.readers.load(), 1);  // one load, by the main worker only
    EXPECT_TRUE(w.start_btn()->isEnabled());
    EXPECT_EQ(w.badge()->text()->text(), QStringLiteral("Hazır"));
    EXPECT_TRUE(w.dash()->e_state->text().contains(QStringLiteral("Hazır — ")));
    EXPECT_TRUE(w.dash()->e_state->text().contains(QStringLiteral(" sn'de yüklendi")));
    // "CPU" is what the fake reader gives as its device, so the line shows the text of the engine
    // in use and not a fixed word.
    EXPECT_EQ(w.dash()->e_info->text(), QStringLiteral("Çeviri: OPUS-MT (işlemci)\nYazı okuma: CPU · Tümü bu bilgisayarda"));
    EXPECT_EQ(w.worker2()->translator(), w.worker()->translator());  // shared, never loaded twice
    EXPECT_NE(w.worker()->translator(), nullptr);
}

TEST(MainWindowBuild, AFailedLoadShowsTheErrorAndKeepsStartDisabled) {
    Fakes f;
    f.load_fails = true;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    // Waits on the badge, as models_ready stays false after a failed load and wait_ready would use
    // up its whole 20 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.badge()->text()->text() == QStringLiteral("Hata"); }, 20000));
    EXPECT_FALSE(w.models_ready());
    EXPECT_FALSE(w.start_btn()->isEnabled());
    // The text after the colon is that of the exception thrown by the fake make_reader on the
    // worker's side.
    EXPECT_TRUE(w.dash()->e_state->text().contains(QStringLiteral("Model yüklenemedi: okuma modeli yok")));
    EXPECT_TRUE(w.dash()->e_state->text().contains(ui::C()["err"]));
}

TEST(MainWindowBuild, ALoadFailedForWantOfAModelNamesItAndTheCommand) {
    Fakes f;
    f.load_fails = true;
    ui::MainWindowDeps d = f.deps();
    // Only the list of missing files is replaced; the reader still throws. When the list has
    // entries, the message built from them takes the place of the exception's text.
    d.missing_models = [] { return QStringList{QStringLiteral("yazı tanıma (OCR) modeli")}; };
    tirven::testing::TestWindow w(settings_with(), d);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.badge()->text()->text() == QStringLiteral("Hata"); }, 20000));
    const QString state = w.dash()->e_state->text();
    EXPECT_TRUE(state.contains(QStringLiteral("Eksik: yazı tanıma (OCR) modeli."))) << state.toStdString();
    EXPECT_TRUE(state.contains(QStringLiteral("scripts/fetch-models --from KLASÖR"))) << state.toStdString();
    EXPECT_FALSE(state.contains(QStringLiteral("okuma modeli yok"))) << state.toStdString();
}

TEST(ModelFiles, EveryMissingModelIsNamed) {
    tirven::testing::TempDir dir;
    const ui::ModelFolders folders{dir / "en-tr", dir / "en-tr-tok", dir / "ocr"};
    // One byte is enough, because the check looks at which files are there and not at what they
    // hold.
    const auto put = [&](const std::filesystem::path& p) { tirven::testing::write_file(p, "x"); };
    const QString mt = QStringLiteral("çeviri modeli"), ocr = QStringLiteral("yazı tanıma (OCR) modeli");
    EXPECT_EQ(ui::missing_models(folders), (QStringList{mt, ocr}));
    // The translation model is spread over two folders: model.bin in one, and the two .spm files
    // with vocab.json in the other. It counts as missing until all four are there.
    put(folders.model_dir / "model.bin");
    for (const char* f : {"source.spm", "target.spm"}) put(folders.tok_dir / f);
    EXPECT_EQ(ui::missing_models(folders), (QStringList{mt, ocr}));  // no vocabulary yet
    put(folders.tok_dir / "vocab.json");
    // The OCR model is a pair, so the detection file alone still leaves it reported.
    put(folders.ocr_dir / engine::DET_MODEL_FILE);
    EXPECT_EQ(ui::missing_models(folders), (QStringList{ocr}));  // detection without recognition
    put(folders.ocr_dir / engine::REC_MODEL_FILE);
    EXPECT_TRUE(ui::missing_models(folders).isEmpty());
    // All missing models share one sentence, joined by commas, followed by the command that
    // fetches them.
    EXPECT_EQ(ui::missing_models_text({mt, ocr}),
              QStringLiteral("Eksik: çeviri modeli, yazı tanıma (OCR) modeli. Program klasöründe scripts/fetch-models "
                             "komutunu çalıştır; dosyaları elle indirdiysen scripts/fetch-models --from KLASÖR ile kur."));
}

// The worker uses the card only when the setting is "gpu" and a card is available. The watcher
// follows availability alone: with "cpu" and a card present it still gets true.
TEST(MainWindowBuild, EngineChoicesReachTheWorkerWatcherAndEngine) {
    const struct {
        const char* device;
        bool gpu;
        bool worker_gpu, watcher_gpu;
    } rows[] = {
        {"auto", true, false, true}, {"gpu", true, true, true},     {"gpu", false, false, false},
        {"cpu", true, false, true},  {"auto", false, false, false},
    };
    for (const auto& r : rows) {
        Fakes f;
        f.gpu = r.gpu;
        tirven::testing::TestWindow w(settings_with({{"ocr_device", r.device}}), f.deps());
        EXPECT_EQ(w.worker()->use_gpu, r.worker_gpu) << r.device << r.gpu;
        EXPECT_EQ(w.watcher()->use_gpu, r.watcher_gpu) << r.device << r.gpu;
        EXPECT_EQ(w.has_gpu(), r.gpu);
    }

    Fakes f;
    tirven::testing::TestWindow w(settings_with({{"mt_engine", "quality"}, {"llm_model", "12b"}, {"game_first", false}}),
                                  f.deps());
    EXPECT_EQ(w.worker()->mt_engine, worker::MtEngine::Quality);
    // The window writes these choices into the LlmConfig it was handed by pointer, so they are
    // read back from the fakes.
    EXPECT_EQ(f.llm.llm_pref, "12b");
    EXPECT_FALSE(f.llm.game_first);

    Fakes g;
    config::Json doc = config::defaults();
    // The keys are erased from a full document because settings_with would merge the defaults back
    // in. This reaches the fallbacks used for a document without them: game first, and the fast
    // engine.
    doc.erase("game_first");
    doc.erase("mt_engine");
    tirven::testing::TestWindow plain{config::Settings(doc), g.deps()};
    EXPECT_TRUE(g.llm.game_first);
    EXPECT_EQ(plain.worker()->mt_engine, worker::MtEngine::Fast);

    // The stored text is compared exactly: the word with a capital is no engine's.
    Fakes h;
    tirven::testing::TestWindow capital(settings_with({{"mt_engine", "Quality"}}), h.deps());
    EXPECT_EQ(capital.worker()->mt_engine, worker::MtEngine::Fast);
}

TEST(MainWindowBuild, LanViewerPortOutOfRangeIsLoggedAndTheWindowBuilt) {
    // Below, above and far outside the range of a port. 1e300 fits no integer type, so converting
    // it without a range check first would be undefined behaviour.
    for (const auto& port : {config::Json(0), config::Json(70000), config::Json(-5), config::Json(1e300)}) {
        tirven::testing::LogCapture log;
        Fakes f;
        tirven::testing::TestWindow w(settings_with({{"remote", {{"enabled", true}, {"port", port}}}}), f.deps());
        // Logged once and no exception leaves the constructor: a bad port costs the user the
        // viewer, not the program.
        EXPECT_EQ(log.count("ERROR ui: uzak ekran başlatılamadı"), 1) << port.dump();
        EXPECT_FALSE(w.remote()->running());
        EXPECT_THROW(w.remote()->start(), remote::StartError);  // the page's start fails as clearly
    }
}

TEST(MainWindowBuild, LanViewerStartsWhenEnabledAndAPortInUseIsLogged) {
    QTcpServer taken;
    // Port 0 lets the system pick a free one, which this server then holds. It listens on the
    // loopback address, the same one the fixture gives the window's server, so the two really
    // collide.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    {
        tirven::testing::LogCapture log;
        Fakes f;
        tirven::testing::TestWindow w(settings_with({{"remote", {{"enabled", true}, {"port", taken.serverPort()}}}}), f.deps());
        EXPECT_EQ(log.count("ERROR ui: uzak ekran başlatılamadı"), 1);
        EXPECT_FALSE(w.remote()->running());
        // A failed start must not switch the setting off, or the viewer would stay off at later
        // starts when the port is free again.
        EXPECT_TRUE(w.s().section("remote").get_bool("enabled"));  // left as the user set it
    }
    // Read before close(), because serverPort() is 0 once the server no longer listens.
    const quint16 free_port = taken.serverPort();
    taken.close();
    Fakes f;
    tirven::testing::TestWindow w(settings_with({{"remote", {{"enabled", true}, {"port", free_port}}}}), f.deps());
    EXPECT_TRUE(w.remote()->running());
    EXPECT_EQ(w.remote()->port(), free_port);
    w.close();
    EXPECT_FALSE(w.remote()->running());

    Fakes g;
    config::Json remote_without_port = {{"enabled", false}};
    config::Json doc = config::defaults();
    // Assigning replaces the whole section, where a merge would keep the default port. The window
    // then has to supply 8765 itself.
    doc["remote"] = remote_without_port;
    tirven::testing::TestWindow defaults{config::Settings(doc), g.deps()};
    EXPECT_EQ(defaults.remote()->port(), 8765);
    EXPECT_FALSE(defaults.remote()->running());
}

TEST(MainWindowAdapters, WaitingFailuresAndEscaping) {
    tirven::testing::LogCapture log;
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    ASSERT_TRUE(wait_ready(w));
    // The signals are emitted from the test's thread, which is also the window's, so its slots run
    // inside the emit and the checks can follow at once. Repeats must leave the same text.
    for (int i = 0; i < 3; ++i) emit w.worker()->waiting();
    EXPECT_EQ(w.dash()->en_line->text(), QStringLiteral("Altyazı bekleniyor…"));

    // Remembered to show that a failure of the second region goes to the log only and leaves the
    // main status line alone.
    const QString state = w.dash()->e_state->text();
    emit w.worker2()->failed(QStringLiteral("ikinci bozuldu"));
    EXPECT_TRUE(log.contains("WARNING ui: ikinci alan: ikinci bozuldu"));
    EXPECT_EQ(w.dash()->e_state->text(), state);

    // The status line is rich text, with a coloured dot in a span, so the message has to be
    // escaped before it is put in. Unescaped, the word would turn bold and the tags would vanish.
    emit w.watcher()->failed(QStringLiteral("<b>ekran</b> & okunamadı"));
    EXPECT_EQ(w.dash()->e_state->text(), QStringLiteral("<span style='color:") + ui::C()["warn"] +
                                             QStringLiteral("'>●</span> &lt;b&gt;ekran&lt;/b&gt; &amp; okunamadı"));
    EXPECT_EQ(w.dash()->en_line->textFormat(), Qt::PlainText);
    EXPECT_EQ(w.dash()->tr_line->textFormat(), Qt::PlainText);
    // The ready report's engine text may hold an error's text: shown as typed, never as markup.
    emit w.worker()->ready(
        worker::ReadyReport{4.25, 2, QStringLiteral("CPU"), QStringLiteral("OPUS-MT (kaliteli mod açılamadı: <i>yok</i>)")});
    EXPECT_EQ(w.dash()->e_info->textFormat(), Qt::PlainText);
    EXPECT_TRUE(w.dash()->e_info->text().contains(QStringLiteral("<i>yok</i>")));
    // 4.25 has an exact binary value, so this is a true tie: rounding half to even gives 4.2,
    // where rounding half up would give 4.3.
    EXPECT_TRUE(w.dash()->e_state->text().contains(QStringLiteral("Hazır — 4.2 sn'de yüklendi")));  // half to even
}

TEST(MainWindowDashboard, AreaAndIntervalRows) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with({{"interval", 0.05}}), f.deps());
    EXPECT_EQ(w.dash()->area_lbl->text(), QStringLiteral("Seçilmedi"));
    EXPECT_EQ(w.dash()->int_lbl->text(), QStringLiteral("0.05 sn"));
    const auto buttons = w.dash()->findChildren<QPushButton*>(QStringLiteral("stepper"));
    ASSERT_EQ(buttons.size(), 2);
    // The two buttons share an object name, so they are told apart by their text and not by the
    // order in which they were created.
    QPushButton* minus = buttons[0]->text() == QStringLiteral("+") ? buttons[1] : buttons[0];
    QPushButton* plus = minus == buttons[0] ? buttons[1] : buttons[0];
    minus->click();
    // 0.05 is the lower end, so the minus button leaves it as it is.
    EXPECT_EQ(w.s().top().get_real("interval"), 0.05);
    plus->click();
    plus->click();
    // Compared exactly on purpose. Adding 0.05 twice to 0.05 in doubles gives 0.15000000000000002,
    // so the value must be rounded after a step or the settings file would collect such tails.
    EXPECT_EQ(w.s().top().get_real("interval"), 0.15);
    EXPECT_EQ(w.worker()->interval.load(), 0.15);
    EXPECT_EQ(w.dash()->int_lbl->text(), QStringLiteral("0.15 sn"));
    // The step itself has saved the file; the window has not been closed.
    EXPECT_NE(tirven::testing::read_file(f.settings_path).find("\"interval\": 0.15"), std::string::npos);

    Fakes g;
    // The rectangle is x, y, width, height, and the label shows only the last two.
    tirven::testing::TestWindow with_strip(settings_with({{"rect", {100, 940, 1720, 140}}}), g.deps());
    EXPECT_EQ(with_strip.dash()->area_lbl->text(), QStringLiteral("1720 × 140 px"));
}

TEST(MainWindowDashboard, ALongUnbrokenLineKeepsTheControlsInSight) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    show_active(w);
    // Three hundred letters without a space give word wrap no place to break. If the label asked
    // for its full text width, the page would grow and push the controls out to the right.
    const QString run = QString(300, u'M');
    w.dash()->en_line->setText(run);
    w.dash()->tr_line->setText(run);
    QTest::qWait(50);
    const QWidget* viewport = w.dash()->viewport();
    EXPECT_LE(w.dash()->widget()->width(), viewport->width());
    // The right edge of each control, in viewport coordinates. An object name is printed on
    // failure to tell which one was cut off.
    for (const QWidget* control : std::initializer_list<const QWidget*>{w.dash()->area_btn, w.dash()->dev, w.dash()->mtq})
        EXPECT_LE(control->mapTo(viewport, QPoint(control->width(), 0)).x(), viewport->width())
            << control->objectName().toStdString();
}

// Each row merges its changes over the defaults and compares what the card shows. An unknown
// device such as "tpu" shows as automatic, an unknown engine as the fast one, and game_first is
// read loosely: 0, an empty string and null are off, 1 is on.
TEST(MainWindowDashboard, EngineCardFromTheSettings) {
    const struct {
        config::Json changes;
        const char* dev;
        const char* mtq;
        bool game;
        bool provider = true;  // the OCR runtime has a graphics-card provider
    } rows[] = {
        {config::Json::object(), "Otomatik (önerilen)", "Hızlı (her bilgisayar)", true},
        {{{"ocr_device", "gpu"}, {"game_first", 0}}, "Ekran kartı", "Hızlı (her bilgisayar)", false},
        {{{"ocr_device", "tpu"}, {"mt_engine", "quality"}, {"game_first", ""}},
         "Otomatik (önerilen)",
         "Kaliteli (ekran kartı)",
         false},
        {{{"game_first", 1}}, "Otomatik (önerilen)", "Hızlı (her bilgisayar)", true},
        {{{"mt_engine", "Quality"}}, "Otomatik (önerilen)", "Hızlı (her bilgisayar)", true},
        {{{"game_first", nullptr}}, "Otomatik (önerilen)", "Hızlı (her bilgisayar)", false},
        // No provider: "Ekran kartı" is not offered, the stored choice stays, the note says why.
        {{{"ocr_device", "gpu"}}, "Otomatik (önerilen)", "Hızlı (her bilgisayar)", true, false},
        {config::Json::object(), "Otomatik (önerilen)", "Hızlı (her bilgisayar)", true, false},
    };
    for (const auto& r : rows) {
        Fakes f;
        f.gpu = r.provider;
        tirven::testing::TestWindow w(settings_with(r.changes), f.deps());
        EXPECT_EQ(w.dash()->dev->currentText(), QString::fromUtf8(r.dev)) << r.changes.dump();
        EXPECT_EQ(w.dash()->mtq->currentText(), QString::fromUtf8(r.mtq)) << r.changes.dump();
        EXPECT_EQ(w.dash()->t_game->isChecked(), r.game) << r.changes.dump();
        EXPECT_EQ(w.dash()->dev->findText(QStringLiteral("Ekran kartı")) >= 0, r.provider) << r.changes.dump();
        EXPECT_EQ(w.dash()->dev_note->text().contains(QStringLiteral("ekran kartını desteklemiyor")), !r.provider)
            << r.changes.dump();
        // Showing a fallback must not write it back: the stored value still equals defaults plus
        // changes, even for "tpu" or for "gpu" without a provider.
        EXPECT_EQ(w.s().top().get("ocr_device"), config::merge(config::defaults(), r.changes)["ocr_device"]);
        EXPECT_EQ(w.s().top().get("mt_engine"), config::merge(config::defaults(), r.changes)["mt_engine"]);
        EXPECT_FALSE(std::filesystem::exists(f.settings_path));  // building saves nothing
    }
    Fakes f;
    tirven::testing::TestWindow w(settings_with({{"ocr_device", "tpu"}}), f.deps());
    EXPECT_EQ(w.s().top().get_text("ocr_device"), "tpu");  // the stored value is not corrected

    // The language-model items follow the files.
    tirven::testing::write_file(f.llm.paths().model, "x");
    tirven::testing::TestWindow only_small(settings_with({{"llm_model", "26b"}}), f.deps());
    // A stored choice whose file is missing stays selected, so it is not lost, while its entry in
    // the list (index 1) is disabled. Index 2, whose file was just written, can be picked.
    EXPECT_EQ(only_small.dash()->mdl->currentText(), QStringLiteral("Gemma 4 26B (en iyi çeviri)"));
    const auto* items = only_small.dash()->mdl->model();
    EXPECT_FALSE(items->flags(items->index(1, 0)) & Qt::ItemIsEnabled);
    EXPECT_TRUE(items->flags(items->index(2, 0)) & Qt::ItemIsEnabled);
    // With a single model there is nothing to choose. isHidden is asked because this window is
    // never shown and isVisible would be false for every widget; isHidden tells only whether the
    // row itself was hidden.
    EXPECT_TRUE(only_small.dash()->mdl_row->isHidden());
    tirven::testing::write_file(f.llm.paths().big_model, "x");
    tirven::testing::TestWindow both(settings_with(), f.deps());
    EXPECT_FALSE(both.dash()->mdl_row->isHidden());
    EXPECT_TRUE(both.dash()->game_row->isHidden());  // no server: the quality mode is not installed
    EXPECT_TRUE(both.dash()->dl_btn->isHidden());
}

TEST(MainWindowNavigation, ShortcutsSwitchPagesAndFadesLeaveNoEffect) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    show_active(w);
    w.go(0);  // the page shown: no fade
    EXPECT_TRUE(no_page_effect(w));

    // Starts at page 1 and comes back to page 0 last, so each key really changes the page. Ctrl+1
    // first would find its page already shown and start no fade.
    const struct {
        Qt::Key key;
        int page;
        const char* title;
    } rows[] = {{Qt::Key_2, 1, "PC Modu"},
                {Qt::Key_3, 2, "Geçmiş"},
                {Qt::Key_4, 3, "Uzak Ekran"},
                {Qt::Key_5, 4, "Hakkında"},
                {Qt::Key_1, 0, "Kontrol Paneli"}};
    for (const auto& r : rows) {
        press(w, r.key, Qt::ControlModifier);
        EXPECT_EQ(w.stack()->currentIndex(), r.page);
        EXPECT_EQ(w.title()->text(), QString::fromUtf8(r.title));
        EXPECT_TRUE(w.nav()->button(r.page)->isChecked());
        // Checked straight after the key, while the fade is still running.
        EXPECT_NE(w.stack()->currentWidget()->graphicsEffect(), nullptr);  // fading in
        EXPECT_EQ(w.nav()->button(r.page)->toolTip(), QStringLiteral("Ctrl+%1").arg(r.page + 1));
    }
    EXPECT_EQ(w.start_btn()->toolTip(), QStringLiteral("Ctrl+Enter — oyunun içindeyken de çalışır"));
    // The game panel names the shortcuts too, so its hint is looked for among all its labels
    // instead of through a fixed member.
    const QList<QLabel*> panel_texts = w.game()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(panel_texts.begin(), panel_texts.end(), [](const QLabel* l) {
        return l->text() == QStringLiteral("F10 gizler, Ctrl+Enter başlatır/durdurur");
    }));
    EXPECT_EQ(w.nav()->button(3)->text(), QStringLiteral("Uzak Ekran (TV / telefon)"));
    for (QAbstractButton* b : w.nav()->buttons())  // no menu entry cut short
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    press(w, Qt::Key_F10);
    EXPECT_TRUE(w.game()->isVisible());
    // Hidden again before the focus is taken back, so the rest of the test runs with the main
    // window in front.
    w.game()->toggle_visible();
    show_active(w);
    // Two quick switches back and forth: each page ends without an effect.
    w.go(2);
    w.go(0);
    w.go(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return no_page_effect(w); }, 5000));
    // A little longer, to catch an older animation that finishes late and changes a page again.
    QTest::qWait(300);
    EXPECT_TRUE(no_page_effect(w));

    w.nav()->button(4)->click();
    EXPECT_EQ(w.stack()->currentIndex(), 4);
    EXPECT_EQ(w.title()->text(), QStringLiteral("Hakkında"));
}

TEST(MainWindowNavigation, WithoutAnimationsPagesSwitchAtOnce) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with({{"overlay", {{"animations", false}}}}), f.deps());
    show_active(w);
    w.go(1);
    EXPECT_EQ(w.stack()->currentIndex(), 1);
    // No waiting here: with animations off, no effect may be set even for a moment.
    EXPECT_TRUE(no_page_effect(w));
}

TEST(MainWindowNavigation, CombosFitTheirLongestItem) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    for (QComboBox* c : w.findChildren<QComboBox*>()) {
        int longest = 0;
        // Measured in the combo's own font, as the style sheet may give it another than the
        // window's.
        for (int i = 0; i < c->count(); ++i) longest = std::max(longest, c->fontMetrics().horizontalAdvance(c->itemText(i)));
        // The 64 pixels on top of the longest text are the combo's room beside it. Changing that
        // margin in the window means changing it here.
        EXPECT_EQ(c->minimumWidth(), longest + 64) << c->currentText().toStdString();
        EXPECT_EQ(c->minimumHeight(), 36);
        EXPECT_EQ(c->view()->textElideMode(), Qt::ElideNone);
        // The popup list must be at least as wide as the combo; with eliding off, a narrower one
        // would cut the long items.
        EXPECT_GE(c->view()->minimumWidth(), c->minimumWidth());
    }
    QComboBox later(&w);
    EXPECT_EQ(later.minimumWidth(), 0);  // made after the fitting: Qt's defaults
}

TEST(MainWindowAbout, NameCreditsAndTheDataFolder) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    const auto labels = w.about()->findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* l : labels) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Tirven 0.9.0")));
    // Credits name what this program uses, so the names in the second list must not appear in
    // them.
    const QString credits = ui::credits_text();
    for (const char* part : {"OPUS-MT tc-big en-tr — Helsinki-NLP / Tatoeba Challenge", "oneDNN", "Qt 6 (LGPLv3)",
                             "Ekran yakalama: XCB", "llama.cpp (MIT)", "https://creativecommons.org/licenses/by/4.0/"})
        EXPECT_TRUE(credits.contains(QString::fromUtf8(part))) << part;
    for (const char* absent : {"CTranslate2", "GDI", "DirectML"}) EXPECT_FALSE(credits.contains(QString::fromUtf8(absent)));

    auto* open = w.about()->findChild<QPushButton*>();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), QStringLiteral("Günlük klasörünü aç"));
    // The click ends in the fake open_url, which only records the address, so no file manager
    // opens during the tests.
    open->click();
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_TRUE(f.opened[0].isLocalFile());
    EXPECT_EQ(f.opened[0].toLocalFile().toStdString(), f.data.path().string());
}

TEST(MainWindowClosing, IdleCloseSavesAndStopsEveryThread) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    show_active(w);
    ASSERT_TRUE(wait_ready(w));
    // Changed in the document only, without a save, so finding 0.35 in the file afterwards proves
    // that closing wrote it.
    w.s().top().set("interval", 0.35);
    w.overlay()->set_capture(QRect(100, 600, 800, 80));
    w.overlay()->show_segments({{.speaker = std::nullopt, .tr = QStringLiteral("Merhaba")}});
    w.overlay2()->set_capture(QRect(100, 100, 400, 60));
    w.overlay2()->show_segments({{.speaker = std::nullopt, .tr = QStringLiteral("Görev")}});
    w.game()->toggle_visible();
    w.picker()->start(QStringLiteral("Alanı seçin"));
    // All four have to be visible first, or the checks after the close would pass without the
    // close having hidden anything.
    ASSERT_TRUE(w.overlay()->isVisible() && w.overlay2()->isVisible() && w.game()->isVisible() && w.picker()->isVisible());
    QThread* threads[] = {w.thread(), w.thread2(), w.wthread()};
    // True means the close event was accepted. The window object itself lives on to the end of the
    // test, so its parts can still be asked.
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.overlay()->isVisible());
    EXPECT_FALSE(w.overlay2()->isVisible());
    EXPECT_FALSE(w.game()->isVisible());
    EXPECT_FALSE(w.picker()->isVisible() || w.dragger()->isVisible());
    for (QThread* t : threads) EXPECT_TRUE(t->isFinished());
    EXPECT_NE(tirven::testing::read_file(f.settings_path).find("\"interval\": 0.35"), std::string::npos);
}

TEST(MainWindowClosing, CloseDuringARunWithALongIntervalEndsTheLoop) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    ASSERT_TRUE(wait_ready(w));
    // Sets by hand what a run needs and then emits the start signal. The order matters: the loop
    // runs on the worker's thread and may read these fields as soon as the signal is out.
    w.worker()->rect_phys = loop::Rect{0, 0, 100, 40};
    w.worker()->interval = 10.0;
    w.worker()->gen = w.worker()->gen + 1;
    w.worker()->active = true;
    emit w.main_strip()->start_loop();
    // Once a grab is counted the loop is surely running. With an interval of 10 s it will then be
    // asleep, or about to be, when the close comes.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.grabs.load() > 0; }, 10000));
    QThread* thread = w.thread();
    w.close();
    EXPECT_TRUE(thread->isFinished());  // the sleep woke at the stop, well inside the wait
    EXPECT_TRUE(std::filesystem::exists(f.settings_path));
}

namespace {

// The close helper's output, once it has ended by itself.
QString run_close_helper(const QStringList& args) {
    // A separate process, because a thread left running would disturb the tests that follow, and
    // because a crash on the way out shows only in the exit status of a whole program.
    QProcess helper;
    // Log lines and Qt's own warnings land in one text, so callers can search it for either.
    helper.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    helper.setProcessEnvironment(env);
    // The helper is found relative to the working directory, so the tests have to be started from
    // the folder that holds tests/ui.
    helper.start(QDir::currentPath() + QStringLiteral("/tests/ui/main_window_close_helper"), args);
    EXPECT_TRUE(helper.waitForStarted(10000));
    // Less than the 30 s for which the capture hangs, so a program that waited for the capture to
    // return would miss this limit.
    const bool ended = helper.waitForFinished(25000);
    // Read before the kill, so the failure message below can show how far the helper got.
    const QString out = QString::fromUtf8(helper.readAll());
    if (!ended) helper.kill();
    EXPECT_TRUE(ended) << out.toStdString();
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(helper.exitCode(), 0) << out.toStdString();
    // Qt prints this when a QThread object is destroyed while its thread still runs. A thread that
    // is left alone must keep its object too.
    EXPECT_FALSE(out.contains(QStringLiteral("Destroyed while thread"))) << out.toStdString();
    return out;
}

}  // namespace

// The second region's loop stuck in a capture: the close asks its thread to quit and leaves it
// without waiting (a wait would block the window for the whole 3 s before leaving it anyway).
TEST(MainWindowClosing, ASecondRegionStuckInACaptureIsNotWaitedFor) {
    const QString out = run_close_helper({QStringLiteral("second")});
    EXPECT_TRUE(out.contains(QStringLiteral("kendi hâline bırakıldı: worker2"))) << out.toStdString();
    // The helper prints how long the close took. Measured there, the figure leaves out the start
    // of the process and its exit.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("close_ms=(\\d+)")).match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    // Anything below 3000 ms shows that the full wait was not spent on this thread.
    EXPECT_LT(m.captured(1).toInt(), 3000) << out.toStdString();
}

TEST(MainWindowClosing, ALoopStuckPastTheWaitIsLeftAndTheProgramStillEnds) {
    // The capture hangs for 30 s; the close waits 3 s for it and leaves it.
    const QString out = run_close_helper({});
    EXPECT_TRUE(out.contains(QStringLiteral("kendi hâline bırakıldı: worker"))) << out.toStdString();
}

TEST(MainWindowScreens, DashboardAndAbout) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with({{"rect", {100, 940, 1720, 140}}}), f.deps());
    show_active(w);
    // Wait for the engines, so the picture shows the ready state and not the loading text, which
    // would depend on timing.
    ASSERT_TRUE(wait_ready(w));
    save_screenshot(w, QStringLiteral("main_dashboard"));
    w.go(4);
    // Taken earlier, the picture would show the page half faded in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return no_page_effect(w); }, 5000));
    save_screenshot(w, QStringLiteral("main_about"));
}

TEST(MainWindowDeps, TheGraphicsMemoryIsProbedOnce) {
    int probes = 0;
    // read_once wraps a slow probe: the first call runs it and keeps the result, later calls
    // return what was kept. The counter is captured by reference, so it counts runs of the probe
    // and not calls of the wrapper.
    const auto vram = ui::read_once([&] {
        ++probes;
        return 12.5;
    });
    EXPECT_EQ(vram(), 12.5);
    EXPECT_EQ(vram(), 12.5);
    EXPECT_EQ(probes, 1);
}
