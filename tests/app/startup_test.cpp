// The program started as a user starts it, on a private X display: the splash, the main window,
// the wait for the models, the second start and the missing-model box, watched from the outside
// through the X server's window tree.
#include "engine/spm_fixture.h"
#include "nmt/python.h"
#include "support/openbox_session.h"
#include "support/program_exit.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "support/x11_queries.h"
#include "support/xvfb_server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using tirven::testing::finish;
using tirven::testing::TempDir;
using tirven::testing::wait_until;

namespace {

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// A mapped top-level window as the X server sees it; the list is in stacking order, bottom first.
struct TopWindow {
    xcb_window_t id;
    std::string name;
    int width, height;
};

class Display {
public:
    explicit Display(const std::string& name) : c_(xcb_connect(name.c_str(), nullptr)) {}
    ~Display() { xcb_disconnect(c_); }

    std::vector<TopWindow> mapped() {
        std::vector<TopWindow> out;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root), nullptr);
        if (!tree) return out;
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attr = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, kids[i]), nullptr);
            const bool viewable = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attr);
            if (!viewable) continue;
            auto* geo = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, kids[i]), nullptr);
            auto* prop = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, kids[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
            TopWindow w{kids[i], {}, geo ? geo->width : 0, geo ? geo->height : 0};
            if (prop) w.name.assign(static_cast<const char*>(xcb_get_property_value(prop)), xcb_get_property_value_length(prop));
            free(prop);
            free(geo);
            out.push_back(w);
        }
        free(tree);
        return out;
    }

    // The splash (640 × 360, no title), the main window ("Tirven", at least 900 wide) and the
    // message box ("Tirven", narrower).
    std::optional<TopWindow> find(const std::function<bool(const TopWindow&)>& match) {
        for (const auto& w : mapped())
            if (match(w)) return w;
        return std::nullopt;
    }
    static bool splash(const TopWindow& w) { return w.width == 640 && w.height == 360; }
    static bool main_window(const TopWindow& w) { return w.name == "Tirven" && w.width >= 900; }
    static bool message_box(const TopWindow& w) { return w.name == "Tirven" && w.width < 900; }

    // Asks a window to close as a window manager's close button does.
    void close(xcb_window_t w) {
        const auto atom = [&](const char* n) { return tirven::testing::intern_atom(c_, n); };
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = w;
        ev.type = atom("WM_PROTOCOLS");
        ev.data.data32[0] = atom("WM_DELETE_WINDOW");
        ev.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_flush(c_);
    }

    // A plain window of ours over everything, as another program's.
    xcb_window_t cover() {
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, s->root, 0, 0, 1280, 800, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                          0, nullptr);
        xcb_map_window(c_, w);
        xcb_flush(c_);
        return w;
    }

private:
    xcb_connection_t* c_;
};

// A checkout of the program of its own: the executable beside models/, a data folder and a
// runtime folder for the single-instance channel.
struct Install {
    TempDir dir;
    fs::path root = dir / "root";
    fs::path appdata = dir / "appdata";
    fs::path runtime = dir / "run";

    // `program`: the executable in the build folder's bin/, installed as "tirven".
    explicit Install(const std::string& program = "tirven") {
        fs::create_directories(root / "models");
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        const fs::path exe = QDir::currentPath().toStdString() + "/bin/" + program;  // tests run in the build folder
        std::error_code ec;
        fs::create_hard_link(exe, root / "tirven", ec);
        if (ec) fs::copy_file(exe, root / "tirven");
    }

    // A model.bin that does not load: the program starts, its models never become ready.
    void broken_model() { tirven::testing::write_file(root / "models" / "en-tr" / "model.bin", ""); }

    // A small generated translation model with its tokenizers, and the test OCR models.
    void generated_models() {
        const tirven::testing::SpmFolder tok;
        fs::copy(tok.path(), root / "models" / "en-tr-tok", fs::copy_options::recursive);
        namespace py = tirven::nmt::testing;
        py::run(py::python() + " " + py::quote(py::source_dir() / "tests" / "engine" / "tiny_marian.py") + " " +
                py::quote(root / "models" / "en-tr-tok" / "vocab.json") + " " + py::quote(root / "models" / "en-tr"));
        fs::create_directory_symlink(py::source_dir() / "models" / "ocr-test", root / "models" / "ocr");
    }

    // The generated models, with a model file that no load ever finishes reading (a pipe without
    // a writer).
    void endless_model_load() {
        generated_models();
        const fs::path bin = root / "models" / "en-tr" / "model.bin";
        fs::remove(bin);
        ASSERT_EQ(mkfifo(bin.c_str(), 0600), 0);
    }

