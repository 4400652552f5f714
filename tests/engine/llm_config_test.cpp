// Model files beside the translation model, graphics-memory figures and the model choice.
#include "engine/llm_config.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

namespace tirven::engine {
namespace {

using platform::GpuMemory;
using testing::LogCapture;
using testing::TempDir;

constexpr std::uint64_t GIB = 1ull << 30;

// Fractions of a byte are cut off. Quarters such as 4.25 are exact in binary, so they reach the
// rounding under test as true halves.
std::uint64_t gib(double n) {
    return static_cast<std::uint64_t>(n * static_cast<double>(GIB));
}

// The last folder of the given path is replaced, so "models/en-tr" leads to its sibling
// "models/llm".
TEST(LlmPaths, LieInTheLlmFolderBesideTheModelFolder) {
    const auto p = LlmPaths::beside("/opt/tirven/models/en-tr");
    EXPECT_EQ(p.dir, "/opt/tirven/models/llm");
    EXPECT_EQ(p.model, "/opt/tirven/models/llm/gemma-4-12B-it-Q4_K_M.gguf");
    EXPECT_EQ(p.big_model, "/opt/tirven/models/llm/gemma-4-26B-A4B-it-UD-IQ4_XS.gguf");
    EXPECT_EQ(p.server, "/opt/tirven/models/llm/llama/llama-server");
}

TEST(GpuFigures, RoundToOneDecimalHalvesToEven) {
    struct Case {
        GpuMemory memory;
        double vram;
        std::optional<double> free;
    };
    // 4.25 and 4.75 lie exactly between two decimals and go to the even digit: 4.2 down, 4.8 up.
    // Rounding halves upward would give 4.3 for the first.
    const Case cases[] = {
        {{gib(16), gib(1.5)}, 16.0, 14.5},
        {{gib(15), std::nullopt}, 15.0, std::nullopt},
        {{gib(4.25), gib(0)}, 4.2, 4.2},
        {{gib(4.75), gib(0)}, 4.8, 4.8},
        {{0, gib(1)}, 0.0, std::nullopt},          // unreadable total: no free figure
        {{gib(0.04), gib(0)}, 0.0, std::nullopt},  // rounds to 0.0: counts as unreadable
        {{gib(8), gib(9)}, 8.0, -1.0},             // not clamped
        {{gib(16), gib(1.25)}, 16.0, 14.8},        // used is not rounded before the subtraction
    };
    for (const auto& c : cases) {
        LlmConfig cfg(LlmPaths::beside("/x/models/en-tr"), [&] { return c.memory; });
        EXPECT_DOUBLE_EQ(cfg.gpu_vram_gb(), c.vram) << c.memory.total;
        // Comparing optionals checks presence as well as value, so a missing figure never passes
        // for 0.0. The value must be the very double that the literal gives.
        EXPECT_EQ(cfg.gpu_free_gb(), c.free) << c.memory.total;
    }
}

TEST(Round1, UsesTheExactBinaryValue) {
    EXPECT_DOUBLE_EQ(round1(0.25), 0.2);
    // Multiplying by ten first would go wrong here: 0.35 * 10 comes out as exactly 3.5, which
    // rounds to 4 and gives 0.4.
    EXPECT_DOUBLE_EQ(round1(0.35), 0.3);  // 0.35 is stored a little below the half
    EXPECT_DOUBLE_EQ(round1(2.675), 2.7);
    EXPECT_DOUBLE_EQ(round1(-4.25), -4.2);
}

// A model folder with some of the files present and memory figures counted as they are read.
class ModelChoice : public ::testing::Test {
protected:
    // Files are only added, never removed, so a test that runs through several cases empties the
    // folder before each one. The mark goes with the server because an install without it does not
    // count.
    void files(bool small, bool big, bool server = true) {
        if (small) testing::write_file(paths.model, "m");
        if (big) testing::write_file(paths.big_model, "m");
        if (server) {
            testing::write_file(paths.server, "s");
            testing::write_file(paths.server_mark(), "");
        }
    }
    // A vram of 0 stands for a card that cannot be read. The wanted free figure is turned into
    // used memory, so 24 with 17.6 free is reported as 6.4 used. The reader counts its calls in
    // the fixture, which the returned config must not outlive.
    LlmConfig config(double vram, std::optional<double> free) {
        return LlmConfig(paths, [this, vram, free] {
            ++reads;
            if (vram == 0.0) return GpuMemory{};
            return GpuMemory{gib(vram), free ? std::optional(gib(vram - *free)) : std::nullopt};
        });
    }

