/*
 * Fills the main window's table of outside services with the real engines, dialogs, folders and
 * saving. The graphics memory reading goes through read_once, and the copies of that one function
 * held by vram_gb, install_job and quality_plan share a single answer. The other entries are thin
 * lambdas that reach their service when called, not while the table is filled.
 */
#include "ui/main_window_deps.h"

#include "config/constants.h"
#include "engine/ocr_reader.h"
#include "platform/gpu_memory.h"
#include "ui/desktop_portal.h"
#include "ui/model_files.h"
#include "watcher/screen_capture.h"
#include "worker/program_engines.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>

#include <mutex>

namespace tirven::ui {

std::function<double()> read_once(std::function<double()> probe) {
    struct Memo {
        std::once_flag once;
        double value = 0;
    };
    // On the heap and shared, because a std::function copies its callable and a once_flag cannot
    // be copied; every copy then sees the same flag and value.
    auto memo = std::make_shared<Memo>();
    return [memo, probe = std::move(probe)] {
        // Threads that arrive during the first probe wait for it. If the probe throws, the flag
        // stays unset and the next call probes again.
        std::call_once(memo->once, [&] { memo->value = probe(); });
        return memo->value;
    };
}

MainWindowDeps MainWindowDeps::program() {
    MainWindowDeps d;
    d.engines = worker::program_strip_engines();
    d.gpu_available = [] { return engine::gpu_available(); };
    d.missing_models = [] { return ui::missing_models(ModelFolders::program()); };
    d.llm = &engine::llm_config();
    d.vram_gb = read_once([llm = d.llm] { return llm->gpu_vram_gb(); });
    d.install_job = [vram = d.vram_gb](indirici::Progress progress, indirici::InstallJob::Finished finished) {
        indirici::Setup setup = indirici::Setup::standard();
        // Hands over the function, not a number, so building the setup does not itself start the
        // slow probe.
        setup.vram_gb = vram;
        return std::make_unique<indirici::InstallJob>(std::move(progress), std::move(finished), std::move(setup));
    };
    d.quality_plan = [vram = d.vram_gb] {
        indirici::Setup setup = indirici::Setup::standard();
        setup.vram_gb = vram;
        return indirici::plan(setup);
    };
    d.save_file_dialog = [](QWidget* parent, const QString& caption, const QString& path, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, caption, path, filter);
    };
    d.colour_dialog = [](const QColor& initial, QWidget* parent, const QString& title) {
        return QColorDialog::getColor(initial, parent, title);
    };
    d.color_scheme = [] { return read_color_scheme(); };
    d.open_url = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    d.data_dir = config::paths().data_dir;
    d.save_settings = [](const config::Json& s) { return config::save_settings(s); };
    d.lan_server = [](int port) { return std::make_unique<remote::RemoteServer>(port); };
    d.watch_engines = watcher::program_watch_engines();
    return d;
}

}  // namespace tirven::ui
