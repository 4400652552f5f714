/*
 * Turns the settings file into one complete JSON document, gives typed reads and writes on it, and
 * saves it so that a failed save leaves the old file in place. A load reads and parses the bytes
 * under size, encoding and depth limits, merges them over the defaults, checks the sections and
 * then migrates; each step relies on the one before. Problems on the way are thrown, and
 * load_settings turns them into defaults plus a copy of the bad file. Section handles share the
 * document by pointer, and their number reads are bounded by the BOUNDS table while the stored
 * value stays as it is.
 */
#include "config/settings.h"

#include "config/constants.h"
#include "config/log.h"

#include <fcntl.h>
#include <unistd.h>
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

namespace tirven::config {
namespace {

// Has no "schema" key on purpose: a merged file without one must still look unversioned to
// migrate(), which then runs its steps. Documents made from the defaults alone get the key from
// stamped(). The types matter too: an object here makes the key a section that check_sections()
// insists on, and a number is what the typed reads fall back to.
Json build_defaults() {
    Json d = Json::object();
    d["rect"] = nullptr;
    d["rect_logical"] = nullptr;
    d["region2"] = false;
    d["rect2"] = nullptr;
    d["rect2_logical"] = nullptr;
    d["interval"] = 0.1;
    d["fast_mt"] = false;
    d["theme"] = "light";
    d["mt_engine"] = "fast";
    d["llm_model"] = "auto";
    d["game_first"] = true;
    d["min_conf"] = 0.6;
    d["ocr_device"] = "auto";
    Json ov = Json::object();
    ov["enabled"] = true;
    ov["position"] = "over";
    ov["custom_rect"] = nullptr;
    ov["font_px"] = 30;
    ov["font_auto"] = true;
    ov["background"] = 95;
    ov["bg_mode"] = "text";
    ov["bg_color"] = "#0A0A0E";
    ov["radius"] = 12;
    ov["padding"] = 14;
    ov["hold_s"] = 0.5;
    ov["max_s"] = 0;
    ov["color"] = "#FFFFFF";
    ov["always_on_top"] = true;
    ov["show_previous"] = false;
    ov["animations"] = true;
    d["overlay"] = ov;
    d["remote"] = Json{{"enabled", false}, {"port", 8765}};
    d["watch"] = Json{{"enabled", false}, {"interval", 0.9}};
    return d;
}

// Python truthiness of a JSON value.
bool is_empty_like(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return true;
    case Json::value_t::boolean: return !v.get<bool>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return v.get<double>() == 0.0;
    case Json::value_t::string: return v.get_ref<const std::string&>().empty();
    case Json::value_t::array:
    case Json::value_t::object: return v.empty();
    default: return false;
    }
}

bool equals_number(const Json* v, double x) {
    return v && v->is_number() && v->get<double>() == x;
}

const Json* find(const Json& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// The schema step test: `schema` (default when missing) below `level`.
bool schema_below(const Json& s, int missing_value, int level) {
    const Json* v = find(s, "schema");
    // Without the key the caller's `missing_value` stands in: migrate() passes 1 for the step to
    // 2, so an unversioned document takes that step.
    if (!v) return missing_value < level;
    // A boolean counts as a number, true as 1 and false as 0; other kinds that are no number
    // throw, which load_settings() answers with the defaults.
    if (v->is_boolean()) return (v->get<bool>() ? 1 : 0) < level;
    if (!v->is_number()) throw SettingsError("schema bir sayı değil");
    return v->get<double>() < level;
}

// The overlay section, or null when the document has none.
Json* overlay_of(Json& s) {
    auto it = s.find("overlay");
    if (it == s.end()) return nullptr;
    if (!it->is_object()) throw SettingsError("overlay bir sözlük değil");
    return &*it;
}

// Sections that the defaults hold as maps must be maps.
void check_sections(const Json& s) {
    // merge() lets a file's `"overlay": 5` replace the whole default section, so this has to run
    // after it and before the document is used. at() finds each key because the merged document
    // started as a copy of the defaults.
    for (const auto& [key, value] : defaults().items()) {
        if (value.is_object() && !s.at(key).is_object()) throw SettingsError(key + " bir sözlük değil");
    }
}

Json stamped(Json s) {
    s["schema"] = SCHEMA;
    return s;
}

// At most MAX_SETTINGS_BYTES of `p`; a longer file is refused.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error(p.string() + " okunamadı");
    // One byte more than the limit is asked for, so a file of exactly 1048576 bytes passes and a
    // longer one fills the buffer and is refused, without reading the rest.
    std::string bytes(static_cast<size_t>(MAX_SETTINGS_BYTES) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer sets the stream's eof and fail bits, which is the normal case
    // here; only the bad bit means a read error.
    if (in.bad()) throw std::runtime_error(p.string() + " okunamadı");
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() > static_cast<size_t>(MAX_SETTINGS_BYTES))
        throw SettingsError(p.string() + " " + std::to_string(MAX_SETTINGS_BYTES) + " bayttan büyük");
    return bytes;
}

bool valid_utf8(const std::string& bytes) {
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // Decoding puts U+FFFD in place of malformed bytes, so encoding again gives other bytes than
    // the input. fromRawData does not copy, hence `bytes` must outlive `raw`.
    return QString::fromUtf8(raw).toUtf8() == raw;
}

Json parse_settings_text(const std::string& bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) throw SettingsError("ayar dosyası bayt sırası işaretiyle başlıyor");
    if (!valid_utf8(bytes)) throw SettingsError("ayar dosyası geçerli UTF-8 değil");
    // Deeper documents are refused before they are built: copying and merging them recurses.
    int depth = 0;
    // The callback runs while the parser is still reading, so the throw stops it at the 65th open
    // bracket; 64 levels pass. Closing brackets count down, so siblings do not add up.
    return Json::parse(bytes, [&depth](int, Json::parse_event_t event, Json&) {
        if (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) {
            if (++depth > MAX_SETTINGS_DEPTH)
                throw SettingsError("ayar dosyası " + std::to_string(MAX_SETTINGS_DEPTH) + " düzeyden daha derin iç içe geçmiş");
        } else if (event == Json::parse_event_t::object_end || event == Json::parse_event_t::array_end) {
            --depth;
        }
        // True keeps the value just parsed; false would drop it from the result.
        return true;
    });
}

