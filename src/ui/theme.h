#pragma once
// The two colour themes, the theme in force and its colour map, chosen once at start.
#include <QColor>
#include <QString>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tirven::ui {

// One theme's colour table: sixteen entries by name, in table order. Colours are "#RRGGBB";
// `wordmark` is the file name of the side bar's wordmark image in ASSETS.
class ColourMap {
public:
    struct Entry {
        std::string_view name;
        std::string_view value;
    };
    static constexpr std::size_t SIZE = 16;

    constexpr explicit ColourMap(const std::array<Entry, SIZE>& entries) : entries_(entries) {}

    // The entry's text; throws std::out_of_range for a name the table does not have.
    QString operator[](std::string_view name) const;
    QColor color(std::string_view name) const { return QColor((*this)[name]); }
    const std::array<Entry, SIZE>& entries() const { return entries_; }

private:
    std::array<Entry, SIZE> entries_;
};

struct Theme {
    std::string_view name;
    ColourMap colours;
};

// "light" (blue on white), then "dark" (light text on deep blue).
extern const std::array<Theme, 2> THEMES;

// What the colour scheme of the desktop portal is: 1 prefers dark; nothing when it cannot be read.
using ColorSchemeReader = std::function<std::optional<unsigned>()>;

// "dark" when the desktop prefers a dark look, else "light". Never fails.
QString system_theme(const ColorSchemeReader& read);
QString system_theme();  // asks the desktop portal on the session bus

// "light" or "dark" for a user's choice: "system" asks the desktop, a theme name stays, anything
// else (other letter case, blanks, empty) is "light".
QString resolve_theme(std::string_view choice, const ColorSchemeReader& read);
QString resolve_theme(std::string_view choice);

// Where the choice of the theme comes from.
struct ThemeSources {
    std::optional<std::string> env;                    // TIRVEN_THEME
    std::function<nlohmann::ordered_json()> settings;  // read only when `env` is unset or empty
    ColorSchemeReader color_scheme;
};

// The theme for this run: TIRVEN_THEME when set and not empty, else the settings' "theme".
QString choose_theme(const ThemeSources& sources);

// Settles the theme (TIRVEN_THEME, or the "theme" of `settings`, the document the start-up read),
// the colour map, ASSETS and the style sheet, and substitutes the interface font. Once per process,
// on the GUI thread, after the application object exists and before any window; later calls do
// nothing.
void init(const nlohmann::ordered_json& settings);
// The same with the theme given (for tests and tools); `assets` is the images' folder.
void init(const QString& theme, const std::filesystem::path& assets);

// Values settled by init(); calling them before init() throws std::logic_error.
const QString& THEME();
const ColourMap& C();
const std::filesystem::path& ASSETS();

}  // namespace tirven::ui
