// The graphics-memory probe over a sysfs folder and a stand-in nvidia-smi.
#include "platform/gpu_memory.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tirven::platform {
namespace {

using testing::TempDir;
using testing::write_file;

// The nvidia-smi cases print MiB while the results are in bytes: 24576 becomes 25769803776.
constexpr std::uint64_t MIB = 1ull << 20;

// A stand-in nvidia-smi that prints `out`, or sleeps.
std::string fake_smi(const TempDir& dir, const std::string& body) {
    const auto path = dir / "nvidia-smi";
    write_file(path, "#!/bin/sh\n" + body + "\n");
    // The script is started as a program, so the file needs the execute bit, which an ordinary
    // written file lacks.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
}

TEST(GpuMemory, SysfsLargestCardWithItsOwnUsedFigure) {
    TempDir dir;
    write_file(dir / "drm/card0/device/mem_info_vram_total", "536870912\n");  // 0.5 GB integrated
    write_file(dir / "drm/card0/device/mem_info_vram_used", "500000000\n");
    write_file(dir / "drm/card1/device/mem_info_vram_total", "8589934592\n");
    write_file(dir / "drm/card1/device/mem_info_vram_used", "1073741824\n");
    write_file(dir / "drm/card1-DP-1/device/mem_info_vram_total", "99999999999\n");  // a connector
    write_file(dir / "drm/renderD128/device/mem_info_vram_total", "99999999999\n");
    const auto m = read_gpu_memory({dir / "drm", fake_smi(dir, "echo '99999, 1'")});
    EXPECT_EQ(m.total, 8589934592u);
    EXPECT_EQ(m.used, 1073741824u);
}

// A used figure that does not parse leaves used empty but keeps the total. The total here has no
// newline at its end and still reads.
TEST(GpuMemory, SysfsWithoutUsedFigure) {
    TempDir dir;
    write_file(dir / "drm/card0/device/mem_info_vram_total", "17179869184");
    write_file(dir / "drm/card0/device/mem_info_vram_used", "garbage");
    const auto m = read_gpu_memory({dir / "drm", "/nonexistent/nvidia-smi"});
    EXPECT_EQ(m.total, 17179869184u);
    EXPECT_FALSE(m.used);
}

TEST(GpuMemory, NvidiaSmiWhenSysfsHasNoFigure) {
    struct Case {
        const char* script;
        std::uint64_t total;
        std::optional<std::uint64_t> used;
    };
    // With several cards the line with the largest total wins and brings its own used figure.
    // "[N/A]" loses only the used figure. An error message or no output gives a total of 0, which
    // means unreadable, rather than an exception.
    const Case cases[] = {
        {"echo '4096, 100'; echo '24576, 2048'", 24576 * MIB, 2048 * MIB},
        {"echo '16384, [N/A]'", 16384 * MIB, std::nullopt},
        {"echo 'NVIDIA-SMI has failed'; exit 9", 0, std::nullopt},
        {"", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // The card folder exists but holds no memory figure, which is what sends the probe on to
        // the tool.
        write_file(dir / "drm/card0/device/vendor", "0x10de");
        const auto m = read_gpu_memory({dir / "drm", fake_smi(dir, c.script)});
        EXPECT_EQ(m.total, c.total) << c.script;
        EXPECT_EQ(m.used, c.used) << c.script;
    }
}

TEST(GpuMemory, UnreadableWithoutSources) {
    TempDir dir;
    const auto m = read_gpu_memory({dir / "none", "/nonexistent/nvidia-smi"});
    EXPECT_EQ(m.total, 0u);
    EXPECT_FALSE(m.used);
}

// The script prints a valid line before it hangs, so the test shows that output from a run cut off
// at 300 ms is thrown away. With exec the sleep takes the place of the shell, so ending that one
// process leaves no sleeping child behind.
TEST(GpuMemory, HangingNvidiaSmiIsCutOff) {
    TempDir dir;
    const auto m = read_gpu_memory(
        {dir / "none", fake_smi(dir, "echo '8192, 1'; exec sleep 30"), std::chrono::milliseconds(300)});
    EXPECT_EQ(m.total, 0u) << "a probe that timed out answers unreadable";
}

}  // namespace
}  // namespace tirven::platform
