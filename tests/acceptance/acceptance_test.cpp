// The whole program as a user meets it: build/bin/tirven started as a process on a private
// desktop (Xvfb, openbox, xcompmgr) with a home of its own, a generated translation model and the
// real OCR models, driven from outside only (XTest keys and clicks, window-manager requests) and
// judged by what the screen, the LAN viewer stream, a phone-sized Chromium and the files show.
// Screenshots of each step go to acceptance/ in the build folder.
#include "acceptance/desktop.h"
#include "acceptance/program.h"
#include "engine/ocr_models.h"
#include "engine/translator.h"
#include "remote/headless_chromium.h"
#include "remote/loopback_client.h"
#include "support/desktop_process.h"
#include "support/openbox_session.h"
#include "support/private_network.h"
#include "support/subtitle_window.h"
#include "support/x11_client.h"
#include "text/prepare.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>

using namespace tirven;
namespace fs = std::filesystem;
namespace tt = tirven::testing;
using acceptance::Desktop;

namespace {

constexpr int SCREEN_W = 1280, SCREEN_H = 800;
// The strip the settings hold; the test's subtitles are drawn there.
const QRect STRIP(140, 600, 1000, 140);
// The strip picked in the window before the end.
const QRect NEW_STRIP(200, 560, 900, 120);
constexpr int LONG_MS = 120000;        // a loaded machine: generous deadlines, never fixed waits
constexpr int MODEL_LOAD_MS = 300000;  // the translation model's load took over 120 s under a whole suite's load

// One subtitle on the screen and the line it should become: its segments (speaker, English).
struct Segment {
    std::optional<QString> speaker;
    QString en;
};
struct Step {
    const char* name;
    std::vector<QStringList> frames;  // shown one after another; the last stays
    std::vector<Segment> line;        // none: the strip is cleared
};

const std::vector<Step> SCRIPT = {
    {"plain", {{"We have to leave before the storm."}}, {{std::nullopt, "We have to leave before the storm."}}},
    {"cleared", {{}}, {}},
    {"speaker", {{"REYES: Put the weapon down."}}, {{"REYES", "Put the weapon down."}}},
    {"two_lines",
     {{"Keep your voice down,", "they can hear everything."}},
     {{std::nullopt, "Keep your voice down, they can hear everything."}}},
    {"growing",
     {{"Stay close"}, {"Stay close to me"}, {"Stay close to me and keep moving."}},
     {{std::nullopt, "Stay close to me and keep moving."}}},
};

QString output_dir() {
    const QString dir = QDir::currentPath() + "/acceptance";
    QDir().mkpath(dir);
    return dir;
}
std::string shot(const char* name) {
    return (output_dir() + "/" + name + ".png").toStdString();
}

// The Turkish of each segment of a line, as the program's translator gives it.
std::vector<QString> turkish(engine::Translator& tr, const std::vector<Segment>& line) {
    QStringList prepared;
    for (const auto& seg : line) prepared << text::prepare_for_mt(seg.en);
    const auto t = tr.translate_many(prepared);
    return {t.texts.begin(), t.texts.end()};
}

// The viewer messages of the "/events" stream so far, each as its list of (speaker, text).
using ViewerLine = std::vector<std::pair<std::optional<std::string>, std::string>>;
std::vector<ViewerLine> viewer_lines(const std::string& stream) {
    std::vector<ViewerLine> out;
    std::size_t at = 0;
    while ((at = stream.find("\ndata: ", at)) != std::string::npos) {
        const std::size_t end = stream.find("\n\n", at + 7);
        if (end == std::string::npos) break;
        const auto msg = nlohmann::json::parse(stream.substr(at + 7, end - at - 7));
        ViewerLine line;
        for (const auto& seg : msg.at("segs"))
            line.emplace_back(seg.at(0).is_null() ? std::nullopt : std::optional(seg.at(0).get<std::string>()),
                              seg.at(1).get<std::string>());
        out.push_back(line);
        at = end;
    }
    return out;
}

ViewerLine expected_viewer_line(const std::vector<Segment>& line, const std::vector<QString>& tr) {
    ViewerLine out;
    for (std::size_t i = 0; i < line.size(); ++i)
        out.emplace_back(line[i].speaker ? std::optional(line[i].speaker->toStdString()) : std::nullopt, tr[i].toStdString());
    return out;
}

// A JavaScript string literal.
std::string js(const QString& s) {
    return nlohmann::json(s.toStdString()).dump();
}

// Where the overlay shows the Turkish: above the strip, below the game window's title bar.
const QRect ABOVE_STRIP(0, 40, SCREEN_W, STRIP.top() - 40);

// What the overlay shows, as the OCR reads it.
QString overlay_text(engine::OcrEngine& ocr, Desktop& d) {
    QStringList parts;
    for (const auto& l : acceptance::read_screen(ocr, d, ABOVE_STRIP)) parts << l.text;
    return parts.join(u' ');
}

// The overlay's text of a line: each segment's speaker and Turkish.
QString overlay_line(const std::vector<Segment>& line, const std::vector<QString>& tr) {
    QString out;
    for (std::size_t i = 0; i < tr.size(); ++i) out += (line[i].speaker ? *line[i].speaker + ": " : QString()) + tr[i] + u' ';
    return out;
}

bool g_private_network = false;

}  // namespace

