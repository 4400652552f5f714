// The engine card's handlers: the quality-mode hint with an injected memory probe and the real
// plan, the choices for the next start, and the quality download from the main window against a
// loopback HTTPS server.
#include "main_window_fixture.h"

#include "indirici/https_server.h"
#include "ui/dashboard_page.h"
#include "ui/engine_choices.h"
#include "ui/pc_page.h"
#include "ui/theme.h"
#include "ui/toggle.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QLocale>
#include <QTest>

#include <atomic>
#include <clocale>

using namespace tirven;
using namespace std::chrono_literals;
using tirven::testing::Fakes;
using tirven::testing::HttpsServer;
using tirven::testing::settings_with;
using tirven::testing::TempDir;
using tirven::testing::write_file;
namespace fs = std::filesystem;

namespace {

// QComboBox has no accessor for the state of a single entry, so the flag is read from its model.
bool item_enabled(const QComboBox* c, int i) {
    return c->model()->flags(c->model()->index(i, 0)) & Qt::ItemIsEnabled;
}

// Which quality-mode files are in place.
struct Files {
    // The server and at least one of the two models make the mode installed. {true, false, true}
    // counts as installed, while {false, true, false} leaves the server to fetch.
    bool server = false, small = false, big = false;
};

// The server needs two files, the program and its mark, and the mark may be empty. A single byte
// is enough for the others, since these tests look only at whether they are there.
void put(const engine::LlmPaths& p, const Files& files) {
    if (files.server) {
        write_file(p.server, "x");
        write_file(p.server_mark(), "");
    }
    if (files.small) write_file(p.model, "x");
    if (files.big) write_file(p.big_model, "x");
}

// Points the installer at the given folders and memory probe. The test server's CA file lets its
// certificate be accepted, and the 2 s timeouts keep a stuck transfer from holding up the run.
// Other fields keep their defaults, so a caller that wants to download must set the model's
// address itself.
indirici::Setup setup_for(const engine::LlmPaths& paths, std::function<double()> vram, const fs::path& work) {
    indirici::Setup s;
    s.paths = paths;
    s.vram_gb = std::move(vram);
    s.work_dir = work;
    s.net.ca_file = HttpsServer::ca_file();
    s.net.download_timeout = 2s;
    s.net.lookup_timeout = 2s;
    return s;
}

// The dashboard and the handlers alone, on files of a folder of their own.
struct Card {
    // Member order matters here: `paths` is built from `dir`, and `dash` and `choices` work on `s`
    // and `paths`. Being declared last, they are destroyed first, `choices` before the page it
    // drives. The callbacks capture `this`, so a Card has to stay where it was built.
    TempDir dir;
    engine::LlmPaths paths = engine::LlmPaths::beside(dir / "models" / "en-tr");
    config::Settings s = settings_with();
    double vram = 0;
    int plans = 0;
    int saves = 0;
    std::unique_ptr<ui::DashboardPage> dash;
    std::unique_ptr<ui::EngineChoices> choices;

    // The files go in before the page and the handlers are built. The hint test reads the card
    // straight after construction, with no refresh in between, so files written later would not
    // show in what it checks.
    Card(double memory, const Files& files) : vram(memory) {
        put(paths, files);
        // A new LlmConfig for each call makes the answer follow the files on disk at that moment.
        // The page and the handlers get the same callback and so cannot disagree about it.
        const auto installed = [this] { return engine::LlmConfig(paths, [] { return platform::GpuMemory{}; }).llm_installed(); };
        dash = std::make_unique<ui::DashboardPage>(s, paths, installed);
        choices = std::make_unique<ui::EngineChoices>(
            ui::EngineChoices::Deps{s,
                                    *dash,
                                    paths,
                                    [this] { return vram; },
                                    installed,
                                    [this] {
                                        // Counting the calls lets a test tell that no plan was
                                        // made when there is nothing to offer.
                                        ++plans;
                                        return indirici::plan(setup_for(
                                            paths, [this] { return vram; }, dir / "work"));
                                    },
                                    {},
                                    [](const QString&, bool) {},
                                    [this] { ++saves; }},
            true);
    }
};

}  // namespace

