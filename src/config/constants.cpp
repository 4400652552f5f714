/*
 * Works out where the program, its models and the user's data live, and keeps the answer for the
 * whole process. current_environment() gathers the inputs, init_paths() turns them into folders
 * and touches the disk, and paths() hands out the one stored result. Since init_paths() takes its
 * inputs as an argument, the folder rules also work for an environment other than the current one.
 */
#include "config/constants.h"

#include <QString>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace tirven::config {
namespace {

std::optional<std::string> env_value(const char* name) {
    if (const char* v = std::getenv(name)) return std::string(v);
    return std::nullopt;
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Matches anywhere in the last path component, so "app.log.1" and "OLD.LOG" both count.
bool has_log_in_name(const fs::path& p) {
    return QString::fromStdString(p.filename().string()).contains(QStringLiteral(".log"), Qt::CaseInsensitive);
}

fs::path data_base(const Environment& env, const fs::path& root) {
    if (env.appdata) return fs::path(*env.appdata);
    if (env.xdg_config_home && !env.xdg_config_home->empty()) return fs::path(*env.xdg_config_home);
    if (env.home && !env.home->empty()) return fs::path(*env.home) / ".config";
    return root;
}

std::optional<Paths> g_paths;
std::once_flag g_once;

}  // namespace

Environment current_environment() {
    Environment env;
    std::error_code ec;
    env.exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) env.exe = fs::current_path() / "tirven";
    env.appdata = env_value("APPDATA");
    env.xdg_config_home = env_value("XDG_CONFIG_HOME");
    env.home = env_value("HOME");
    return env;
}

void copy_tree_skipping_logs(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) return;
    fs::directory_iterator it(from, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path src = it->path();
        if (has_log_in_name(src)) continue;
        std::error_code kind_ec;
        // symlink_status looks at the link itself, so a link to a parent folder cannot send the
        // recursion round in circles.
        const auto status = fs::symlink_status(src, kind_ec);
        if (kind_ec) continue;
        const fs::path dst = to / src.filename();
        if (fs::is_directory(status)) {
            copy_tree_skipping_logs(src, dst);
        } else if (fs::is_regular_file(status)) {
            std::error_code copy_ec;
            if (!fs::copy_file(src, dst, fs::copy_options::overwrite_existing, copy_ec)) continue;
            const auto mtime = fs::last_write_time(src, copy_ec);
            if (!copy_ec) fs::last_write_time(dst, mtime, copy_ec);
        }
        // Links and special files are not carried over.
    }
}

Paths init_paths(const Environment& env) {
    Paths p;
    p.root = env.exe.lexically_normal().parent_path();
    if (!is_folder(p.root / "models")) {
        // With the program at /src/build/bin/tirven and no models folder beside it, this is /src.
        // With models in neither place the root stays the program's own folder.
        const fs::path up = p.root.parent_path().parent_path();
        if (is_folder(up / "models")) p.root = up;
    }
    p.model_dir = p.root / "models" / "en-tr";
    p.tok_dir = p.root / "models" / "en-tr-tok";
    const fs::path base = data_base(env, p.root);
    p.data_dir = base / APP_ID;
    p.old_data = base / OLD_APP_ID;
    // Has to come before create_directories below: once the data folder exists, the carry-over is
    // skipped.
    if (!is_folder(p.data_dir) && is_folder(p.old_data)) copy_tree_skipping_logs(p.old_data, p.data_dir);
    fs::create_directories(p.data_dir);
    p.settings_path = p.data_dir / "settings.json";
    p.log_path = p.data_dir / "app.log";
    return p;
}

void init() {
    // If init_paths() throws, call_once leaves the flag unset, so the next call tries again.
    std::call_once(g_once, [] { g_paths = init_paths(current_environment()); });
}

const Paths& paths() {
    init();
    return *g_paths;
}

}  // namespace tirven::config