TEST(Acceptance, TheProgramAsAUserMeetsIt) {
    if (!g_private_network) GTEST_SKIP() << "needs a network namespace of its own (root) for the LAN viewer";
    REQUIRE_OCR_MODELS();
    Desktop desk;
    ASSERT_TRUE(tt::spin_until([&] { return desk.compositing(); }, 20000)) << "xcompmgr did not start";
    tt::X11Client x;

    // The game: a managed window of its own that has the focus and records clicks.
    const xcb_window_t game = x.make_window(QRect(0, 0, SCREEN_W, SCREEN_H), QColor(46, 58, 74), false);
    desk.activate(game);
    ASSERT_TRUE(tt::spin_until([&] { return desk.active() == game; }, 20000));

    QString corpus;
    for (const auto& step : SCRIPT)
        for (const auto& f : step.frames) corpus += f.join(u' ') + u'\n';
    acceptance::Program app(corpus.toStdString());
    const int port = tt::free_loopback_port();
    app.settings({{"rect", {STRIP.x(), STRIP.y(), STRIP.width(), STRIP.height()}},
                  {"overlay", {{"position", "above"}}},
                  {"remote", {{"enabled", true}, {"port", port}}}});
    engine::Translator translator(app.tok_dir(), app.model_dir());
    engine::OcrEngine ocr;

    // Start: the splash, then the main window once the models are loaded.
    auto proc = app.start();
    std::optional<acceptance::ClientWindow> main_window;
    ASSERT_TRUE(
        tt::spin_until([&] { return (main_window = desk.client_named("Tirven", 900)) && main_window->viewable; }, LONG_MS))
        << app.log();
    ASSERT_TRUE(tt::spin_until([&] { return app.log().find("çeviri modeli hazır") != std::string::npos; }, MODEL_LOAD_MS))
        << app.log();
    desk.activate(main_window->id);
    ASSERT_TRUE(tt::spin_until([&] { return desk.active() == main_window->id; }, 20000));
    tt::spin_until([] { return false; }, 500);  // the window's page fade
    desk.save(main_window->frame, shot("01_main_window"));

    // The LAN viewer: a stream client and a phone-sized page.
    tt::LoopbackClient events(port);
    ASSERT_TRUE(events.connected());
    events.get("/events");
    ASSERT_TRUE(events.read_contains("text/event-stream"));
    tt::HeadlessChromium phone(390, 844);
    phone.open("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(phone.wait_for("document.getElementById('st').textContent === 'Bağlı'"));

    // Back to the game, whose window has the focus when the hot key goes.
    tt::SubtitleWindow subtitles({STRIP.x(), STRIP.y(), STRIP.width(), STRIP.height()});
    desk.activate(game);
    ASSERT_TRUE(tt::spin_until([&] { return desk.active() == game; }, 20000));
    subtitles.show_lines({});
    subtitles.raise();
    // Painted once the window manager has let it be seen (the event loop runs meanwhile).
    ASSERT_TRUE(tt::spin_until([&] { return x.pixel(STRIP.x() + 4, STRIP.y() + 4) == QColor(20, 20, 26); }, 20000));
    x.key(0xff0d, true);  // Ctrl+Enter

    std::vector<QString> all_lines;  // what the overlay shows for each line
    for (const auto& step : SCRIPT)
        if (!step.line.empty()) all_lines.push_back(overlay_line(step.line, turkish(translator, step.line)));
    std::vector<ViewerLine> want_stream;
    int shot_no = 2;
    for (const auto& step : SCRIPT) {
        SCOPED_TRACE(step.name);
        for (const auto& frame : step.frames) {
            subtitles.show_lines(frame);
            if (&frame != &step.frames.back()) tt::spin_until([] { return false; }, 300);  // a word at a time
        }
        const std::vector<QString> tr = turkish(translator, step.line);
        want_stream.push_back(expected_viewer_line(step.line, tr));
        // The stream gets the line (or the clearing) ...
        const bool streamed = tt::spin_until(
            [&] {
                events.read_some(0);
                const auto got = viewer_lines(events.received());
                return !got.empty() && got.back() == want_stream.back();
            },
            LONG_MS);
        if (!streamed) desk.save(QRect(0, 0, SCREEN_W, SCREEN_H), shot("failed"));
        ASSERT_TRUE(streamed) << events.received() << app.log();
        // ... the overlay shows it above the strip (or nothing) ...
        // The OCR reads the gibberish of a generated model loosely: the reading must be near the
        // line's Turkish and nearer to it than to any other line's.
        const QString want = overlay_line(step.line, tr);
        QString seen;
        const bool shown = tt::spin_until(
            [&] {
                seen = overlay_text(ocr, desk);
                if (want.isEmpty()) return acceptance::fold(seen).isEmpty();
                const double own = acceptance::similarity(seen, want);
                for (const auto& other : all_lines)
                    if (other != want && acceptance::similarity(seen, other) >= own) return false;
                return own >= 0.5;
            },
            30000);
        EXPECT_TRUE(shown) << "overlay reads '" << seen.toStdString() << "', want '" << want.toStdString() << "'";
        // ... and so does the phone.
        std::string page_has = "true";
        for (const auto& t : tr) page_has += " && document.getElementById('lines').innerText.includes(" + js(t) + ")";
        if (tr.empty()) page_has = "document.getElementById('lines').children.length === 0";
        EXPECT_TRUE(phone.wait_for(page_has)) << phone.evaluate("document.getElementById('lines').innerText").dump();
        const std::string name = QStringLiteral("%1_%2").arg(shot_no++, 2, 10, QChar(u'0')).arg(step.name).toStdString();
        desk.save(QRect(0, 0, SCREEN_W, SCREEN_H), shot(name.c_str()));
    }
    phone.screenshot(shot("lan_page_phone"));

    // The overlay lets clicks through to the game beneath.
    {
        const auto lines = acceptance::read_screen(ocr, desk, ABOVE_STRIP);
        ASSERT_FALSE(lines.empty());
        const int before = x.presses(game);
        x.click(lines.front().box.center().x(), lines.front().box.center().y());
        EXPECT_TRUE(tt::spin_until([&] { return x.presses(game) > before; }, 10000)) << "the click did not reach the game";
        subtitles.raise();
        tt::sync_display();
    }

    // A second start during the run brings the first window forward and ends with 0.
    {
        auto second = app.start();
        EXPECT_EQ(tirven::testing::finish(*second, LONG_MS), 0);
        EXPECT_TRUE(tt::spin_until([&] { return desk.active() == main_window->id; }, 20000));
        EXPECT_NE(app.log().find("INFO main: zaten açık, öne getirildi"), std::string::npos);
    }

    // Ctrl+Enter again stops, whichever window has the focus: the viewers' line is emptied.
    x.key(0xff0d, true);
    EXPECT_TRUE(tt::spin_until(
        [&] {
            events.read_some(0);
            const auto got = viewer_lines(events.received());
            return !got.empty() && got.back().empty();
        },
        LONG_MS));

    // F10: the in-game panel with the last translation time.
    {
        x.key(0xffc7);  // F10
        QString read;
        const QRegularExpression last(QStringLiteral("sonceviri\\d+ms"));
        const bool panel = tt::spin_until(
            [&] {
                read.clear();
                for (const auto& l : acceptance::read_screen(ocr, desk, QRect(SCREEN_W / 2, 40, SCREEN_W / 2, STRIP.top() - 40)))
                    read += l.text + u' ';
                return last.match(acceptance::fold(read)).hasMatch();
            },
            30000);
        EXPECT_TRUE(panel) << "panel reads '" << read.toStdString() << "'";
        desk.save(QRect(0, 0, SCREEN_W, SCREEN_H), shot("07_game_panel"));
        x.key(0xffc7);
    }

    // The history page lists the lines; saving writes them.
    {
        subtitles.hide();
        x.key('3', true);  // Ctrl+3
        std::optional<QRect> save_button;
        const bool found = tt::spin_until(
            [&] {
                for (const auto& l : acceptance::read_screen(ocr, desk, main_window->frame))
                    if (acceptance::fold(l.text).contains("olarakkaydet")) save_button = l.box;
                return save_button.has_value();
            },
            30000);
        if (!found) desk.save(QRect(0, 0, SCREEN_W, SCREEN_H), shot("failed"));
        ASSERT_TRUE(found) << "no save button on the history page";
        desk.save(main_window->frame, shot("08_history_page"));
        x.click(save_button->center().x(), save_button->center().y());
        std::optional<acceptance::ClientWindow> dialog;
        ASSERT_TRUE(tt::spin_until([&] { return (dialog = desk.client_named("Geçmişi kaydet")) && dialog->viewable; }, 30000));
        desk.save(dialog->frame, shot("09_save_dialog"));
        x.key(0xff0d);  // Enter: the proposed name in the program's folder
        const fs::path saved = app.home() / "ceviri_gecmisi.txt";
        ASSERT_TRUE(tt::spin_until([&] { return fs::exists(saved) && fs::file_size(saved) > 0; }, 20000));
        tt::spin_until([] { return false; }, 300);  // the write closes
        // One entry for each segment the viewers got (a growing line may have shown a part of
        // itself first), with the English it came from.
        std::map<std::pair<std::optional<std::string>, std::string>, QString> english_of;
        for (const auto& step : SCRIPT)
            for (const auto& frame : step.frames) {
                QString en = frame.join(u' ');
                std::optional<QString> speaker;
                if (en.startsWith("REYES: ")) speaker = "REYES", en = en.mid(7);
                const auto tr = turkish(translator, {{speaker, en}});
                english_of[{speaker ? std::optional(speaker->toStdString()) : std::nullopt, tr.front().toStdString()}] = en;
            }
        QString want_pattern;
        for (const auto& line : viewer_lines(events.received()))
            for (const auto& seg : line) {
                const auto en = english_of.find(seg);
                ASSERT_NE(en, english_of.end()) << "no English for " << seg.second;
                want_pattern += "\\[\\d\\d:\\d\\d:\\d\\d\\] " +
                                QRegularExpression::escape((seg.first ? QString::fromStdString(*seg.first) + ": " : QString()) +
                                                           QString::fromStdString(seg.second) + "\n          " + en->second +
                                                           "\n");
            }
        const std::string bytes = tt::read_file(saved);
        EXPECT_TRUE(QRegularExpression("^" + want_pattern + "$").match(QString::fromStdString(bytes)).hasMatch()) << bytes;
    }

    // With the run stopped, the dashboard's "Değiştir" picks a new strip by a drag.
    {
        desk.activate(main_window->id);
        ASSERT_TRUE(tt::spin_until([&] { return desk.active() == main_window->id; }, 20000));
        x.key('1', true);  // Ctrl+1: the dashboard
        std::optional<QRect> change;
        const bool found = tt::spin_until(
            [&] {
                // The settings card is at the foot of the page: the wheel scrolls down to it.
                x.click(main_window->frame.center().x(), main_window->frame.center().y(), 5);
                for (const auto& l : acceptance::read_screen(ocr, desk, main_window->frame))
                    if (acceptance::fold(l.text) == "degistir") change = l.box;
                return change.has_value();
            },
            30000);
        if (!found) desk.save(QRect(0, 0, SCREEN_W, SCREEN_H), shot("failed"));
        ASSERT_TRUE(found) << "no \"Değiştir\" on the dashboard" << app.log();
        x.click(change->center().x(), change->center().y());
        const bool picker = tt::spin_until(
            [&] {
                for (const auto& l : acceptance::read_screen(ocr, desk, QRect(0, 0, SCREEN_W, SCREEN_H)))
                    if (acceptance::fold(l.text).contains("seridisec")) return true;
                return false;
            },
            30000);
        ASSERT_TRUE(picker) << "the picker did not open";
        desk.save(QRect(0, 0, SCREEN_W, SCREEN_H), shot("10_picker"));
        x.drag(NEW_STRIP.topLeft(), NEW_STRIP.bottomRight());
        ASSERT_TRUE(tt::spin_until([&] { return app.log().find("alan seçildi") != std::string::npos; }, 20000)) << app.log();
        ASSERT_TRUE(tt::spin_until(
            [&] {
                main_window = desk.client_named("Tirven", 900);
                return main_window && main_window->viewable;
            },
            20000));
    }

    // The window manager's close ends the program with 0; the settings keep what was set and
    // what was changed.
    desk.close(main_window->id);
    EXPECT_EQ(tirven::testing::finish(*proc, 20000), 0) << app.log();
    EXPECT_NE(app.log().find("INFO main: çıkış kodu 0"), std::string::npos);
    const auto saved = nlohmann::json::parse(tt::read_file(app.settings_path()));
    const nlohmann::json new_strip = {NEW_STRIP.x(), NEW_STRIP.y(), NEW_STRIP.width(), NEW_STRIP.height()};
    EXPECT_EQ(saved.at("rect"), new_strip);
    EXPECT_EQ(saved.at("rect_logical"), new_strip);
    EXPECT_EQ(saved.at("overlay").at("position"), "above");
    EXPECT_EQ(saved.at("remote"), nlohmann::json({{"enabled", true}, {"port", port}}));
    EXPECT_TRUE(events.read_to_close(20000));  // the stream ended with the program
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!::testing::GTEST_FLAG(list_tests)) g_private_network = tt::private_network();
    // Listing the tests at build time needs no display.
    if (::testing::GTEST_FLAG(list_tests) || !g_private_network) return RUN_ALL_TESTS();
    tirven::testing::DesktopSession desktop(true, SCREEN_W, SCREEN_H);
    tt::DesktopProcess compositor({"xcompmgr"});
    QApplication qapp(argc, argv);
    return RUN_ALL_TESTS();
}
