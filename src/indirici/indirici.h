#pragma once
// The quality-mode installer: what is missing, and its download and installation.
#include "engine/llm_config.h"
#include "indirici/download.h"
#include "indirici/release.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tirven::indirici {

// One file to fetch.
struct DownloadItem {
    std::string name;                // "Çeviri sunucusu", "Gemma 4 12B" or "Gemma 4 26B"
    std::optional<std::string> url;  // none for the server archive, looked up when installing
    std::filesystem::path dest;      // the server's folder, or the model file
    std::int64_t approx_bytes = 0;   // only for the total shown to the user

    bool operator==(const DownloadItem&) const = default;
};

inline constexpr const char* GEMMA_12B =
    "https://huggingface.co/lmstudio-community/gemma-4-12B-it-GGUF/resolve/main/gemma-4-12B-it-Q4_K_M.gguf";
inline constexpr const char* GEMMA_26B =
    "https://huggingface.co/unsloth/gemma-4-26B-A4B-it-GGUF/resolve/main/gemma-4-26B-A4B-it-UD-IQ4_XS.gguf";
inline constexpr std::int64_t SERVER_BYTES = 62914560;
inline constexpr std::int64_t GEMMA_12B_BYTES = 7666516623;
inline constexpr std::int64_t GEMMA_26B_BYTES = 13593571491;

// The file that marks a server folder as completely installed.

// What the installer looks at and where it fetches from; standard() is the program's.
struct Setup {
    engine::LlmPaths paths;
    std::function<double()> vram_gb;  // dedicated graphics memory in GB
    std::string releases_url = RELEASES_URL;
    std::string gemma_12b = GEMMA_12B;
    std::string gemma_26b = GEMMA_26B;
    std::filesystem::path work_dir;  // private folder of the server archive while it is fetched
    Net net;

    static Setup standard();
};

// The quality-mode files missing now: server archive (also when its folder lacks the completion
// mark), 12B model, 26B model (on a card of at least LLM_BIG_MIN_VRAM GB). Probes the graphics
// memory on every call.
std::vector<DownloadItem> plan(const Setup& setup = Setup::standard());

// The sum of the items' approx_bytes in units of 2^30 bytes, unrounded.
double total_gb(const std::vector<DownloadItem>& items);

// Fetches every item of plan() in order. The server archive is checked against the SHA-256
// digest that the release list publishes, unpacked safely into a folder beside the server's and
// deleted; only the server gets the run bit; the folder gets its completion mark and then
// replaces the server's folder in one rename. Throws Cancelled, or the first failure as it is; part files stay for the next call.
void install(const Progress& progress, const Cancel& cancel = {}, const Setup& setup = Setup::standard());

// How a run of InstallJob ended, with the line to show the user.
struct Outcome {
    enum class Kind { Done, Cancelled, Failed };
    Kind kind;
    std::string text;
};

// Runs install() on a thread of its own; both callbacks are called on that thread. A failure
// other than a cancellation, of any type, is logged with its stack on the logger "ui" (the PC
// page's, whose download job this is). The thread is not waited for: destroying the
// job cancels it and returns once no callback is running, and no callback is called afterwards.
class InstallJob {
public:
    using Finished = std::function<void(const Outcome&)>;

    InstallJob(Progress progress, Finished finished, Setup setup = Setup::standard());
    ~InstallJob();
    InstallJob(const InstallJob&) = delete;
    InstallJob& operator=(const InstallJob&) = delete;

    // Seen before the next piece of the download in progress.
    void cancel() { state_->cancel = true; }
    bool running() const { return state_->running; }

private:
    struct State {
        std::atomic<bool> cancel{false};
        std::atomic<bool> running{true};
        std::mutex callbacks;  // held while a callback runs
        bool abandoned = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace tirven::indirici
