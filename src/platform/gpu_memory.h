#pragma once
// Dedicated graphics memory of the largest adapter: amdgpu's sysfs figures, else nvidia-smi.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tirven::platform {

// Bytes; total 0 when no adapter could be read; used only when it could be read too.
struct GpuMemory {
    std::uint64_t total = 0;
    std::optional<std::uint64_t> used;
};

struct GpuSources {
    std::filesystem::path drm = "/sys/class/drm";  // card<N>/device/mem_info_vram_total, _used
    std::string nvidia_smi = "nvidia-smi";         // looked up on PATH
    std::chrono::milliseconds timeout{10'000};     // for nvidia-smi
};

// The adapter with the largest total, with its own used figure. Never fails.
GpuMemory read_gpu_memory(const GpuSources& sources = {});

}  // namespace tirven::platform