// Takes over just the two rectangle keys of the legacy file. A file that is missing, unreadable or
// not a map gives an empty object, which merge() treats as nothing to add, so a bad legacy file
// never stops a start with defaults.
Json legacy_rect(const fs::path& legacy_path) {
    try {
        std::error_code ec;
        if (!fs::is_regular_file(legacy_path, ec)) return Json::object();
        const Json old = parse_settings_text(read_file(legacy_path));
        Json picked = Json::object();
        if (!old.is_object()) return picked;
        for (const char* key : {"rect", "rect_logical"}) {
            if (const Json* v = find(old, key)) picked[key] = *v;
        }
        return picked;
    } catch (const std::exception&) {
        return Json::object();
    }
}

// Keeps a copy of an unreadable settings file beside it, since the next save replaces it; the
// copy's path, or empty when it could not be made.
fs::path keep_unreadable(const fs::path& settings_path) {
    const fs::path kept = settings_path.string() + ".bozuk";
    std::error_code ec;
    fs::copy_file(settings_path, kept, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        log::root().warning("okunamayan ayar dosyası saklanamadı: " + kept.string() + " (" + ec.message() + ")");
        return {};
    }
    log::root().warning("okunamayan ayar dosyası saklandı: " + kept.string());
    return kept;
}

// The reason of a failed file operation, for the user.
std::string reason_of(const std::error_code& ec) {
    switch (ec.value()) {
    case ENOSPC: return "diskte yer kalmadı";
    case EDQUOT: return "disk kotası doldu";
    case EACCES:
    case EPERM: return "klasöre yazma izni yok";
    case EROFS: return "klasör salt okunur";
    case ENOENT:
    case ENOTDIR: return "klasör bulunamadı";
    case EIO: return "disk yazma hatası";
    default: return "dosya yazılamadı (hata " + std::to_string(ec.value()) + ")";
    }
}

// "settings.json.tmp.XXXXXX", the name mkostemp gives a save's temporary.
bool is_save_temporary(const std::string& name, const std::string& settings_name) {
    // The six characters after the prefix can be anything: "settings.json.tmp.a1B2c3" matches,
    // "settings.json.tmp.a1" and "settings.json.bozuk" do not.
    const std::string prefix = settings_name + ".tmp.";
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0;
}