// Sizes are in units of 2^30 bytes, so 7666516623 shows as 7.1. Halves go to the even number: 1 of
// 8 is 12.5 and shows %12, a speed of 2.5 shows 2, and 150 MiB at 1 MB/sn is 2.5 minutes and shows
// 2. At 42 seconds left the text is "az kaldı", at 60 it is one minute. A total of zero drops the
// percentage and the time left, and a speed of zero drops the time only, so neither is divided by.
TEST(EngineChoicesProgress, Texts) {
    const struct {
        std::int64_t done, total;
        double speed;
        const char* text;
    } rows[] = {
        {1288490189, 7666516623, 25.4, "Gemma 4 12B indiriliyor: 1.2 / 7.1 GB %17 (25 MB/sn, yaklaşık 4 dk kaldı)"},
        {1288490189, 0, 25.4, "Gemma 4 12B indiriliyor: 1.2 / 0.0 GB  (25 MB/sn)"},
        {1288490189, 7666516623, 0, "Gemma 4 12B indiriliyor: 1.2 / 7.1 GB %17 (0 MB/sn)"},
        {0, 44040192, 1.0, "Gemma 4 12B indiriliyor: 0.0 / 0.0 GB %0 (1 MB/sn, az kaldı)"},
        {0, 62914560, 1.0, "Gemma 4 12B indiriliyor: 0.0 / 0.1 GB %0 (1 MB/sn, yaklaşık 1 dk kaldı)"},
        {0, 157286400, 1.0, "Gemma 4 12B indiriliyor: 0.0 / 0.1 GB %0 (1 MB/sn, yaklaşık 2 dk kaldı)"},
        {1, 8, 2.5, "Gemma 4 12B indiriliyor: 0.0 / 0.0 GB %12 (2 MB/sn, az kaldı)"},
        {7666516623, 7666516623, 30.5, "Gemma 4 12B indiriliyor: 7.1 / 7.1 GB %100 (30 MB/sn, az kaldı)"},
    };
    // The same under a Turkish locale, whose decimal separator is the comma.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale changes nothing, so leaving the test here needs no clean-up. The old name
    // was copied into a string because a later setlocale call may overwrite the buffer it
    // returned.
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << "tr_TR.UTF-8 is missing (Debian's locales-all)";
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // EXPECT rather than ASSERT, so that a wrong text still reaches the lines that put the locales
    // back for the tests that follow.
    for (const auto& r : rows)
        EXPECT_EQ(ui::progress_text("Gemma 4 12B", r.done, r.total, r.speed), QString::fromUtf8(r.text)) << r.text;
    EXPECT_EQ(ui::hold_text(1.5), QStringLiteral("1.5 sn daha"));
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, old.c_str());
}

