/*
 * Holds the two colour tables, picks one at start and serves it for the rest of the process. The
 * init() that takes settings gathers the sources, choose_theme() and resolve_theme() reduce them
 * to a theme name, and the other init() stores the result in the single State. THEME(), C() and
 * ASSETS() read that State through settled(), which throws while it is empty. Once stored, it is
 * not replaced, so the references they return stay valid.
 */
#include "ui/theme.h"

#include "config/constants.h"
#include "config/settings.h"
#include "ui/desktop_portal.h"
#include "ui/style_sheet.h"

#include <QByteArray>
#include <stdexcept>

namespace tirven::ui {

using E = ColourMap::Entry;

// The first entry is also the fallback for unknown names in init(). Both tables need the same
// names, since lookups throw on a missing one. A table with fewer than SIZE entries would still
// compile, with empty entries at its end.
const std::array<Theme, 2> THEMES = {{
    {"light", ColourMap(std::array<E, ColourMap::SIZE>{
                  {E{"bg", "#F3F7FF"}, E{"side", "#FFFFFF"}, E{"card", "#FFFFFF"}, E{"card2", "#EDF3FF"}, E{"line", "#DCE6F7"},
                   E{"text", "#0B1530"}, E{"muted", "#5A6B8C"}, E{"dim", "#A6B3CC"}, E{"accent", "#1F5EFF"},
                   E{"accent2", "#3D78FF"}, E{"ok", "#12A150"}, E{"warn", "#C77700"}, E{"err", "#E5484D"}, E{"navy", "#0B1530"},
                   E{"sky", "#7DB8FF"}, E{"wordmark", "wordmark.png"}}})},
    {"dark", ColourMap(std::array<E, ColourMap::SIZE>{
                 {E{"bg", "#0A0F1E"}, E{"side", "#0D1426"}, E{"card", "#111A30"}, E{"card2", "#17223D"}, E{"line", "#24304F"},
                  E{"text", "#E8EEFF"}, E{"muted", "#8D9BBE"}, E{"dim", "#55628A"}, E{"accent", "#3D7BFF"},
                  E{"accent2", "#6B9BFF"}, E{"ok", "#2FCB7A"}, E{"warn", "#F0B14A"}, E{"err", "#FF6B6B"}, E{"navy", "#0B1530"},
                  E{"sky", "#7DB8FF"}, E{"wordmark", "wordmark_white.png"}}})},
}};

QString ColourMap::operator[](std::string_view name) const {
    for (const Entry& e : entries_)
        if (e.name == name) return QString::fromLatin1(e.value.data(), static_cast<qsizetype>(e.value.size()));
    throw std::out_of_range("no colour named " + std::string(name));
}

// An empty optional is unequal to 1u, so a scheme that cannot be read gives "light", as does each
// value other than 1.
QString system_theme(const ColorSchemeReader& read) {
    return read() == 1u ? QStringLiteral("dark") : QStringLiteral("light");
}

QString system_theme() {
    return system_theme([] { return read_color_scheme(); });
}

// The reader is called for "system" alone; a fixed name does not touch the desktop. Names match
// exactly: "dark" stays, "Dark" becomes "light".
QString resolve_theme(std::string_view choice, const ColorSchemeReader& read) {
    if (choice == "system") return system_theme(read);
    for (const Theme& t : THEMES)
        if (choice == t.name) return QString::fromLatin1(t.name.data(), static_cast<qsizetype>(t.name.size()));
    return QStringLiteral("light");
}

QString resolve_theme(std::string_view choice) {
    return resolve_theme(choice, [] { return read_color_scheme(); });
}

QString choose_theme(const ThemeSources& sources) {
    // A non-empty variable decides even when it names no theme: "blue" gives "light" and the
    // settings are not looked at.
    if (sources.env && !sources.env->empty()) return resolve_theme(*sources.env, sources.color_scheme);
    // The document is returned by value, so it needs a name here: `it` points into it. find()
    // gives end() for a document that is not an object, which also leads to "light".
    const auto doc = sources.settings();
    const auto it = doc.find("theme");
    // A missing key, null, a number or a list is no theme name.
    const std::string choice = it != doc.end() && it->is_string() ? it->get<std::string>() : "light";
    return resolve_theme(choice, sources.color_scheme);
}

namespace {

struct State {
    QString theme;
    // Points into THEMES, which lives as long as the program; nothing to free.
    const ColourMap* colours = nullptr;
    std::filesystem::path assets;
};

std::optional<State>& state() {
    static std::optional<State> s;
    return s;
}

const State& settled() {
    if (!state()) throw std::logic_error("ui::init() has not run");
    return *state();
}

}  // namespace

void init(const nlohmann::ordered_json& settings) {
    if (state()) return;
    ThemeSources sources;
    // An unset variable is a null QByteArray and leaves `env` empty. One set to nothing is passed
    // on as an empty string, which choose_theme() skips.
    if (const QByteArray env = qgetenv("TIRVEN_THEME"); !env.isNull()) sources.env = env.toStdString();
    sources.settings = [&settings] { return settings; };
    sources.color_scheme = [] { return read_color_scheme(); };
    init(choose_theme(sources), config::paths().root / "assets");
}

void init(const QString& theme, const std::filesystem::path& assets) {
    if (state()) return;
    const Theme* chosen = &THEMES.front();
    for (const Theme& t : THEMES)
        if (theme == QLatin1String(t.name.data(), static_cast<qsizetype>(t.name.size()))) chosen = &t;
    State s;
    s.theme = QString::fromLatin1(chosen->name.data(), static_cast<qsizetype>(chosen->name.size()));
    s.colours = &chosen->colours;
    s.assets = assets;
    // Has to come before QSS(), which reads C() and would throw std::logic_error without a stored
    // State.
    state() = std::move(s);
    substitute_fonts();
    // Called for its effect: the sheet is built now, so a placeholder without an entry shows up at
    // start and not with the first window.
    QSS();
}

const QString& THEME() {
    return settled().theme;
}
const ColourMap& C() {
    return *settled().colours;
}
const std::filesystem::path& ASSETS() {
    return settled().assets;
}

}  // namespace tirven::ui
