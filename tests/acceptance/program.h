#pragma once
// build/bin/tirven installed in a folder of its own, as a checkout holds it: the executable beside
// assets/ and models/ with a generated translation model (its tokenizer trained on the test's English) and
// the real OCR models, a home folder of its own and a runtime folder for the single-instance
// channel.
#include "engine/ocr_models.h"
#include "nmt/python.h"
#include "support/program_exit.h"
#include "support/temp_dir.h"
#include "worker/tiny_models.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QProcess>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace tirven::acceptance {

class Program {
public:
    explicit Program(const std::string& english) {
        namespace fs = std::filesystem;
        namespace py = tirven::nmt::testing;
        fs::create_directories(root_ / "models");
        fs::create_directories(home_);
        fs::create_directories(runtime_);
        ::chmod(runtime_.c_str(), 0700);
        const fs::path exe = QDir::currentPath().toStdString() + "/bin/tirven";  // tests run in the build folder
        std::error_code ec;
        fs::create_hard_link(exe, root_ / "tirven", ec);
        if (ec) fs::copy_file(exe, root_ / "tirven");

        const testing::TinyModels models(english);
        fs::copy(models.tok, tok_dir(), fs::copy_options::recursive);
        fs::copy(models.model, model_dir(), fs::copy_options::recursive);
        fs::create_directory_symlink(fs::absolute(tirven::testing::ocr_test_models()), root_ / "models" / "ocr");
        fs::create_directory_symlink(py::source_dir() / "assets", root_ / "assets");
    }

    std::filesystem::path tok_dir() const { return root_ / "models" / "en-tr-tok"; }
    std::filesystem::path model_dir() const { return root_ / "models" / "en-tr"; }
    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path settings_path() const { return home_ / ".config" / "Tirven" / "settings.json"; }
    std::string log() const { return testing::read_file(home_ / ".config" / "Tirven" / "app.log"); }

    void settings(const nlohmann::json& doc) const { testing::write_file(settings_path(), doc.dump(2)); }

    // Started as from a terminal in the home folder, on the current display.
    std::unique_ptr<QProcess> start() const {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home_.string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime_.string()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        for (const char* v : {"APPDATA", "XDG_CONFIG_HOME", "TIRVEN_THEME"}) env.remove(v);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QString::fromStdString(home_.string()));
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QString::fromStdString((root_ / "tirven").string()), {});
        return p;
    }

private:
    testing::TempDir dir_;
    std::filesystem::path root_ = dir_ / "root";
    std::filesystem::path home_ = dir_ / "home";
    std::filesystem::path runtime_ = dir_ / "run";
};

}  // namespace tirven::acceptance
