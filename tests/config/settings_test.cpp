/*
 * Takes settings documents through merging, loading, saving and typed access, and checks the
 * parsed JSON, the bytes on disk and the log lines. Loading lays the file over the defaults,
 * replaces values that were defaults under older schemas and puts the current schema number last;
 * without a settings file only two rectangles come from the legacy file. An unreadable file gives
 * the defaults and is kept as a copy with the suffix .bozuk, so that the next save cannot destroy
 * it. Saving must leave a whole document at the path even with two savers at work or a process
 * killed midway.
 */
#include "config/settings.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <random>
#include <thread>

using tirven::config::Json;
namespace cfg = tirven::config;
using tirven::testing::LogCapture;
using tirven::testing::TempDir;
using tirven::testing::write_file;

namespace {

constexpr const char* READ_ERROR = "ayar dosyası okunamadı, varsayılanlar kullanılıyor";

// Lists the member names of one level in document order, so that order can be checked apart from
// the values.
std::vector<std::string> keys(const Json& j) {
    std::vector<std::string> out;
    for (const auto& [k, v] : j.items()) out.push_back(k);
    return out;
}

// The result load_settings owes its caller when there is nothing usable to read.
Json defaults_with_schema() {
    Json d = cfg::defaults();
    d["schema"] = cfg::SCHEMA;
    return d;
}

}  // namespace

TEST(SettingsMerge, FileWinsConflictsAndKeepsOrder) {
    const Json base = Json::parse(R"({"a": 1, "m": {"x": 1, "y": 2}, "n": {"k": 1}})");
    // The first five extras are empty values of their kind and count as nothing to merge. Maps are
    // merged key by key; with any other pairing the file's value replaces the old one whole, as
    // when 4 replaces the map "n". Known keys keep their place and new ones go to the end: "y"
    // stays second, "w" follows it and "z" comes last.
    struct Case {
        const char* extra;
        const char* expected;
    } cases[] = {
        {"null", R"({"a": 1, "m": {"x": 1, "y": 2}, "n": {"k": 1}})"},
        {"false", R"({"a": 1, "m": {"x": 1, "y": 2}, "n": {"k": 1}})"},
        {"0", R"({"a": 1, "m": {"x": 1, "y": 2}, "n": {"k": 1}})"},
        {"\"\"", R"({"a": 1, "m": {"x": 1, "y": 2}, "n": {"k": 1}})"},
        {"[]", R"({"a": 1, "m": {"x": 1, "y": 2}, "n": {"k": 1}})"},
        {R"({"z": 9, "m": {"y": 5, "w": 3}, "a": 2})", R"({"a": 2, "m": {"x": 1, "y": 5, "w": 3}, "n": {"k": 1}, "z": 9})"},
        {R"({"n": 4})", R"({"a": 1, "m": {"x": 1, "y": 2}, "n": 4})"},
        {R"({"a": {"deep": {"er": 1}}})", R"({"a": {"deep": {"er": 1}}, "m": {"x": 1, "y": 2}, "n": {"k": 1}})"},
    };
    for (const auto& c : cases) {
        const Json got = cfg::merge(base, Json::parse(c.extra));
        const Json want = Json::parse(c.expected);
        EXPECT_EQ(got, want) << c.extra;
        EXPECT_EQ(keys(got), keys(want)) << c.extra;
    }
    // A value that is neither a map nor empty is refused, not ignored.
    for (const char* bad : {"[1]", "5", "\"x\"", "true"})
        EXPECT_THROW(cfg::merge(base, Json::parse(bad)), cfg::SettingsError) << bad;
}

