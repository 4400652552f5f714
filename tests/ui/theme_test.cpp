// The theme tables, the choice of the theme and its start-up.
#include "ui/theme.h"

#include "config/constants.h"
#include "config/settings.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstdlib>

namespace tirven::ui {
namespace {

using Json = nlohmann::ordered_json;

// One row of the choice test. An env of nullopt stands for an unset variable, which is kept apart
// from an empty string. settings_read tells whether the saved settings may be consulted at all.
struct ChoiceCase {
    const char* name;
    std::optional<std::string> env;
    Json settings;
    std::optional<unsigned> scheme;  // what the desktop portal answers
    const char* expected;
    bool settings_read;
};

// A non-empty environment value decides alone: even one that matches no theme name, like "Dark",
// gives light without a look at the settings. Only an unset or empty value lets the saved theme
// count, and a missing, non-string or unknown saved theme gives light as well.
TEST(ThemeChoice, EnvironmentSettingsAndDesktop) {
    const Json light = {{"theme", "light"}};
    const std::vector<ChoiceCase> cases = {
        {"env overrides the saved light", "dark", light, std::nullopt, "dark", false},
        {"env light over a saved dark", "light", Json{{"theme", "dark"}}, std::nullopt, "light", false},
        {"empty env is unset", "", Json{{"theme", "dark"}}, std::nullopt, "dark", true},
        {"unset env: saved dark", std::nullopt, Json{{"theme", "dark"}}, std::nullopt, "dark", true},
        {"env with a capital", "Dark", light, std::nullopt, "light", false},
        {"env with a blank in front", " dark", light, std::nullopt, "light", false},
        {"env system, desktop dark", "system", light, 1u, "dark", false},
        {"env system, no preference", "system", light, 0u, "light", false},
        {"env system, desktop light", "system", light, 2u, "light", false},
        {"env system, no portal", "system", light, std::nullopt, "light", false},
        {"saved system, desktop dark", std::nullopt, Json{{"theme", "system"}}, 1u, "dark", true},
        {"no theme key", std::nullopt, Json{{"interval", 0.5}}, 1u, "light", true},
        {"null theme", std::nullopt, Json{{"theme", nullptr}}, 1u, "light", true},
        {"number theme", std::nullopt, Json{{"theme", 1}}, 1u, "light", true},
        {"list theme", std::nullopt, Json{{"theme", Json::array({"dark"})}}, 1u, "light", true},
        {"upper-case saved", std::nullopt, Json{{"theme", "DARK"}}, std::nullopt, "light", true},
    };
    for (const auto& c : cases) {
        int reads = 0;
        ThemeSources sources;
        sources.env = c.env;
        // The reader counts its calls, because the chosen name alone can't show who decided: for
        // "Dark" over a saved light, both routes would give light. The check is for reads above
        // zero, so reading more than once is allowed.
        sources.settings = [&] {
            ++reads;
            return c.settings;
        };
        // Only the answer 1 makes "system" dark; 0, 2 and no answer give light.
        sources.color_scheme = [&] { return c.scheme; };
        EXPECT_EQ(choose_theme(sources).toStdString(), c.expected) << c.name;
        EXPECT_EQ(reads > 0, c.settings_read) << c.name;
    }
}

// The reader would answer dark for anything, so a name that wrongly reached the desktop would come
// out dark and raise the count. Names match exactly: "dark " and "System" are unknown and give
// light.
TEST(ThemeChoice, ResolveAsksTheDesktopOnlyForSystem) {
    int asked = 0;
    const ColorSchemeReader dark = [&] {
        ++asked;
        return std::optional<unsigned>(1u);
    };
    EXPECT_EQ(resolve_theme("light", dark), "light");
    EXPECT_EQ(resolve_theme("dark", dark), "dark");
    EXPECT_EQ(resolve_theme("", dark), "light");
    EXPECT_EQ(resolve_theme("dark ", dark), "light");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(resolve_theme("system", dark), "dark");
    EXPECT_EQ(resolve_theme("System", dark), "light");
    EXPECT_EQ(asked, 1);
}

TEST(Themes, BothTablesHaveTheSameEntriesAndValidColours) {
    // The rest of the test indexes the tables by position, so a changed order must stop it here.
    ASSERT_EQ(THEMES[0].name, "light");
    ASSERT_EQ(THEMES[1].name, "dark");
    const QRegularExpression colour(QStringLiteral("^#[0-9A-F]{6}$"));
    for (std::size_t i = 0; i < ColourMap::SIZE; ++i) {
        const auto& l = THEMES[0].colours.entries()[i];
        const auto& d = THEMES[1].colours.entries()[i];
        // Names are compared index by index, so the two tables must keep the same order as well as
        // the same names.
        EXPECT_EQ(l.name, d.name);
        // The wordmark is an image file name and would fail the colour pattern.
        if (l.name == "wordmark") continue;
        EXPECT_TRUE(colour.match(QString::fromLatin1(l.value.data(), qsizetype(l.value.size()))).hasMatch()) << l.name;
        EXPECT_TRUE(colour.match(QString::fromLatin1(d.value.data(), qsizetype(d.value.size()))).hasMatch()) << d.name;
    }
    for (const auto& t : THEMES) {
        EXPECT_EQ(t.colours["navy"], "#0B1530");
        EXPECT_EQ(t.colours["sky"], "#7DB8FF");
    }
    EXPECT_EQ(THEMES[0].colours["wordmark"], "wordmark.png");
    EXPECT_EQ(THEMES[1].colours["wordmark"], "wordmark_white.png");
    // Lookup is case-sensitive, and an unknown name throws instead of giving an empty colour.
    EXPECT_THROW(THEMES[0].colours["Accent"], std::out_of_range);
}

// The program's start-up: TIRVEN_THEME wins for this run and the saved choice is not touched.
TEST(ThemeInit, EnvironmentOverridesTheSavedChoiceForOneRun) {
    testing::TempDir home;
    // Set before the first config call below, so that the paths are worked out with the temporary
    // home in place.
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    config::Json saved = config::defaults();
    saved["theme"] = "light";
    config::save_settings(saved, config::paths().settings_path);
    const std::string before = testing::read_file(config::paths().settings_path);

    // This needs a process in which init has not run yet. main() of this program doesn't call it,
    // and a test that did so earlier would break this line.
    EXPECT_THROW(C(), std::logic_error);
    setenv("TIRVEN_THEME", "dark", 1);
    // The saved theme is light, so a dark result can only come from the variable. It is unset
    // right after, which shows that the choice was stored by init and is not looked up again.
    init(config::load_settings());
    unsetenv("TIRVEN_THEME");

    EXPECT_EQ(THEME(), "dark");
    EXPECT_EQ(C()["bg"], "#0A0F1E");
    EXPECT_EQ(C()["wordmark"], "wordmark_white.png");
    EXPECT_EQ(ASSETS(), config::paths().root / "assets");
    EXPECT_EQ(testing::read_file(config::paths().settings_path), before);
    init("light", "/elsewhere");  // once per process: a second call changes nothing
    EXPECT_EQ(THEME(), "dark");
}

}  // namespace
}  // namespace tirven::ui
