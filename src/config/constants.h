#pragma once
// Application names, folders and the one-time carry-over of the former data folder.
#include <filesystem>
#include <optional>
#include <string>

namespace tirven::config {

inline constexpr const char* APP_NAME = "Tirven";
inline constexpr const char* APP_ID = "Tirven";
inline constexpr const char* OLD_APP_ID = "norvik-tercume";
inline constexpr const char* VERSION = "0.9.0";
inline constexpr bool FROZEN = true;
inline constexpr bool QUALITY_MODE = true;

struct Paths {
    std::filesystem::path root;
    std::filesystem::path model_dir;
    std::filesystem::path tok_dir;
    std::filesystem::path data_dir;
    std::filesystem::path old_data;
    std::filesystem::path settings_path;
    std::filesystem::path log_path;
};

// What the folder rules read from the environment.
struct Environment {
    std::filesystem::path exe;                   // the running program, resolved
    std::optional<std::string> appdata;          // APPDATA
    std::optional<std::string> xdg_config_home;  // XDG_CONFIG_HOME
    std::optional<std::string> home;             // HOME
};

Environment current_environment();

// Works out the folders, carries the former data folder over once and creates the data folder.
// Throws std::filesystem::filesystem_error when the data folder cannot be created.
Paths init_paths(const Environment& env);

// Copies a folder tree without following symbolic links, skipping names that contain ".log"
// (any letter case). Errors are swallowed; what was copied stays.
void copy_tree_skipping_logs(const std::filesystem::path& from, const std::filesystem::path& to);

// The process's folders; init() computes them once from the current environment.
const Paths& paths();
void init();

}  // namespace tirven::config
