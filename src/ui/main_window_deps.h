#pragma once
// The outside services of the main window; program() gives the program's own, tests give fakes.
#include "config/settings.h"
#include "engine/llm_config.h"
#include "indirici/indirici.h"
#include "loop/clock.h"
#include "overlay/layer_window.h"
#include "remote/remote_server.h"
#include "ui/console_mode.h"
#include "ui/theme.h"
#include "watcher/ports.h"
#include "worker/ports.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tirven::ui {

// `probe` asked once, on the first call from any thread; later calls give its answer.
// (The graphics memory does not change while the program runs, and nvidia-smi may take 10 s.)
std::function<double()> read_once(std::function<double()> probe);

struct MainWindowDeps {
    overlay::LayerDeps layers = overlay::desktop_deps();  // the windows over the game
    worker::StripEngines engines;                         // capture, recognition and translation of both workers
    loop::Clock clock = loop::Clock::steady();            // of the workers and the watcher
    std::function<bool()> gpu_available;                  // the OCR runtime offers the graphics card
    std::function<QStringList()> missing_models;          // the models not installed, by name (see missing_models)
    std::function<double()> vram_gb;                      // dedicated graphics memory in GB; the first call may take seconds
    engine::LlmConfig* llm = nullptr;                     // language-model paths and the engine-wide preferences
    std::function<std::unique_ptr<indirici::InstallJob>(indirici::Progress, indirici::InstallJob::Finished)> install_job;
    std::function<std::vector<indirici::DownloadItem>()> quality_plan;  // the quality-mode files missing now
    // A file name to save to, or empty when the user cancelled.
    std::function<QString(QWidget* parent, const QString& caption, const QString& path, const QString& filter)> save_file_dialog;
    // A colour, or an invalid one when the user cancelled; `title` is the dialog's.
    std::function<QColor(const QColor& initial, QWidget* parent, const QString& title)> colour_dialog;
    ColorSchemeReader color_scheme = [] { return std::optional<unsigned>(); };  // the desktop's preference
    std::function<void(const QUrl&)> open_url;                                  // the desktop's handler for a folder or a link
    std::filesystem::path data_dir;                                             // the settings, the log and the crash report
    // Saves the document: empty when written, else the reason in Turkish.
    std::function<std::string(const config::Json&)> save_settings;
    QString start_notice;  // what the start-up has to tell (the settings reset), shown until a save succeeds
    std::function<std::unique_ptr<remote::RemoteServer>(int port)> lan_server;  // made stopped
    watcher::WatchEngines watch_engines;                                        // the screen watcher's reader and capture
    // Console mode's window finder, screens and boxes; the window fills in the rest.
    ConsoleModeDeps console;

    static MainWindowDeps program();
};

}  // namespace tirven::ui