    TempDir dir;
    // Built from dir, which therefore has to be declared before it.
    LlmPaths paths = LlmPaths::beside(dir / "models/en-tr");
    int reads = 0;
    LogCapture logs;
};

TEST_F(ModelChoice, AutomaticChoiceTable) {
    struct Case {
        const char* name;
        bool probe, small, big;
        double vram;
        std::optional<double> free;
        bool game_first;
        bool want_big;
        bool info_line;
    };
    // The pairs sit on either side of each limit: a card of 15 qualifies and 14.9 does not; 17.6
    // free is enough with the game first and 17.5 is not; without it the same holds for 14.6 and
    // 14.5. The free figure decides only when probing, when it can be read and when the 12B file
    // is there to fall back on. Only a refusal for lack of free memory writes the line.
    const Case cases[] = {
        {"no 26B file", true, true, false, 24, 20, true, false, false},
        {"small card", true, true, true, 14.9, 14, true, false, false},
        {"unreadable card", true, true, true, 0, std::nullopt, true, false, false},
        {"no probe, big card", false, true, true, 16, 1, true, true, false},
        {"probe, no 12B file", true, false, true, 16, 1, true, true, false},
        {"probe, free unreadable", true, true, true, 16, std::nullopt, true, true, false},
        {"probe, 15 GB card qualifies", true, true, true, 15, std::nullopt, true, true, false},
        {"probe, enough free, game first", true, true, true, 24, 17.6, true, true, false},
        {"probe, too little free, game first", true, true, true, 24, 17.5, true, false, true},
        {"probe, enough free, game not first", true, true, true, 16, 14.6, false, true, false},
        {"probe, too little free, game not first", true, true, true, 16, 14.5, false, false, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(paths.dir);
        files(c.small, c.big);
        auto cfg = config(c.vram, c.free);
        cfg.game_first = c.game_first;
        // The capture keeps the lines of earlier cases, so only the growth is counted.
        const auto before = logs.lines().size();
        EXPECT_EQ(cfg.llm_model_path(c.probe), c.want_big ? paths.big_model : paths.model) << c.name;
        const auto lines = logs.lines();
        EXPECT_EQ(lines.size() - before, c.info_line ? 1u : 0u) << c.name;
        if (c.info_line) {
            // Just two cases expect the line, with 17.5 and 14.5 free, so the choice between two
            // texts covers them.
            EXPECT_NE(lines.back().find("INFO engine: 26B için boş ekran belleği az (" +
                                        std::string(c.free == 17.5 ? "17.5" : "14.5") + " GB), 12B kullanılacak"),
                      std::string::npos)
                << lines.back();
        }
    }
}

TEST_F(ModelChoice, MemoryIsReadOnlyWhenTheChoiceDependsOnIt) {
    files(true, false);
    auto cfg = config(24, 20);
    cfg.llm_model_path(true);
    EXPECT_EQ(reads, 0) << "no 26B file: nothing to measure";

    // Adds the 26B file to the folder; without it nothing would be read at all.
    files(true, true);
    auto small_card = config(8, 7);
    small_card.llm_model_path(true);
    EXPECT_EQ(reads, 1) << "the size only, no free figure on a small card";

    reads = 0;
    auto big_card = config(24, 20);
    big_card.llm_model_path(false);
    EXPECT_EQ(reads, 1) << "without probe the free memory is not measured";
    reads = 0;
    big_card.llm_model_path(true);
    // One read for the size and a second one for the free figure.
    EXPECT_EQ(reads, 2);
}

TEST_F(ModelChoice, PreferenceWinsWhenItsFileExists) {
    struct Case {
        const char* pref;
        bool small, big;
        bool want_big;
    };
    // With 6 GB the automatic choice is never the 26B model, so getting it proves that the
    // preference decided.
    const Case cases[] = {
        {"26b", true, true, true},                                // a 6 GB card: a preference is not compared with the memory
        {"26b", true, false, false},                              // its file missing: automatic
        {"12b", true, true, false},  {"26B", true, true, false},  // capital B: automatic, and the card is small
        {"12b", false, true, false},                              // the 12B file missing, small card: the 12B path all the same
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(paths.dir);
        files(c.small, c.big);
        auto cfg = config(6, 5);
        cfg.llm_pref = c.pref;
        reads = 0;
        EXPECT_EQ(cfg.llm_model_path(true), c.want_big ? paths.big_model : paths.model) << c.pref;
        // Where the preference does not settle the choice the card may be read, so the count is
        // checked only here.
        if (c.want_big) {
            EXPECT_EQ(reads, 0) << c.pref;
        }
    }
}

TEST_F(ModelChoice, ProbingChoiceIsKeptForLaterQueries) {
    files(true, true);
    // The reader refers to this variable, so the test can change the card's state between two
    // calls on the same config.
    double free = 20;
    LlmConfig cfg(paths, [&] { return GpuMemory{gib(24), gib(24 - free)}; });
    EXPECT_EQ(cfg.llm_model_name(), "Gemma 4 26B") << "no probe yet: chosen without measuring";
    // 10 is below the limit with the game first and without it, so a measurement here would switch
    // to the 12B model.
    free = 10;
    EXPECT_EQ(cfg.llm_model_path(false), paths.big_model) << "nothing was kept";

    EXPECT_EQ(cfg.llm_model_path(true), paths.model);
    EXPECT_EQ(cfg.llm_model_name(), "Gemma 4 12B");
    free = 20;
    EXPECT_EQ(cfg.llm_model_path(true), paths.big_model) << "each probe decides afresh";
    free = 10;
    // Choosing afresh would now give the 12B path, since the 26B file is gone; only a kept answer
    // can still name it.
    std::filesystem::remove(paths.big_model);
    EXPECT_EQ(cfg.llm_model_path(false), paths.big_model) << "the kept answer, whatever changed";
    EXPECT_EQ(cfg.llm_model_name(), "Gemma 4 26B");
}

TEST_F(ModelChoice, InstalledNeedsAModelAndTheServer) {
    struct Case {
        bool small, big, server, want;
    };
    const Case cases[] = {
        {true, true, false, false},
        {false, true, true, true},
        {true, false, true, true},
        {false, false, true, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(paths.dir);
        files(c.small, c.big, c.server);
        // The card is unreadable in each case: being installed is a matter of files, not of
        // memory.
        EXPECT_EQ(config(0, std::nullopt).llm_installed(), c.want) << c.small << c.big << c.server;
    }
    std::filesystem::remove_all(paths.dir);
    // Creates a folder at the very path of the model file.
    std::filesystem::create_directories(paths.model);  // a folder counts as present
    files(false, false, true);
    EXPECT_TRUE(config(0, std::nullopt).llm_installed());
    // The server file itself stays, so the missing mark alone turns the answer.
    std::filesystem::remove(paths.server_mark());
    EXPECT_FALSE(config(0, std::nullopt).llm_installed()) << "a server whose install was cut off";
}

}  // namespace
}  // namespace tirven::engine
