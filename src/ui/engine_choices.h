#pragma once
// The handlers behind the dashboard's engine card: the recognition device, the translation
// quality, the language model and the game-first switch, stored for the next start; the
// quality-mode state with its download offer; and the download itself, with its progress.
#include "config/settings.h"
#include "engine/llm_config.h"
#include "indirici/indirici.h"
#include "worker/mt_engine.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tirven::ui {

class DashboardPage;

// "Gemma 4 12B indiriliyor: 1.2 / 7.1 GB %17 (25 MB/sn, yaklaşık 4 dk kaldı)": sizes in GB of
// 2^30 bytes with one decimal, the rest whole; halves to even; no percentage or time left when
// the size is unknown (0), no time left without a speed.
QString progress_text(const std::string& name, std::int64_t done, std::int64_t total, double speed);

// Talks to the page through its signals and show_ slots only.
class EngineChoices : public QObject {
    Q_OBJECT
public:
    struct Deps {
        config::Settings s;
        DashboardPage& dash;
        engine::LlmPaths paths;           // only tested for existence
        std::function<double()> vram_gb;  // graphics memory in GB, 0 when unreadable
        std::function<bool()> llm_installed;
        std::function<std::vector<indirici::DownloadItem>()> plan;  // the quality-mode files missing now
        std::function<std::unique_ptr<indirici::InstallJob>(indirici::Progress, indirici::InstallJob::Finished)> install_job;
        // Called on the download thread with each progress text (finished false) and the end
        // message (finished true); its answer must reach on_dl_msg on the GUI thread.
        std::function<void(const QString& text, bool finished)> report;
        std::function<void()> save;
    };

    // Connects the page's choices and download button; `quality_mode` is the build switch.
    EngineChoices(Deps deps, bool quality_mode);
    // Abandons a download in progress (it stops at its next piece, no message follows).
    ~EngineChoices() override;

    // Ends a download in progress without further messages; at the window's close.
    void abandon_download();
    bool downloading() const { return job_ != nullptr; }

public slots:
    // Sets up the quality entry, the download offer, the model entries and the note from the
    // computer and the installed files.
    void quality_hint();
    void on_device(const QString& device);
    void on_mt_engine(tirven::worker::MtEngine engine);
    void on_llm_model(const QString& model);
    void on_game_first(bool on);
    // Starts the download, or asks the one in progress to stop.
    void download_quality();
    void on_dl_msg(const QString& text, bool finished);

private:
    void store(std::string_view key, config::Json value, const QString& note);

    Deps d_;
    std::unique_ptr<indirici::InstallJob> job_;  // the download in progress, until its end message
};

}  // namespace tirven::ui