// What every reader of a number setting can use: a stored value beyond it reads as the nearer end.
// The port's ends, 0 and 65536, are no ports: a port out of range stays one, and its start says so.
struct Bounds {
    std::string_view section;  // empty: the top level
    std::string_view key;
    double lo, hi;
};
constexpr Bounds BOUNDS[] = {
    {"", "interval", 0.01, 3600},      {"", "min_conf", 0, 1},        {"overlay", "font_px", 8, 200},
    {"overlay", "background", 0, 100}, {"overlay", "radius", 0, 100}, {"overlay", "padding", 0, 100},
    {"overlay", "hold_s", 0, 3600},    {"overlay", "max_s", 0, 3600}, {"remote", "port", 0, 65536},
    {"watch", "interval", 0.05, 3600},
};

// The section is part of the lookup because keys repeat: "interval" goes down to 0.01 at the top
// level and to 0.05 in "watch". Null means that the setting has no bounds.
const Bounds* bounds_of(std::string_view section, std::string_view key) {
    for (const Bounds& b : BOUNDS)
        if (b.section == section && b.key == key) return &b;
    return nullptr;
}

// A number read as an integer: in the type's range, none for NaN and infinities.
std::optional<long long> as_integer(const Json& v) {
    // Tested first because is_number_integer() is true for unsigned values as well, and a value
    // above the signed range would come out negative there.
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()) ? std::numeric_limits<long long>::max()
                                                                                          : static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<long long>();
    const double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    // 2^63 is the first double above the range; every double below it converts exactly.
    if (d >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
    // Strictly below, since -2^63 itself is a double and fits the type. The range tests must
    // precede the cast, which is undefined for a value out of range; inside it the cast cuts
    // toward zero, 2.9 to 2 and -2.9 to -2.
    if (d < -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(d);
}

}  // namespace

const Json& defaults() {
    // Built at the first call and kept until the program ends, so references into it, as
    // fallback() returns, stay valid.
    static const Json d = build_defaults();
    return d;
}

Json merge(const Json& base, const Json& extra) {
    Json out = base;
    if (is_empty_like(extra)) return out;
    if (!extra.is_object()) throw SettingsError("ayar değeri bir sözlük değil");
    // Only two maps are merged key by key; anything else from `extra` replaces the base value, a
    // null or a list included. Keys unknown to the base are added at the end, so they survive a
    // load and the next save. `it` is looked up anew each time because adding a key can move the
    // elements of an ordered_json.
    for (const auto& [key, value] : extra.items()) {
        auto it = out.find(key);
        if (it != out.end() && it->is_object() && value.is_object()) {
            *it = merge(*it, value);
        } else {
            out[key] = value;
        }
    }
    return out;
}

// Each step tests the schema again, so an unversioned document passes through both in turn, while
// one at 3 or above is left alone. The steps replace only values they recognise: an interval of
// 0.25 becomes 0.1, one of 0.3 stays.
Json& migrate(Json& s) {
    if (schema_below(s, 1, 2)) {
        if (const Json* iv = find(s, "interval"); equals_number(iv, 0.2) || equals_number(iv, 0.25) || equals_number(iv, 0.5))
            s["interval"] = 0.1;
        if (Json* ov = overlay_of(s)) {
            if (const Json* bg = find(*ov, "background"); equals_number(bg, 72) || equals_number(bg, 90))
                (*ov)["background"] = 95;
        }
        s["schema"] = 2;
    }
    if (schema_below(s, 2, 3)) {
        // The section is fetched again because writing "schema" above may have added a key and
        // moved the elements, leaving an earlier pointer dangling.
        if (Json* ov = overlay_of(s)) {
            const Json* colour = find(*ov, "bg_color");
            if (colour && colour->is_string() && colour->get<std::string>() == "#202040" &&
                equals_number(find(*ov, "radius"), 4) && equals_number(find(*ov, "padding"), 20)) {
                // Reached only when colour, radius and padding all match, so a document with any
                // one of them changed keeps its look. Then the six keys are reset together,
                // hold_s, max_s and background whatever they hold; the other overlay keys stay.
                for (const char* key : {"bg_color", "radius", "padding", "hold_s", "max_s", "background"})
                    (*ov)[key] = defaults()["overlay"][key];
            }
        }
        s["schema"] = 3;
    }
    return s;
}

