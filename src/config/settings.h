#pragma once
// The settings document: built-in defaults, the settings file merged over them, migrated.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tirven::config {

using Json = nlohmann::ordered_json;

inline constexpr int SCHEMA = 3;
// Settings and legacy files beyond these limits are unreadable.
inline constexpr long long MAX_SETTINGS_BYTES = 1 << 20;
inline constexpr int MAX_SETTINGS_DEPTH = 64;  // nested objects and arrays, the top level included

// A settings file value that cannot be merged or migrated.
struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const Json& defaults();

// `base` with `extra` merged over it; throws SettingsError when `extra` is not a map
// (null, false, 0, "", [] and {} count as an empty map).
Json merge(const Json& base, const Json& extra);

// Brings `s` to the current schema in place; throws SettingsError on a value it cannot read.
Json& migrate(Json& s);

// Never fails: a missing file gives the legacy rectangle or the defaults, any other problem the
// defaults and an error record on the root logger, and an unreadable file is copied to
// "<path>.bozuk" (replacing an older copy). The result always carries the current schema.
// `notice`, when given, gets the sentence that tells the user of a reset and of the copy's place;
// it is left as it was when there was none.
Json load_settings(const std::filesystem::path& settings_path, const std::filesystem::path& legacy_path,
                   std::string* notice = nullptr);
Json load_settings(std::string* notice = nullptr);

// The file format: UTF-8 JSON, indent 2, CR LF, keys in the document's order.
std::string dump_settings(const Json& s);

// Writes through a temporary file of its own beside `settings_path` and one rename; never fails
// (logs "ayar kaydedilemedi" and keeps the old file). Empty when written, else the reason in
// Turkish ("diskte yer kalmadı", ...).
std::string save_settings(const Json& s, const std::filesystem::path& settings_path);
std::string save_settings(const Json& s);

// Removes the temporaries of saves that a crash cut short beside `settings_path`; only while no
// other save can be under way (the single instance holds its channel). Returns how many.
int remove_stale_temporaries(const std::filesystem::path& settings_path);

class SettingsSection;

// The truth value of a settings value: false for false, 0, "", none, [] and {}; true otherwise.
bool truthy(const Json& value);

// The main window's document, shared by handle: every holder sees later changes.
class Settings {
public:
    Settings() : Settings(load_settings()) {}
    explicit Settings(Json doc) : doc_(std::make_shared<Json>(std::move(doc))) {}

    Json& doc() { return *doc_; }
    const Json& doc() const { return *doc_; }
    SettingsSection section(std::string name) const;
    SettingsSection top() const;  // the top-level keys, read like a section
    void save() const { save_settings(*doc_); }

private:
    std::shared_ptr<Json> doc_;
};

// One section of a shared document; typed reads fall back to the default of a wrong-kind value,
// except get_bool, which reads the truth value of what is stored (the default when the key is
// missing). NaN and infinities count as wrong kinds. A number setting reads within the range that
// all its readers can use (an interval of 0.01 to 3600 s, a font of 8 to 200 px, ...): this is the
// one place where stored numbers are bounded. get_int cuts a fraction toward zero.
class SettingsSection {
public:
    SettingsSection(std::shared_ptr<Json> doc, std::string name) : doc_(std::move(doc)), name_(std::move(name)) {}

    bool get_bool(std::string_view key) const;
    long long get_int(std::string_view key) const;
    double get_real(std::string_view key) const;
    std::string get_text(std::string_view key) const;
    const Json& get(std::string_view key) const;  // null when missing
    void set(std::string_view key, Json value);

private:
    const Json* node() const;
    const Json& fallback(std::string_view key) const;

    std::shared_ptr<Json> doc_;
    std::string name_;  // empty: the top level
};

}  // namespace tirven::config
