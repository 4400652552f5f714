/*
 * Checks how cfg::init_paths turns an executable path and a few base folders into the program's
 * root, model, settings and log paths. Each test lays out a tree in temporary folders, fills a
 * cfg::Environment by hand and compares the result with that tree. The call also works on the
 * disk: it makes the data folder, fills it from a former one, and throws when a file stands in its
 * place.
 */
#include "config/constants.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace cfg = tirven::config;
namespace fs = std::filesystem;
using tirven::testing::read_file;
using tirven::testing::TempDir;
using tirven::testing::write_file;

TEST(Paths, RootAndModelFolders) {
    struct Case {
        const char* name;
        std::vector<std::string> folders;  // made under the test folder
        std::string exe;                   // relative to the test folder
        std::string root;
    } cases[] = {
        {"install folder with models", {"inst/models"}, "inst/tirven", "inst"},
        {"build folder two levels below", {"repo/models", "repo/build/bin"}, "repo/build/bin/tirven", "repo"},
        {"no models anywhere", {"a/b/c"}, "a/b/c/tirven", "a/b/c"},
    };
    // For repo/build/bin/tirven there is no models folder beside the executable, so the root is
    // repo, two levels up. When none is found, the executable's own folder is the root, a/b/c in
    // the last row.
    for (const auto& c : cases) {
        TempDir dir;
        for (const auto& f : c.folders) fs::create_directories(dir / f);
        cfg::Environment env;
        env.exe = dir / c.exe;
        env.appdata = (dir / "appdata").string();
        const cfg::Paths p = cfg::init_paths(env);
        EXPECT_EQ(p.root, dir / c.root) << c.name;
        EXPECT_EQ(p.model_dir, dir / c.root / "models" / "en-tr") << c.name;
        EXPECT_EQ(p.tok_dir, dir / c.root / "models" / "en-tr-tok") << c.name;
    }
    // A file named "models" does not count.
    TempDir dir;
    // The decoy lies beside the executable and the real folder two levels up, so the root must be
    // the test folder and not x/y.
    write_file(dir / "x/y/models", "");
    fs::create_directories(dir / "models");
    cfg::Environment env;
    env.exe = dir / "x/y/tirven";
    env.appdata = (dir / "appdata").string();
    EXPECT_EQ(cfg::init_paths(env).root, dir.path());
}

TEST(Paths, DataFolderBase) {
    TempDir dir;
    struct Case {
        std::optional<std::string> appdata, xdg, home;
        fs::path data;
    } cases[] = {
        {(dir / "ad").string(), (dir / "xdg").string(), (dir / "home").string(), dir / "ad" / "Tirven"},
        {std::nullopt, (dir / "xdg").string(), (dir / "home").string(), dir / "xdg" / "Tirven"},
        {std::nullopt, std::string(), (dir / "home").string(), dir / "home" / ".config" / "Tirven"},
        {std::nullopt, std::nullopt, (dir / "home").string(), dir / "home" / ".config" / "Tirven"},
    };
    // The rows fix the order: appdata, then xdg, then .config under home. An empty xdg counts as
    // unset, so rows three and four expect the same folder.
    for (const auto& c : cases) {
        cfg::Environment env;
        env.exe = dir / "inst/tirven";
        env.appdata = c.appdata;
        env.xdg_config_home = c.xdg;
        env.home = c.home;
        const cfg::Paths p = cfg::init_paths(env);
        EXPECT_EQ(p.data_dir, c.data);
        EXPECT_TRUE(fs::is_directory(p.data_dir));
        EXPECT_EQ(p.settings_path, c.data / "settings.json");
        EXPECT_EQ(p.log_path, c.data / "app.log");
    }
}

TEST(Paths, FormerDataFolderIsCarriedOverOnceWithoutLogsOrLinks) {
    TempDir dir;
    const fs::path old = dir / "base/norvik-tercume";
    write_file(old / "settings.json", "{\"a\": 1}");
    write_file(old / "app.log", "x");
    write_file(old / "App.LOG.1", "x");
    write_file(old / "sub/keep.txt", "k");
    write_file(old / "sub/old.log.2", "x");
    write_file(dir / "secret.txt", "s");
    fs::create_symlink(dir / "secret.txt", old / "link.txt");
    fs::create_directory_symlink(dir.path(), old / "linkdir");
    // Two days back, so that a copy stamped with the time of copying would differ from its source
    // in the check below.
    fs::last_write_time(old / "settings.json", fs::file_time_type::clock::now() - std::chrono::hours(48));

    cfg::Environment env;
    env.exe = dir / "inst/tirven";
    env.appdata = (dir / "base").string();
    const cfg::Paths p = cfg::init_paths(env);
    EXPECT_EQ(read_file(p.data_dir / "settings.json"), "{\"a\": 1}");
    EXPECT_EQ(fs::last_write_time(p.data_dir / "settings.json"), fs::last_write_time(old / "settings.json"));
    EXPECT_EQ(read_file(p.data_dir / "sub/keep.txt"), "k");
    // symlink_status looks at the link itself, so a copied link would be noticed even if its
    // target did not exist.
    for (const char* gone : {"app.log", "App.LOG.1", "sub/old.log.2", "link.txt", "linkdir"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(p.data_dir / gone))) << gone;
    // The former folder is copied, not moved.
    EXPECT_TRUE(fs::exists(old / "app.log"));

    // Once the folder exists nothing is copied again.
    write_file(old / "later.txt", "l");
    cfg::init_paths(env);
    EXPECT_FALSE(fs::exists(p.data_dir / "later.txt"));
}

TEST(Paths, DataFolderBlockedByAFileFails) {
    TempDir dir;
    write_file(dir / "base/Tirven", "in the way");
    cfg::Environment env;
    env.exe = dir / "inst/tirven";
    env.appdata = (dir / "base").string();
    EXPECT_THROW(cfg::init_paths(env), fs::filesystem_error);
}