Json load_settings(const fs::path& settings_path, const fs::path& legacy_path, std::string* notice) {
    std::error_code ec;
    // Only a file known to be absent takes this way. When the check itself fails, `ec` is set and
    // the read below is tried, so that the trouble is reported rather than passed over as a first
    // start.
    if (!fs::exists(settings_path, ec) && !ec) return stamped(merge(defaults(), legacy_rect(legacy_path)));
    try {
        Json s = merge(defaults(), parse_settings_text(read_file(settings_path)));
        check_sections(s);
        migrate(s);
        return s;
    } catch (const std::exception&) {
        log::root().exception("ayar dosyası okunamadı, varsayılanlar kullanılıyor");
        // The copy has to be made now: the caller goes on with defaults, and its next save
        // replaces the original.
        const fs::path kept = keep_unreadable(settings_path);
        if (notice) {
            *notice = "Ayar dosyası okunamadığı için ayarlar varsayılanlara döndü. ";
            *notice += kept.empty() ? "Dosyanın kopyası saklanamadı: " + settings_path.string()
                                    : "Eski dosyanın kopyası: " + kept.string();
        }
        return stamped(defaults());
    }
}

Json load_settings(std::string* notice) {
    return load_settings(paths().settings_path, paths().root / "settings.json", notice);
}

int remove_stale_temporaries(const fs::path& settings_path) {
    int removed = 0;
    std::error_code ec;
    const std::string name = settings_path.filename().string();
    // An error of the listing in `ec` ends the loop, while `gone` takes those of a single file, so
    // one entry that cannot be removed does not keep the others from being tried.
    for (fs::directory_iterator it(settings_path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code gone;
        if (is_save_temporary(it->path().filename().string(), name) && it->is_regular_file(gone) && fs::remove(it->path(), gone))
            ++removed;
    }
    if (removed > 0) log::root().info("yarıda kalmış " + std::to_string(removed) + " ayar kaydı silindi");
    return removed;
}

std::string dump_settings(const Json& s) {
    // Non-ASCII text is written as itself, and invalid UTF-8 in a string is replaced instead of
    // throwing, so one bad text cannot block a save.
    const std::string lf = s.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string out;
    out.reserve(lf.size() + lf.size() / 16);
    for (char c : lf) {
        // Line feeds inside strings are already escaped by dump(), so each one met here is layout
        // and the added CR changes no value.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string save_settings(const Json& s, const fs::path& settings_path) {
    // A name of its own for each save, so that two saves at once never write into one file.
    std::string tmp = settings_path.string() + ".tmp.XXXXXX";
    int fd = -1;
    bool made = false;
    try {
        // Made before the temporary exists, so a failure here leaves nothing on disk to clean up.
        const std::string text = dump_settings(s);
        // Replaces the X's in `tmp` with the name it chose, which the rename and the cleanup then
        // use. The file lies in the target's directory, since a rename cannot cross file systems,
        // and O_CLOEXEC keeps the descriptor out of programs started meanwhile.
        fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) throw fs::filesystem_error("yazılamadı", tmp, std::error_code(errno, std::generic_category()));
        made = true;
        size_t done = 0;
        while (done < text.size()) {
            // write() may take only part of the text, as on a disk that is filling up; the loop
            // goes on from `done` until all is written or an error comes.
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw fs::filesystem_error("yazılamadı", tmp, std::error_code(errno, std::generic_category()));
            }
            done += static_cast<size_t>(n);
        }
        // The data must reach the disk before the rename, or a power cut could leave the settings
        // name on an empty or partial file. errno is saved at once because close() may overwrite
        // it.
        const bool synced = ::fsync(fd) == 0;
        const int err = errno;
        // `fd` becomes -1 before the result is known, so the handler below does not close the
        // descriptor a second time, by when the number could belong to another file.
        const bool closed = ::close(std::exchange(fd, -1)) == 0;
        if (!closed || !synced) throw fs::filesystem_error("yazılamadı", tmp, std::error_code(err, std::generic_category()));
        // Replaces the old file in one step: a reader finds either the old document or the new
        // one, never a mixture.
        fs::rename(tmp, settings_path);
        return {};
    } catch (const std::exception& e) {
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        // Removed only when mkostemp succeeded; before that `tmp` names no file of this save.
        if (made) fs::remove(tmp, ec);
        log::root().exception("ayar kaydedilemedi");
        // Only errors that carry a system code get a specific reason; others, such as running out
        // of memory, give the general text.
        const auto* system = dynamic_cast<const std::system_error*>(&e);
        return (system ? reason_of(system->code()) : std::string("beklenmeyen hata")) + " (" +
               settings_path.parent_path().string() + ")";
    }
}