TEST(SettingsMigrate, ReplacesOnlyFormerDefaults) {
    // Without a schema, 0.25, 0.2 and 0.5 count as old defaults and become 0.1, while 0.3 must be
    // the user's choice and stays. At schema 2 even 0.25 stays. The overlay's hold_s, max_s and
    // bg_color change only if bg_color, radius and padding all have their old values: radius 5
    // instead of 4 is enough to keep hold_s at 2. Numbers compare by value, so 90.0 matches as
    // well.
    struct Case {
        const char* file;
        const char* key;       // "overlay.x" or top-level
        const char* expected;  // JSON value after load
    } cases[] = {
        {R"({"interval": 0.25})", "interval", "0.1"},
        {R"({"interval": 0.2})", "interval", "0.1"},
        {R"({"interval": 0.5})", "interval", "0.1"},
        {R"({"interval": 0.3})", "interval", "0.3"},
        {R"({"schema": 2, "interval": 0.25})", "interval", "0.25"},
        {R"({"overlay": {"background": 72}})", "overlay.background", "95"},
        {R"({"overlay": {"background": 90.0}})", "overlay.background", "95"},
        {R"({"overlay": {"background": 80}})", "overlay.background", "80"},
        {R"({"overlay": {"bg_color": "#202040", "radius": 4, "padding": 20, "hold_s": 2}})", "overlay.hold_s", "0.5"},
        {R"({"overlay": {"bg_color": "#202040", "radius": 4, "padding": 20, "max_s": 7}})", "overlay.max_s", "0"},
        {R"({"overlay": {"bg_color": "#202040", "radius": 4, "padding": 20}})", "overlay.bg_color", "\"#0A0A0E\""},
        {R"({"overlay": {"bg_color": "#202040", "radius": 5, "padding": 20, "hold_s": 2}})", "overlay.hold_s", "2"},
        {R"({"schema": 3, "overlay": {"bg_color": "#202040", "radius": 4, "padding": 20, "hold_s": 2}})", "overlay.hold_s", "2"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "settings.json", c.file);
        const Json s = cfg::load_settings(dir / "settings.json", dir / "legacy.json");
        const std::string key = c.key;
        // rfind with position 0 tests for a prefix, and 8 is the length of "overlay.", so
        // "overlay.hold_s" looks up "hold_s" inside the section.
        const Json& got = key.rfind("overlay.", 0) == 0 ? s["overlay"][key.substr(8)] : s[key];
        EXPECT_EQ(got, Json::parse(c.expected)) << c.file;
        EXPECT_EQ(s["schema"], 3) << c.file;
        // The stamp stands last even if the file itself begins with a schema.
        EXPECT_EQ(keys(s).back(), "schema") << c.file;
    }
}

TEST(SettingsLoad, MissingFileGivesLegacyRectOrDefaultsStamped) {
    TempDir dir;
    EXPECT_EQ(cfg::load_settings(dir / "settings.json", dir / "legacy.json"), defaults_with_schema());

    // Only the two rectangles may come across; the interval and theme are there to show that the
    // rest is left behind. This also relies on the load above not having written a settings.json,
    // since that would take precedence.
    write_file(dir / "legacy.json", R"({"interval": 0.5, "rect": [1, 2, 3, 4], "rect_logical": [5, 6, 7, 8], "theme": "dark"})");
    const Json s = cfg::load_settings(dir / "settings.json", dir / "legacy.json");
    Json want = cfg::defaults();
    want["rect"] = {1, 2, 3, 4};
    want["rect_logical"] = {5, 6, 7, 8};
    want["schema"] = 3;
    EXPECT_EQ(s, want);

    // A broken legacy file is treated like a missing one.
    write_file(dir / "legacy.json", "not json");
    EXPECT_EQ(cfg::load_settings(dir / "settings.json", dir / "legacy.json"), defaults_with_schema());
}

TEST(SettingsLoad, UnreadableFilesGiveDefaultsAndTheMessage) {
    struct Case {
        const char* name;
        std::string bytes;
        // True where the error must be logged: bytes that do not parse, a root of the wrong kind,
        // or a section or schema of the wrong type. The empty values at the end of the table count
        // as an empty document, as they do in merge, and raise no message.
        bool message;
    } cases[] = {
        {"empty", "", true},
        {"bom", "\xEF\xBB\xBF{}", true},
        {"broken", R"({"interval": 0.1,)", true},
        {"truncated", R"({"overlay": {"enabled": tr)", true},
        {"not utf-8", "{\"theme\": \"\xff\"}", true},
        {"list", "[1]", true},
        {"number", "5", true},
        {"overlay not a map", R"({"overlay": 5})", true},
        {"overlay not a map at schema 3", R"({"schema": 3, "overlay": 5})", true},
        {"remote is a list", R"({"schema": 3, "remote": [1]})", true},
        {"schema is text", R"({"schema": "3"})", true},
        {"null", "null", false},
        {"false", "false", false},
        {"zero", "0", false},
        {"empty text", "\"\"", false},
        {"empty list", "[]", false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir / "settings.json", c.bytes);
        LogCapture logs;
        const Json s = cfg::load_settings(dir / "settings.json", dir / "legacy.json");
        EXPECT_EQ(s, defaults_with_schema()) << c.name;
        EXPECT_EQ(logs.contains(std::string("ERROR root: ") + READ_ERROR), c.message) << c.name;
        EXPECT_EQ(tirven::testing::read_file(dir / "settings.json"), c.bytes) << c.name << ": file must stay untouched";
        // The copy goes with the message: a file that counted as read needs none.
        EXPECT_EQ(std::filesystem::exists(dir / "settings.json.bozuk"), c.message) << c.name;
    }
}

TEST(SettingsLoad, AnUnreadableFileSurvivesTheNextSaveBesideIt) {
    TempDir dir;
    const auto path = dir / "settings.json";
    // A leftover copy from an earlier failure must give way to the newer text.
    write_file(dir / "settings.json.bozuk", "an older copy");
    // The trailing comma makes the whole file unreadable, though the user's values in it are plain
    // to see.
    const std::string typo = R"({"theme": "dark", "interval": 0.3,})";
    write_file(path, typo);
    LogCapture logs;
    const Json s = cfg::load_settings(path, dir / "legacy.json");
    EXPECT_TRUE(logs.contains("WARNING root: okunamayan ayar dosyası saklandı: " + (dir / "settings.json.bozuk").string()));
    // From here on the copy is the only place that still holds the user's text.
    cfg::save_settings(s, path);
    EXPECT_EQ(tirven::testing::read_file(dir / "settings.json.bozuk"), typo);
    EXPECT_EQ(cfg::load_settings(path, dir / "legacy.json"), defaults_with_schema());
    // The second load read a valid file, so it had no reason to touch the copy.
    EXPECT_EQ(tirven::testing::read_file(dir / "settings.json.bozuk"), typo);
}

TEST(SettingsLoad, HostileFilesAreRefusedAtParseTime) {
    // The outer object is itself one level, so nested(64) is that object around 63 arrays.
    const auto nested = [](int levels) {
        return R"({"own": )" + std::string(static_cast<size_t>(levels - 1), '[') +
               std::string(static_cast<size_t>(levels - 1), ']') + "}";
    };
    // Blanks after the opening brace are legal JSON, so the size alone decides whether the file is
    // read. The text has 17 characters; a smaller `bytes` would wrap around in the unsigned
    // subtraction.
    const auto padded = [](size_t bytes) {
        std::string text = R"({"theme": "dark"})";
        text.insert(1, bytes - text.size(), ' ');
        return text;
    };
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
    } cases[] = {
        {"64 levels", nested(64), true},
        {"65 levels", nested(65), false},
        {"55,000 nested arrays", nested(55000), false},
        {"1 MiB", padded(cfg::MAX_SETTINGS_BYTES), true},
        {"1 MiB and a byte", padded(cfg::MAX_SETTINGS_BYTES + 1), false},
        {"20 MiB", padded(20 * cfg::MAX_SETTINGS_BYTES), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_file(dir / "settings.json", c.bytes);
        LogCapture logs;
        const Json s = cfg::load_settings(dir / "settings.json", dir / "legacy.json");
        EXPECT_EQ(logs.contains(std::string("ERROR root: ") + READ_ERROR), !c.read);
        // Nested files are recognised by "own" and padded ones by the dark theme. This works only
        // while "dark" is not the default theme, because the refused cases expect neither mark.
        EXPECT_EQ(s.contains("own") || s["theme"] == "dark", c.read);
    }
    // The legacy file has the same limits.
    TempDir dir;
    write_file(dir / "legacy.json", R"({"rect": )" + std::string(70000, '[') + std::string(70000, ']') + "}");
    EXPECT_EQ(cfg::load_settings(dir / "settings.json", dir / "legacy.json"), defaults_with_schema());
}

TEST(SettingsLoad, UserValuesOfNewDocumentsSurviveTheNextStart) {
    // A document made from the defaults carries the schema, so the user's 0.25 is never migrated away.
    TempDir dir;
    Json s = cfg::load_settings(dir / "settings.json", dir / "legacy.json");
    // Both this 0.25 and the 90 below are old defaults, so they would be replaced if the saved
    // file lacked its schema.
    s["interval"] = 0.25;
    s["overlay"]["background"] = 90;
    cfg::save_settings(s, dir / "settings.json");
    const Json again = cfg::load_settings(dir / "settings.json", dir / "legacy.json");
    EXPECT_EQ(again["interval"], 0.25);
    EXPECT_EQ(again["overlay"]["background"], 90);
}

TEST(SettingsFile, FormatAndRoundTrip) {
    TempDir dir;
    // The names are deliberately not in alphabetical order, so a writer that sorts them would fail
    // the comparison.
    Json s = Json::object();
    s["b"] = 0.1;
    s["r"] = 1.0;
    s["e"] = 1e-05;
    s["i"] = 30;
    s["t"] = "Çeviri \"x\"";
    s["n"] = nullptr;
    s["o"] = Json::object();
    s["l"] = Json::array();
    s["m"] = Json{{"z", true}, {"a", Json::array({1, 2})}};
    cfg::save_settings(s, dir / "settings.json");
    const std::string text = tirven::testing::read_file(dir / "settings.json");
    // The exact bytes matter: CR LF, two blanks per level, empty containers on one line and no
    // line break at the end. 1.0 keeps its fraction, so it is read back as a real.
    EXPECT_EQ(text,
              "{\r\n  \"b\": 0.1,\r\n  \"r\": 1.0,\r\n  \"e\": 1e-05,\r\n  \"i\": 30,\r\n  \"t\": \"Çeviri \\\"x\\\"\",\r\n"
              "  \"n\": null,\r\n  \"o\": {},\r\n  \"l\": [],\r\n  \"m\": {\r\n    \"z\": true,\r\n    \"a\": [\r\n      1,\r\n"
              "      2\r\n    ]\r\n  }\r\n}");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file stays behind";

    // Integers stay integers, reals stay reals, the file's own keys keep their place.
    write_file(dir / "settings.json", R"({"zz": {"b": 1, "a": 2.0}, "interval": 1, "schema": 3, "overlay": {"own": 1}})");
    const Json loaded = cfg::load_settings(dir / "settings.json", dir / "legacy.json");
    EXPECT_TRUE(loaded["interval"].is_number_integer());
    EXPECT_TRUE(loaded["zz"]["a"].is_number_float());
    const auto order = keys(loaded);
    // "zz" is not among the defaults, so it comes after them, and the schema still goes behind it
    // although the file has it earlier.
    EXPECT_EQ(std::vector<std::string>(order.end() - 2, order.end()), (std::vector<std::string>{"zz", "schema"}));
    EXPECT_EQ(keys(loaded["overlay"]).back(), "own");
    cfg::save_settings(loaded, dir / "settings.json");
    // Comparing the dumps also catches changes of key order and of number type; as JSON values, 1
    // and 1.0 would be equal.
    EXPECT_EQ(cfg::load_settings(dir / "settings.json", dir / "legacy.json").dump(), loaded.dump());
}

TEST(SettingsFile, SavesAtOnceNeverCorruptTheFile) {
    TempDir dir;
    const auto path = dir / "settings.json";
    Json a = cfg::defaults();
    a["pad"] = std::string(100000, 'a');
    Json b = cfg::defaults();
    // The other length and letter make a mixture of the two documents differ from both.
    b["pad"] = std::string(150000, 'b');
    // The reader below starts at once, so the file has to exist before the savers do.
    cfg::save_settings(a, path);
    LogCapture logs;
    std::atomic<bool> stop{false};
    std::vector<std::thread> savers;
    // Each thread captures its pointer by value, because the loop variable is gone by the time it
    // runs. The documents must not change from here on, as the threads read them without a lock.
    for (const Json* doc : {&a, &b})
        savers.emplace_back([&, doc] {
            while (!stop) cfg::save_settings(*doc, path);
        });
    int corrupt = 0;
    for (int i = 0; i < 400; ++i) {
        const Json got = Json::parse(tirven::testing::read_file(path), nullptr, false);
        if (got != a && got != b) ++corrupt;
    }
    stop = true;
    // Joining comes before the checks: destroying a thread that is still joinable would end the
    // process, and a save still under way could have a second file in the directory when it is
    // counted.
    for (auto& t : savers) t.join();
    EXPECT_EQ(corrupt, 0);
    EXPECT_FALSE(logs.contains("ayar kaydedilemedi"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(SettingsFile, FailedSaveLogsAndKeepsTheDocument) {
    TempDir dir;
    LogCapture logs;
    Json s = cfg::defaults();
    // The directory "gone" does not exist and saving does not create it. The failure shows up in
    // the log and not as an exception.
    cfg::save_settings(s, dir / "gone" / "settings.json");
    EXPECT_TRUE(logs.contains("ERROR root: ayar kaydedilemedi"));
    EXPECT_EQ(s, cfg::defaults());
}

TEST(SettingsFile, KilledSaveLeavesOldOrNewFile) {
    TempDir dir;
    const auto path = dir / "settings.json";
    Json a = cfg::defaults();
    a["pad"] = std::string(200000, 'a');
    Json b = cfg::defaults();
    b["pad"] = std::string(300000, 'b');
    cfg::save_settings(a, path);
    // A fixed seed repeats the same delays on each run; they spread from 0.2 to 20 ms so that the
    // kill lands at different points of a save.
    std::mt19937 rng(7);
    for (int round = 0; round < 25; ++round) {
        const pid_t child = ::fork();
        // Must stop here on failure: kill() with -1 would signal every process this user is
        // allowed to reach.
        ASSERT_GE(child, 0);
        if (child == 0) {
            tirven::log::set_handlers({});
            // The child never leaves this loop, so it cannot run on into the parent's part of the
            // test. It starts with b, since the file holds a at first.
            for (int i = 0;; ++i) cfg::save_settings(i % 2 ? a : b, path);
        }
        ::usleep(std::uniform_int_distribution<unsigned>(200, 20000)(rng));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been reaped, so nothing writes any more. Here parse throws on a cut-off
        // file, which fails the test.
        const Json got = Json::parse(tirven::testing::read_file(path));
        EXPECT_TRUE(got == a || got == b) << "round " << round;
    }
}

TEST(SettingsSection, HandleSeesLaterChangesAndFallsBackOnWrongKinds) {
    Json doc = cfg::defaults();
    doc["overlay"]["font_px"] = "big";
    doc["overlay"]["hold_s"] = 2;
    doc["interval"] = "fast";
    cfg::Settings settings(doc);
    // This one handle is used to the end of the test, so each later check through it shows that it
    // reads the live document and not a snapshot.
    const cfg::SettingsSection overlay = settings.section("overlay");
    EXPECT_EQ(overlay.get_int("font_px"), 30);
    EXPECT_DOUBLE_EQ(overlay.get_real("hold_s"), 2.0);
    EXPECT_DOUBLE_EQ(settings.top().get_real("interval"), 0.1);
    EXPECT_TRUE(overlay.get_bool("animations"));

    // Numbers beyond the port's bounds (0 and 65536, no ports) are brought to them; NaN and
    // infinities take the default.
    struct Case {
        Json value;
        long long as_int;
        double as_real;
    } cases[] = {
        {1e300, 65536, 65536.0},
        {-1e300, 0, 0.0},
        {9223372036854775808.0, 65536, 65536.0},
        {18446744073709551615ull, 65536, 65536.0},
        {-9223372036854775807LL - 1, 0, 0.0},
        {8765.9, 8765, 8765.9},
        {-3.7, 0, 0.0},
        {70000, 65536, 65536.0},
        {std::numeric_limits<double>::quiet_NaN(), 8765, 8765.0},
        {std::numeric_limits<double>::infinity(), 8765, 8765.0},
        {-std::numeric_limits<double>::infinity(), 8765, 8765.0},
    };
    for (const auto& c : cases) {
        settings.section("remote").set("port", c.value);
        EXPECT_EQ(settings.section("remote").get_int("port"), c.as_int) << c.value.dump();
        EXPECT_EQ(settings.section("remote").get_real("port"), c.as_real) << c.value.dump();
    }

    settings.doc()["overlay"]["animations"] = false;
    EXPECT_FALSE(overlay.get_bool("animations"));

    // A switch reads the truth value of what is stored; only a missing key takes the default.
    const struct {
        // Text is on unless it is empty, so "no" switches on, and so does an array holding just 0.
        // A stored null is off; it does not count as missing.
        Json value;
        bool on;
    } switches[] = {
        {true, true},
        {false, false},
        {1, true},
        {0, false},
        {0.0, false},
        {-2.5, true},
        {nullptr, false},
        {"", false},
        {"no", true},
        {Json::array(), false},
        {Json::array({0}), true},
        {Json::object(), false},
    };
    for (const auto& c : switches) {
        settings.top().set("game_first", c.value);
        EXPECT_EQ(settings.top().get_bool("game_first"), c.on) << c.value.dump();
    }
    settings.doc().erase("game_first");
    EXPECT_TRUE(settings.top().get_bool("game_first"));  // the default
    // A key that has no default either reads as off.
    EXPECT_FALSE(settings.top().get_bool("no_such_switch"));
    settings.section("overlay").set("color", "#FF0000");
    EXPECT_EQ(overlay.get_text("color"), "#FF0000");
}