// The offer starts at exactly 10 GB, and 9.9 gets the refusal. The size to download depends on the
// memory (7 GB at 10, 20 GB at 16) and counts only what is not yet in place. Once the mode is
// installed the memory no longer matters for the Kaliteli entry: it stays enabled at 11.9 GB and
// even with an unreadable probe, which reports 0.
TEST(EngineChoicesHint, NotesOfferAndEntriesFollowTheMemoryAndTheFiles) {
    const struct {
        const char* name;
        double vram;
        Files files;
        bool quality, button, plan_asked;
        const char* note;
        const char* button_text;
    } rows[] = {
        {"unreadable, nothing",
         0.0,
         {},
         false,
         false,
         false,
         "Ekran kartı belleği okunamadı; kaliteli mod için en az 10 GB gerekir.",
         "Kaliteli modu indir"},
        {"9.9 GB",
         9.9,
         {},
         false,
         false,
         false,
         "Kaliteli mod için en az 10 GB belleği olan bir ekran kartı gerekir.",
         "Kaliteli modu indir"},
        {"exactly 10",
         10.0,
         {},
         false,
         true,
         true,
         "Ekran kartın (10 GB) kaliteli modu çalıştırabilir. Bir kez indirmen yeterli (yaklaşık 7 GB), sonra internetsiz çalışır.",
         "Kaliteli modu indir (7 GB)"},
        {"16 GB",
         16.0,
         {},
         false,
         true,
         true,
         "Ekran kartın (16 GB) kaliteli modu çalıştırabilir. Bir kez indirmen yeterli (yaklaşık 20 GB), sonra internetsiz çalışır.",
         "Kaliteli modu indir (20 GB)"},
        {"12B there, no server",
         12.0,
         {false, true, false},
         false,
         true,
         true,
         "Ekran kartın (12 GB) kaliteli modu çalıştırabilir. Bir kez indirmen yeterli (yaklaşık 0 GB), sonra internetsiz çalışır.",
         "Kaliteli modu indir (0 GB)"},
        {"installed, 24",
         24.0,
         {true, true, false},
         true,
         false,
         false,
         "Kaliteli mod kurulu. Ekran kartı belleği: 24 GB.",
         "Kaliteli modu indir"},
        {"installed, 11.9",
         11.9,
         {true, false, true},
         true,
         false,
         false,
         "Kaliteli mod kurulu. Ekran kartı belleği: 11.9 GB.",
         "Kaliteli modu indir"},
        {"installed, unreadable", 0.0, {true, true, true}, true, false, false, "Kaliteli mod kurulu.", "Kaliteli modu indir"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Card c(r.vram, r.files);
        EXPECT_EQ(item_enabled(c.dash->mtq, 1), r.quality);
        EXPECT_TRUE(item_enabled(c.dash->mtq, 0));
        // The page is never shown, so isVisible() would be false for every child. isHidden() tells
        // whether the button itself was hidden.
        EXPECT_EQ(!c.dash->dl_btn->isHidden(), r.button);
        EXPECT_EQ(c.plans > 0, r.plan_asked);
        EXPECT_EQ(c.dash->dev_note->text(), QString::fromUtf8(r.note));
        EXPECT_EQ(c.dash->dl_btn->text(), QString::fromUtf8(r.button_text));
        // Building the card and disabling entries must not count as a choice by the user.
        EXPECT_EQ(c.saves, 0);
        EXPECT_EQ(item_enabled(c.dash->mdl, 1), r.files.big);
        EXPECT_EQ(item_enabled(c.dash->mdl, 2), r.files.small);
        // Choosing between the models makes sense only with both on disk, so one model alone keeps
        // the row hidden.
        EXPECT_EQ(!c.dash->mdl_row->isHidden(), r.files.big && r.files.small);
    }
}

// The note is composed afresh after each change: the restart sentence, plus a warning that lasts
// only as long as its choice. Going from 26B back to 12B therefore removes the memory warning, and
// switching the game toggle on again removes the speed one.
TEST(EngineChoicesHint, ChoicesAreStoredForTheNextStartWithTheirNotes) {
    Card c(0.0, {true, true, true});
    const QString next = QStringLiteral("Değişiklik program yeniden açılınca uygulanır.");
    c.dash->dev->setCurrentIndex(2);
    EXPECT_EQ(c.s.top().get_text("ocr_device"), "gpu");
    EXPECT_EQ(c.dash->dev_note->text(), next);
    c.dash->mtq->setCurrentIndex(1);
    EXPECT_EQ(c.s.top().get_text("mt_engine"), "quality");
    c.dash->mdl->setCurrentIndex(1);
    EXPECT_EQ(c.s.top().get_text("llm_model"), "26b");
    EXPECT_EQ(c.dash->dev_note->text(),
              next + QStringLiteral(" 26B 13,6 GB ekran belleği kullanır; oyun da çok bellek kullanıyorsa çeviri "
                                    "yavaşlayabilir. Öyle olursa 12B'ye dön."));
    c.dash->mdl->setCurrentIndex(2);
    EXPECT_EQ(c.dash->dev_note->text(), next);
    c.dash->t_game->click();
    EXPECT_FALSE(c.s.top().get_bool("game_first"));
    EXPECT_EQ(c.dash->dev_note->text(), next + QStringLiteral(" Kapalıyken çeviri biraz hızlanır ama oyun takılabilir."));
    c.dash->t_game->click();
    EXPECT_TRUE(c.s.top().get_bool("game_first"));
    EXPECT_EQ(c.dash->dev_note->text(), next);
    // One save for each change: device, engine, model twice, toggle twice.
    EXPECT_EQ(c.saves, 6);

    // The running worker keeps what it was given at the start.
    Fakes f;
    f.gpu = true;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    w.dash()->dev->setCurrentIndex(2);
    w.dash()->mtq->setCurrentIndex(1);
    EXPECT_FALSE(w.worker()->use_gpu);
    EXPECT_EQ(w.worker()->mt_engine, worker::MtEngine::Fast);
    // Reading the file shows that the choice reached the disk and not just the settings in memory.
    EXPECT_NE(tirven::testing::read_file(f.settings_path).find("\"mt_engine\": \"quality\""), std::string::npos);
}

// ---- the download, from the main window ----

namespace {

// The main window on fake engines with the installer aimed at a loopback HTTPS server that
// serves the 12B model (the server is in place): `body` bytes, `piece_ms` between 64 KiB pieces.
struct Download {
    // The window is the last member and so goes first, while the server and the fakes it uses
    // still exist. `body` comes before the server whose handler reads it.
    Fakes f;
    std::string body = tirven::testing::random_bytes(3 * 1048576, 7);
    // Atomic, because a test may change these while the handler reads them from another thread.
    std::atomic<int> piece_ms{0};
    std::atomic<bool> missing{false};
    std::function<double()> vram = [] { return 12.0; };
    HttpsServer server{[this](const tirven::testing::HttpRequest& rq, tirven::testing::Reply& reply) {
        if (missing) {
            reply.send(tirven::testing::answer(404, "yok"));
            return;
        }
        if (piece_ms == 0) {
            tirven::testing::serve_ranges(rq, reply, body);
            return;
        }
        // The slow path ignores any requested range and sends the whole body with a 200. The 3 MiB
        // make 48 pieces, so 20 ms between them stretches the transfer to about a second, long
        // enough to act in the middle of it.
        reply.send(tirven::testing::head(200, {{"Content-Length", std::to_string(body.size())}}));
        for (size_t at = 0; at < body.size(); at += 65536) {
            reply.send(std::string_view(body).substr(at, 65536));
            std::this_thread::sleep_for(std::chrono::milliseconds(piece_ms.load()));
        }
    }};
    std::unique_ptr<tirven::testing::TestWindow> w;

    Download() { put(f.llm.paths(), {true, false, false}); }

    // Kept apart from the constructor so that a test can set the probe, the pace or the 404 before
    // the window first looks at them.
    void open() {
        ui::MainWindowDeps d = f.deps();
        d.vram_gb = [this] { return vram(); };
        // The plan and the job share this recipe, so what is offered and what is fetched rest on
        // the same paths and probe. It is built anew on each call and reads `vram` at that time.
        const auto setup = [this] {
            indirici::Setup s = setup_for(
                f.llm.paths(), [this] { return vram(); }, f.data / "indirme");
            s.gemma_12b = server.url("/12b.gguf");
            return s;
        };
        d.quality_plan = [setup] { return indirici::plan(setup()); };
        d.install_job = [setup](indirici::Progress progress, indirici::InstallJob::Finished finished) {
            return std::make_unique<indirici::InstallJob>(std::move(progress), std::move(finished), setup());
        };
        w = std::make_unique<tirven::testing::TestWindow>(settings_with(), std::move(d));
    }
    QPushButton* button() const { return w->dash()->dl_btn; }
    QString note() const { return w->dash()->dev_note->text(); }
    // Also true before any start, so a wait for it belongs after the click that starts the
    // download.
    bool ended() const { return !w->engine_choices()->downloading(); }
};

}  // namespace

TEST(EngineChoicesDownload, RunsToTheEndAndTheQualityModeIsInstalled) {
    Download d;
    d.open();
    ASSERT_FALSE(d.button()->isHidden());
    // The 7 GB is the plan's own figure, not the length of the 3 MiB body the server sends.
    EXPECT_EQ(d.button()->text(), QStringLiteral("Kaliteli modu indir (7 GB)"));
    EXPECT_EQ(d.button()->objectName(), QStringLiteral("primary"));
    EXPECT_FALSE(item_enabled(d.w->dash()->mtq, 1));
    d.button()->click();
    // Checked before any event is processed: the click itself turns the button into the cancel
    // button, and clearing the object name takes away its primary look.
    EXPECT_EQ(d.button()->text(), QStringLiteral("İptal et"));
    EXPECT_TRUE(d.button()->objectName().isEmpty());
    // qWaitFor runs the event loop while it waits, so messages queued for the window get
    // delivered. A plain sleep would hold them back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.ended(); }, 30000));
    EXPECT_EQ(d.note(), QStringLiteral("Kaliteli mod hazır. Çeviri kalitesinden Kaliteli'yi seçebilirsin."));
    EXPECT_TRUE(d.button()->isHidden());
    EXPECT_EQ(d.button()->objectName(), QStringLiteral("primary"));
    EXPECT_TRUE(item_enabled(d.w->dash()->mtq, 1));
    EXPECT_TRUE(item_enabled(d.w->dash()->mdl, 2));
    EXPECT_EQ(tirven::testing::read_file(d.f.llm.paths().model), d.body);
}

TEST(EngineChoicesDownload, ProgressThenACancelKeepsThePartFileAndOffersTheRest) {
    Download d;
    d.piece_ms = 20;
    d.open();
    d.button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.note().startsWith(QStringLiteral("Gemma 4 12B indiriliyor: ")); }, 30000));
    // The total here is the length the server announced: 3 MiB is about 0.003 GB and shows as 0.0.
    EXPECT_TRUE(d.note().contains(QStringLiteral(" / 0.0 GB %")));
    d.w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.w.get()));
    // QPixmap::save does not create folders.
    QDir().mkpath(QStringLiteral("screenshots"));
    d.w->grab().save(QStringLiteral("screenshots/engine_download_") + ui::THEME() + QStringLiteral(".png"));
    d.button()->click();  // asks for the stop only
    // The click only requests the stop. The button keeps its text until the job has reported its
    // end, which needs the event loop.
    EXPECT_EQ(d.button()->text(), QStringLiteral("İptal et"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.ended(); }, 30000));
    EXPECT_EQ(d.note(), QStringLiteral("İndirme durduruldu. Tekrar başlatınca kaldığı yerden devam eder."));
    EXPECT_FALSE(d.button()->isHidden());
    // The part file holds at most 3 MiB, too little to move the rounded figure.
    EXPECT_EQ(d.button()->text(), QStringLiteral("Kaliteli modu indir (7 GB)"));
    EXPECT_EQ(d.button()->objectName(), QStringLiteral("primary"));
    // The data gathers under the .part name, so a file under the model's own name means a complete
    // download.
    EXPECT_TRUE(fs::exists(d.f.llm.paths().model.string() + ".part"));
    EXPECT_FALSE(fs::exists(d.f.llm.paths().model));
}