std::string save_settings(const Json& s) {
    return save_settings(s, paths().settings_path);
}

// The section need not exist: reads then give the defaults, and the first set() creates it. The
// handle shares ownership of the document, so it may outlive this Settings.
SettingsSection Settings::section(std::string name) const {
    return SettingsSection(doc_, std::move(name));
}

SettingsSection Settings::top() const {
    return SettingsSection(doc_, std::string());
}

// Null when the section is missing or not a map, which sends get() to the defaults.
const Json* SettingsSection::node() const {
    if (name_.empty()) return doc_.get();
    auto it = doc_->find(name_);
    return it != doc_->end() && it->is_object() ? &*it : nullptr;
}

// Looks in the defaults under the same section. The shared null value serves keys and sections
// unknown there, so callers always get a valid reference.
const Json& SettingsSection::fallback(std::string_view key) const {
    static const Json none;
    const Json* d = &defaults();
    if (!name_.empty()) {
        auto sec = d->find(name_);
        if (sec == d->end() || !sec->is_object()) return none;
        d = &*sec;
    }
    auto it = d->find(std::string(key));
    return it == d->end() ? none : *it;
}

// Falls back only for a missing key: a stored null comes back as null. The reference points into
// the shared document, so a set() that adds or replaces values can invalidate it; copy what must
// last longer.
const Json& SettingsSection::get(std::string_view key) const {
    const Json* n = node();
    if (!n) return fallback(key);
    auto it = n->find(std::string(key));
    return it == n->end() ? fallback(key) : *it;
}

bool truthy(const Json& v) {
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    return !v.is_null() && !v.empty();  // lists and maps
}

// Goes by truth value, so a stored text "false" reads as true.
bool SettingsSection::get_bool(std::string_view key) const {
    return truthy(get(key));
}

// Converts first and clamps afterwards: a font_px of 500 reads as 200, and 30.7 as 30. Text, null,
// NaN or an infinity gives the default, or 0 when the defaults hold no number for the key.
long long SettingsSection::get_int(std::string_view key) const {
    const Json& v = get(key);
    std::optional<long long> n = v.is_number() ? as_integer(v) : std::nullopt;
    if (!n) {
        const Json& d = fallback(key);
        return d.is_number() ? d.get<long long>() : 0;
    }
    if (const Bounds* b = bounds_of(name_, key))
        return std::clamp(*n, static_cast<long long>(b->lo), static_cast<long long>(b->hi));
    return *n;
}

// The finite test has to precede the clamp, because NaN compares false with both ends and would
// pass through it. A watch interval of 0.01 reads as 0.05.
double SettingsSection::get_real(std::string_view key) const {
    const Json& v = get(key);
    if (!v.is_number() || !std::isfinite(v.get<double>())) {
        const Json& d = fallback(key);
        return d.is_number() ? d.get<double>() : 0.0;
    }
    const Bounds* b = bounds_of(name_, key);
    return b ? std::clamp(v.get<double>(), b->lo, b->hi) : v.get<double>();
}

std::string SettingsSection::get_text(std::string_view key) const {
    const Json& v = get(key);
    if (v.is_string()) return v.get<std::string>();
    const Json& d = fallback(key);
    return d.is_string() ? d.get<std::string>() : std::string();
}

// Stores the value unbounded and of whatever kind; the typed reads deal with that. It changes the
// document in memory only, and the file follows at the next save.
void SettingsSection::set(std::string_view key, Json value) {
    Json& doc = *doc_;
    if (name_.empty()) {
        doc[std::string(key)] = std::move(value);
        return;
    }
    Json& sec = doc[name_];
    // A section just created is null, and one of a wrong kind may be stored; either becomes an
    // empty map, since indexing a non-map by key would throw. Its other keys then read as
    // defaults.
    if (!sec.is_object()) sec = Json::object();
    sec[std::string(key)] = std::move(value);
}

}  // namespace tirven::config