    void settings(const std::string& json) { tirven::testing::write_file(appdata / "Tirven" / "settings.json", json); }

    std::string log() const { return tirven::testing::read_file(appdata / "Tirven" / "app.log"); }
    // The program's standard error (sanitizer reports land there) and its crash report.
    std::string errors() const {
        return tirven::testing::read_file(appdata / "Tirven" / "tirven_hata.log") +
               tirven::testing::read_file(appdata / "Tirven" / "crash.txt");
    }

    std::unique_ptr<QProcess> start(const std::string& display) const {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", QString::fromStdString(display));
        env.insert("APPDATA", q(appdata));
        env.insert("XDG_RUNTIME_DIR", q(runtime));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("TIRVEN_THEME");
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(q(root / "tirven"), {});
        return p;
    }
};

constexpr const char* NO_SPLASH = R"({"overlay": {"animations": false}})";

}  // namespace

// Starts the program without its splash, closes its window once shown; the exit code.
int show_and_close(const Install& app, const std::string& display, Display& d) {
    auto p = app.start(display);
    std::optional<TopWindow> w;
    EXPECT_TRUE(wait_until([&] { return (w = d.find(Display::main_window)).has_value(); }, std::chrono::milliseconds(30000)));
    EXPECT_FALSE(d.find(Display::splash));
    if (w) d.close(w->id);
    return finish(*p);
}

