/*
 * Reads the memory of the adapter with the largest total. sysfs is asked first, and nvidia-smi is
 * started only when that yields a total of 0. Both readers keep a best result that starts at 0 and
 * skip what cannot be parsed, so failures end as a total of 0 and not as an exception.
 */
#include "platform/gpu_memory.h"

#include "platform/processes.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

namespace tirven::platform {
namespace {

namespace fs = std::filesystem;

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The whole trimmed text must be one decimal number: "8192" with a line break is read, while "12
// MB", "-1", an empty text or a value beyond 64 bits gives none.
std::optional<std::uint64_t> number(std::string_view text) {
    text = trimmed(text);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> read_number(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return number(text.str());
}

bool is_card(const std::string& name) {
    // Takes card0 or card12, but neither a bare "card" nor connector entries such as card0-DP-1.
    return name.size() > 4 && name.starts_with("card") && name.find_first_not_of("0123456789", 4) == std::string::npos;
}

GpuMemory from_sysfs(const fs::path& drm) {
    GpuMemory best;
    std::error_code ec;
    // A missing directory leaves the loop unentered, and an error while advancing ends it with the
    // best card so far.
    for (fs::directory_iterator it(drm, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_card(it->path().filename().string())) continue;
        const auto device = it->path() / "device";
        const auto total = read_number(device / "mem_info_vram_total");
        // Strictly larger: the first of equal cards stays, and a total of 0 is not taken.
        if (!total || *total <= best.total) continue;
        best = {*total, read_number(device / "mem_info_vram_used")};
    }
    return best;
}

// Lines "total, used" in MiB, one per adapter.
GpuMemory from_nvidia_smi(const GpuSources& sources) {
    GpuMemory best;
    std::string out;
    try {
        out = run_captured({sources.nvidia_smi, "--query-gpu=memory.total,memory.used", "--format=csv,noheader,nounits"},
                           sources.timeout);
    } catch (const std::exception&) {
        return best;
    }
    std::istringstream lines(out);
    constexpr std::uint64_t mib = 1u << 20;
    for (std::string line; std::getline(lines, line);) {
        const auto comma = line.find(',');
        // Without a comma the whole line is taken as the total and used stays empty. "8192, 1024"
        // becomes 8589934592 and 1073741824 bytes.
        const auto total = number(std::string_view(line).substr(0, comma));
        if (!total || *total * mib <= best.total) continue;
        std::optional<std::uint64_t> used;
        if (comma != std::string::npos)
            if (const auto u = number(std::string_view(line).substr(comma + 1))) used = *u * mib;
        best = {*total * mib, used};
    }
    return best;
}

}  // namespace

GpuMemory read_gpu_memory(const GpuSources& sources) {
    const auto sysfs = from_sysfs(sources.drm);
    return sysfs.total ? sysfs : from_nvidia_smi(sources);
}

}  // namespace tirven::platform
