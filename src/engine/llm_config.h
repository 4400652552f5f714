#pragma once
// The quality mode's files, port and thresholds, the user's model preference, the graphics-memory
// figures and the choice of the model file.
#include "platform/gpu_memory.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tirven::engine {

inline constexpr int LLM_PORT = 8899;
inline constexpr int LLM_MIN_VRAM = 10;      // GB from which the PC page offers the quality mode
inline constexpr int LLM_BIG_MIN_VRAM = 15;  // GB from which the 26B model may be chosen and planned
inline constexpr double GAME_HEADROOM_GB = 3.0;
#ifdef _WIN32
inline constexpr const char* LLM_SERVER_EXE = "llama-server.exe";
#else
inline constexpr const char* LLM_SERVER_EXE = "llama-server";
#endif

struct LlmPaths {
    std::filesystem::path dir;        // "llm" beside the translation model's folder
    std::filesystem::path model;      // the 12B model
    std::filesystem::path server;     // the server executable
    std::filesystem::path big_model;  // the 26B model

    // Written beside the server by the installer once its files are all in place.
    std::filesystem::path server_mark() const { return server.parent_path() / ".kurulum-tamam"; }

    static LlmPaths beside(const std::filesystem::path& model_dir);
};

using GpuProbe = std::function<platform::GpuMemory()>;

// Not thread-safe: the GUI thread sets the preferences before the worker loads the models.
class LlmConfig {
public:
    LlmConfig(LlmPaths paths, GpuProbe probe) : paths_(std::move(paths)), probe_(std::move(probe)) {}

    const LlmPaths& paths() const { return paths_; }

    int port = LLM_PORT;
    std::string llm_pref = "auto";  // "26b", "12b"; anything else: the automatic choice
    bool game_first = true;

    // Dedicated memory of the largest adapter in GB, one decimal; 0.0 when unreadable.
    double gpu_vram_gb() const;
    // Free dedicated memory in GB, one decimal (may be negative); none when unreadable.
    std::optional<double> gpu_free_gb() const;
    // The model file to serve. With probe, the choice may measure the free memory and is kept;
    // without, a kept choice is answered, else the choice is made without measuring.
    std::filesystem::path llm_model_path(bool probe = false);
    // "Gemma 4 26B" or "Gemma 4 12B", after llm_model_path().
    std::string llm_model_name();
    // A model file and a completely installed server are there.
    bool llm_installed() const;

private:
    LlmPaths paths_;
    GpuProbe probe_;
    std::filesystem::path chosen_;
};

// Rounds to one decimal on the exact binary value, halves to even (4.25 -> 4.2, 4.75 -> 4.8).
double round1(double value);

// The program's: the folder beside config::paths().model_dir and the platform's memory probe.
LlmConfig& llm_config();

}  // namespace tirven::engine