TEST(Startup, WithoutAnimationsTheWindowShowsAtOnceAndClosingExitsZero) {
    tirven::testing::XvfbServer x(1280, 800);
    Display d(x.display());
    Install app;
    app.broken_model();
    app.settings(NO_SPLASH);
    EXPECT_EQ(show_and_close(app, x.display(), d), 0) << app.errors();
    const std::string log = app.log();
    EXPECT_NE(log.find("başlıyor === (klasör: " + app.root.string() + ", derlenmiş: True)"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO main: çıkış kodu 0"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(app.appdata / "Tirven" / "settings.json"));  // saved at the close
}

TEST(Startup, ClosedWhileTheModelStillLoadsTheProgramEndsWithExitCodeZero) {
    tirven::testing::XvfbServer x(1280, 800);
    Display d(x.display());
    Install app;
    app.endless_model_load();
    app.settings(NO_SPLASH);
    EXPECT_EQ(show_and_close(app, x.display(), d), 0) << app.errors();
    const std::string log = app.log();
    EXPECT_NE(log.find("kendi hâline bırakıldı: worker"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO main: çıkış kodu 0"), std::string::npos) << log;
    EXPECT_NE(log.find("WARNING main: bir iş parçacığı hâlâ çalışıyor, program beklemeden bitiyor"), std::string::npos) << log;
    EXPECT_TRUE(fs::exists(app.appdata / "Tirven" / "settings.json"));
    // The channel went with the program: a new start is the first instance again.
    EXPECT_EQ(show_and_close(app, x.display(), d), 0) << app.errors();
}

TEST(Startup, SplashThenTheWindowOnceTheModelsAreReady) {
    tirven::testing::XvfbServer x(1280, 800);
    Display d(x.display());
    Install app;
    app.generated_models();
    // Timed from the launch, which comes before the splash's start: a slow machine may map the
    // splash late or see it late, never make this time shorter.
    QElapsedTimer launched;
    launched.start();
    auto p = app.start(x.display());
    ASSERT_TRUE(wait_until([&] { return d.find(Display::splash).has_value(); }, std::chrono::milliseconds(30000)));
    EXPECT_FALSE(d.find(Display::main_window));
    ASSERT_TRUE(wait_until([&] { return d.find(Display::main_window).has_value(); }, std::chrono::milliseconds(30000)));
    // The intro (2600 ms) and the fade (320 ms) ran out first, and the splash has gone.
    EXPECT_GE(launched.elapsed(), 2900);
    EXPECT_FALSE(d.find(Display::splash));
    // The load's speed is the benchmarks' to judge: under a whole suite's load it took over 90 s.
    ASSERT_TRUE(wait_until([&] { return app.log().find("çeviri modeli hazır") != std::string::npos; }, std::chrono::minutes(5)))
        << app.log();
    d.close(d.find(Display::main_window)->id);
    EXPECT_EQ(finish(*p), 0) << app.errors();
}

TEST(Startup, ModelsNeverReadyReleaseTheSplashAfterTenSeconds) {
    tirven::testing::XvfbServer x(1280, 800);
    Display d(x.display());
    Install app;
    app.broken_model();
    QElapsedTimer launched;  // as above
    launched.start();
    auto p = app.start(x.display());
    ASSERT_TRUE(wait_until([&] { return d.find(Display::splash).has_value(); }, std::chrono::milliseconds(30000)));
    ASSERT_TRUE(wait_until([&] { return d.find(Display::main_window).has_value(); }, std::chrono::milliseconds(40000)));
    EXPECT_GE(launched.elapsed(), 10000);
    EXPECT_NE(app.log().find("model yüklenemedi"), std::string::npos);
    d.close(d.find(Display::main_window)->id);
    EXPECT_EQ(finish(*p), 0) << app.errors();
}

TEST(Startup, ASecondStartBringsTheFirstWindowForwardAndExitsZero) {
    tirven::testing::XvfbServer x(1280, 800);
    Display d(x.display());
    Install app;
    app.broken_model();
    app.settings(NO_SPLASH);
    auto first = app.start(x.display());
    ASSERT_TRUE(wait_until([&] { return d.find(Display::main_window).has_value(); }, std::chrono::milliseconds(30000)));
    const xcb_window_t main_id = d.find(Display::main_window)->id;
    const xcb_window_t other = d.cover();
    ASSERT_TRUE(wait_until([&] { return d.mapped().back().id == other; }, std::chrono::milliseconds(5000)));

    auto second = app.start(x.display());
    EXPECT_EQ(finish(*second), 0) << app.errors();
    EXPECT_TRUE(wait_until([&] { return d.mapped().back().id == main_id; }, std::chrono::milliseconds(10000)));  // on top again
    EXPECT_NE(app.log().find("INFO main: zaten açık, öne getirildi"), std::string::npos);
    d.close(main_id);
    EXPECT_EQ(finish(*first), 0) << app.errors();
}

TEST(Startup, AMissingModelShowsTheBoxAboveEverythingAndExitsOne) {
    tirven::testing::XvfbServer x(1280, 800);
    Display d(x.display());
    Install app;  // no models at all; animations on, so the splash is up first
    auto p = app.start(x.display());
    ASSERT_TRUE(wait_until([&] { return d.find(Display::message_box).has_value(); }, std::chrono::milliseconds(30000)));
    EXPECT_EQ(d.mapped().back().id, d.find(Display::message_box)->id);  // topmost
    EXPECT_FALSE(d.find(Display::splash));                              // hidden before the box
    EXPECT_FALSE(d.find(Display::main_window));
    d.close(d.find(Display::message_box)->id);
    EXPECT_EQ(finish(*p), 1) << app.errors();
    EXPECT_EQ(app.log().find("çıkış kodu"), std::string::npos);
}

namespace {

// The managed client window named "Tirven" at least 900 wide, from the window manager's list.
std::optional<xcb_window_t> managed_main_window(const tirven::testing::DesktopSession& s) {
    xcb_connection_t* c = s.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* list = xcb_get_property_reply(c, xcb_get_property(c, 0, root, s.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
                                        nullptr);
    std::optional<xcb_window_t> found;
    const auto* ids = list ? static_cast<const xcb_window_t*>(xcb_get_property_value(list)) : nullptr;
    for (int i = 0; list && i < xcb_get_property_value_length(list) / 4 && !found; ++i) {
        auto* name = xcb_get_property_reply(c, xcb_get_property(c, 0, ids[i], XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
                                            nullptr);
        auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, ids[i]), nullptr);
        if (name && geo && geo->width >= 900 &&
            std::string(static_cast<const char*>(xcb_get_property_value(name)), xcb_get_property_value_length(name)) == "Tirven")
            found = ids[i];
        free(name);
        free(geo);
    }
    free(list);
    return found;
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
    auto* attr = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool v = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attr);
    return v;
}

xcb_window_t active_window(const tirven::testing::DesktopSession& s) {
    xcb_connection_t* c = s.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, root, s.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1),
                                     nullptr);
    const xcb_window_t w = r && xcb_get_property_value_length(r) == 4 ? *static_cast<xcb_window_t*>(xcb_get_property_value(r))
                                                                      : 0;
    free(r);
    return w;
}

// The ICCCM iconify request, as a taskbar sends it.
void minimise(const tirven::testing::DesktopSession& s, xcb_window_t w) {
    tirven::testing::send_to_root(s.connection(), w, s.atom("WM_CHANGE_STATE"), {3});
}

}  // namespace

TEST(Startup, UnderOpenboxASecondStartRestoresTheMinimisedWindowAndClosingSaves) {
    tirven::testing::DesktopSession desktop(true, 1280, 800);
    Display d(desktop.display());
    Install app;
    app.generated_models();
    auto first = app.start(desktop.display());
    std::optional<xcb_window_t> w;
    ASSERT_TRUE(wait_until([&] { return (w = managed_main_window(desktop)).has_value() && viewable(desktop.connection(), *w); },
                           std::chrono::milliseconds(40000)));
    EXPECT_FALSE(d.find(Display::splash));  // gone before the window showed
    minimise(desktop, *w);
    ASSERT_TRUE(wait_until([&] { return !viewable(desktop.connection(), *w); }, std::chrono::milliseconds(10000)));

    auto second = app.start(desktop.display());
    EXPECT_EQ(finish(*second), 0) << app.errors();
    EXPECT_TRUE(wait_until([&] { return viewable(desktop.connection(), *w); }, std::chrono::milliseconds(10000)));
    EXPECT_TRUE(wait_until([&] { return active_window(desktop) == *w; }, std::chrono::milliseconds(10000)));

    d.close(*w);
    EXPECT_EQ(finish(*first), 0) << app.errors();
    EXPECT_TRUE(fs::exists(app.appdata / "Tirven" / "settings.json"));
    EXPECT_NE(app.log().find("INFO main: çıkış kodu 0"), std::string::npos);
}

TEST(Startup, AThemeChangeEndsTheProgramAndTheNewStartTakesTheChannel) {
    tirven::testing::XvfbServer x(1280, 800);
    Display d(x.display());
    Install app("tirven_relaunch_helper");
    app.broken_model();
    app.settings(R"({"overlay": {"animations": false}, "theme": "light"})");
    const auto count = [&](const std::string& part) {
        const std::string log = app.log();
        long n = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
        return n;
    };
    auto first = app.start(x.display());
    EXPECT_EQ(finish(*first), 0) << app.errors();  // ended by the theme change, not by us
    ASSERT_TRUE(wait_until([&] { return count("başlıyor ===") == 2 && d.find(Display::main_window).has_value(); },
                           std::chrono::milliseconds(30000)))
        << app.log();
    const std::string log = app.log();
    EXPECT_NE(log.find("INFO ui: tema değişti, program yeniden başlatılacak"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO main: program yeniden başlatıldı"), std::string::npos) << log;
    EXPECT_EQ(log.find("zaten açık"), std::string::npos) << log;  // the new process took the channel
    EXPECT_NE(tirven::testing::read_file(app.appdata / "Tirven" / "settings.json").find("\"theme\": \"dark\""),
              std::string::npos);
    // The new process is on its own; closing its window ends it as usual.
    d.close(d.find(Display::main_window)->id);
    EXPECT_TRUE(wait_until([&] { return count("INFO main: çıkış kodu 0") == 2; }, std::chrono::milliseconds(30000))) << app.log();
    EXPECT_EQ(count("program yeniden başlatıldı"), 1);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

TEST(Startup, AnUnreadableSettingsFileIsReadOnceAndCopiedOnceAndOldTemporariesGo) {
    tirven::testing::XvfbServer x(1280, 800);
    Display d(x.display());
    Install app;
    app.generated_models();
    const std::string broken = R"({"theme": "dark", "remote": 7})";  // a section that is no map
    app.settings(broken);
    const fs::path data = app.appdata / "Tirven";
    tirven::testing::write_file(data / "settings.json.tmp.Ab3xYz", "{\"interval\"");  // a save cut short
    tirven::testing::write_file(data / "notes.tmp.Ab3xYz", "not ours");
    auto p = app.start(x.display());
    std::optional<TopWindow> w;
    ASSERT_TRUE(wait_until([&] { return (w = d.find(Display::main_window)).has_value(); }, std::chrono::milliseconds(40000)));
    d.close(w->id);
    EXPECT_EQ(finish(*p), 0) << app.errors();
    const std::string log = app.log();
    const auto count = [&](const std::string& part) {
        long n = 0;
        for (auto pos = log.find(part); pos != std::string::npos; pos = log.find(part, pos + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("ERROR root: ayar dosyası okunamadı, varsayılanlar kullanılıyor"), 1) << log;
    EXPECT_EQ(count("okunamayan ayar dosyası saklandı: " + (data / "settings.json.bozuk").string()), 1) << log;
    EXPECT_EQ(tirven::testing::read_file(data / "settings.json.bozuk"), broken);
    EXPECT_EQ(count("INFO root: yarıda kalmış 1 ayar kaydı silindi"), 1) << log;
    EXPECT_FALSE(fs::exists(data / "settings.json.tmp.Ab3xYz"));
    EXPECT_TRUE(fs::exists(data / "notes.tmp.Ab3xYz"));
    EXPECT_NE(tirven::testing::read_file(data / "settings.json").find("\"theme\": \"light\""), std::string::npos)
        << "the defaults were saved at the close";
}
