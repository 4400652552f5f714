/*
 * Chooses which of two model files to serve from the user's preference, the files present and the
 * graphics memory, and reports memory and installation state. A probing llm_model_path() call
 * stores its result in chosen_, and later calls without probe, llm_model_name()'s included, answer
 * with it.
 */
#include "engine/llm_config.h"

#include "config/constants.h"
#include "config/pyfmt.h"
#include "engine/engine_log.h"

namespace tirven::engine {
namespace {

namespace fs = std::filesystem;

constexpr double GB = 1073741824.0;
constexpr double BIG_MODEL_GB = 14.6;

bool present(const fs::path& p) {
    // With the error code passed, a path that cannot be examined counts as absent instead of
    // throwing.
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

LlmPaths LlmPaths::beside(const fs::path& model_dir) {
    const auto dir = model_dir.parent_path() / "llm";
    return {dir, dir / "gemma-4-12B-it-Q4_K_M.gguf", dir / "llama" / LLM_SERVER_EXE, dir / "gemma-4-26B-A4B-it-UD-IQ4_XS.gguf"};
}

double round1(double value) {
    return pyfmt::round_to(value, 1);
}

double LlmConfig::gpu_vram_gb() const {
    return round1(static_cast<double>(probe_().total) / GB);
}

std::optional<double> LlmConfig::gpu_free_gb() const {
    const auto memory = probe_();
    const double total = round1(static_cast<double>(memory.total) / GB);
    if (total == 0.0 || !memory.used) return std::nullopt;
    // Subtracted as doubles, so use above the total comes out negative instead of wrapping.
    return round1(total - static_cast<double>(*memory.used) / GB);
}

fs::path LlmConfig::llm_model_path(bool probe) {
    if (!chosen_.empty() && !probe) return chosen_;
    const auto choose = [&](const fs::path& p) {
        if (probe) chosen_ = p;
        return p;
    };
    // A preference skips the memory checks; when its file is missing, the automatic choice below
    // decides.
    if (llm_pref == "26b" && present(paths_.big_model)) return choose(paths_.big_model);
    if (llm_pref == "12b" && present(paths_.model)) return choose(paths_.model);
    std::optional<fs::path> pick;
    if (present(paths_.model)) pick = paths_.model;
    if (present(paths_.big_model) && gpu_vram_gb() >= LLM_BIG_MIN_VRAM) {
        const auto free = probe ? gpu_free_gb() : std::nullopt;
        // With game_first the need is 14.6 + 3.0 = 17.6 GB, so 16.0 GB free picks the 12B file if
        // present. Unknown free memory or a missing 12B file still picks the 26B.
        const double need = BIG_MODEL_GB + (game_first ? GAME_HEADROOM_GB : 0.0);
        if (!probe || !free || *free >= need || !pick) pick = paths_.big_model;
        else
            engine_log().info("26B için boş ekran belleği az (" + pyfmt::fixed(*free, 1) + " GB), 12B kullanılacak");
    }
    // With neither file there, this is the 12B path, though nothing exists at it.
    return choose(pick.value_or(paths_.model));
}

std::string LlmConfig::llm_model_name() {
    return llm_model_path() == paths_.big_model ? "Gemma 4 26B" : "Gemma 4 12B";
}

bool LlmConfig::llm_installed() const {
    return (present(paths_.model) || present(paths_.big_model)) && present(paths_.server) && present(paths_.server_mark());
}

LlmConfig& llm_config() {
    static LlmConfig config(LlmPaths::beside(config::paths().model_dir), [] { return platform::read_gpu_memory(); });
    return config;
}

}  // namespace tirven::engine
