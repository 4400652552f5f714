#pragma once
// The llama.cpp server built by scripts/llama-server and the GGUF test model of
// scripts/models.d/70-smollm.sh, laid out as the installer leaves a release: the server in
// models/llm/llama with its completion mark, the model under the 12B file name.
#include "engine/llm_config.h"
#include "engine/llm_translator.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tirven::testing {

inline const std::filesystem::path BUILT_SERVER = LLAMA_SERVER_BIN;
inline const std::filesystem::path TEST_GGUF = SMOLLM_GGUF;

// The port of the program's servers: its own LLM_PORT inside a network of the test's own, else
// a free one. Set by main().
extern int g_llm_port;
extern bool g_private_network;

// The program's timings with a patient chat time-out: on a busy machine the server, which the
// game-first setting puts below normal priority, may need longer than 20 s for an answer, and the
// tests that judge the answers wait for them.
inline engine::LlmServerTiming patient_timing() {
    engine::LlmServerTiming t;
    t.http.chat = std::chrono::minutes(2);
    return t;
}

inline bool real_server_files() {
    return std::filesystem::is_regular_file(BUILT_SERVER) && std::filesystem::is_regular_file(TEST_GGUF);
}

#define REQUIRE_REAL_SERVER()                                                                                  \
    if (!::tirven::testing::real_server_files())                                                               \
    GTEST_SKIP() << "llama-server or the GGUF test model missing (" << ::tirven::testing::BUILT_SERVER << ", " \
                 << ::tirven::testing::TEST_GGUF << "); run scripts/setup"

// Copies the server into the server folder of `paths` (a copy, as unpacked: the program finds
// left-over servers by their executable's place), writes the installer's completion mark and
// links the model in as the 12B file.
inline void install_real_server(const engine::LlmPaths& paths) {
    namespace fs = std::filesystem;
    fs::create_directories(paths.server.parent_path());
    fs::copy_file(BUILT_SERVER, paths.server, fs::copy_options::overwrite_existing);
    fs::permissions(paths.server, fs::perms(0755), fs::perm_options::replace);
    write_file(paths.server_mark(), "");
    fs::create_symlink(TEST_GGUF, paths.model);
}

// The fixture of every test of the suite: the log, and a root folder with the server installed.
class RealServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_REAL_SERVER();
        install_real_server(paths);
        config.port = g_llm_port;
    }

    LogCapture logs;
    TempDir dir;
    engine::LlmPaths paths = engine::LlmPaths::beside(dir / "root/models/en-tr");
    engine::LlmConfig config{paths, [] { return platform::GpuMemory{}; }};
};

}  // namespace tirven::testing

using RealServer = tirven::testing::RealServerTest;