TEST(EngineChoicesDownload, AFailureSaysWhyAndAProbeThatChangedLeavesNoCancelButton) {
    Download d;
    d.missing = true;
    int probes = 0;
    // The first call answers 12 and lets the window offer the download. Every later one answers 0,
    // so the card is redrawn after the failure with a memory that no longer qualifies.
    d.vram = [&] { return ++probes <= 1 ? 12.0 : 0.0; };  // 12 GB at the start, unreadable afterwards
    d.open();
    d.button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.ended(); }, 30000));
    EXPECT_EQ(d.note(),
              QStringLiteral("İndirilemedi: sunucu HTTP 404 yanıtı verdi. İnternet bağlantını kontrol edip tekrar dene."));
    EXPECT_NE(d.button()->text(), QStringLiteral("İptal et"));
    EXPECT_EQ(d.button()->objectName(), QStringLiteral("primary"));
    d.missing = false;
    // click() works on a hidden button too as long as it is enabled, so this start does not depend
    // on the card still showing it.
    d.button()->click();  // starts again rather than cancelling nothing
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.ended(); }, 30000));
    EXPECT_EQ(d.note(), QStringLiteral("Kaliteli mod hazır. Çeviri kalitesinden Kaliteli'yi seçebilirsin."));
}

TEST(EngineChoicesDownload, TheWindowGoesWhileTheJobStillReports) {
    Download d;
    d.piece_ms = 30;
    d.open();
    d.button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.note().contains(QStringLiteral("indiriliyor")); }, 30000));
    d.w->close();
    d.w.reset();  // the job is abandoned: no message reaches the window that is gone
    // Runs the event loop so that a late message would be delivered now and hit the destroyed
    // window. At 30 ms a piece the body needs about 1.4 s, so the transfer could not have
    // completed by itself in this time.
    QTest::qWait(300);
    EXPECT_FALSE(fs::exists(d.f.llm.paths().model));
}
