// The program itself, started as a user starts it, with the real server laid out where the
// installer puts a release: its own installed check and model loading find the server, start it
// on the program's port with the program's command line, and the server ends with the program.
#include "acceptance/program.h"
#include "real_install.h"

#include "engine/llm_translator.h"
#include "engine/ocr_models.h"
#include "remote/loopback_client.h"
#include "support/proc_stat.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tirven;
namespace fs = std::filesystem;
namespace tt = tirven::testing;

namespace {

// The process whose executable is `exe`, if one runs.
std::optional<int> process_of(const fs::path& exe) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == exe && !tt::ended(std::stoi(name))) return std::stoi(name);
    }
    return std::nullopt;
}

}  // namespace

TEST_F(RealServer, TheProgramFindsTheInstalledServerStartsItAndTakesItAlongWhenItEnds) {
    REQUIRE_OCR_MODELS();
    if (!tt::g_private_network)
        GTEST_SKIP() << "the program's own port " << engine::LLM_PORT << " needs a network of the test's own (root)";
    acceptance::Program app("Where is the car?\n");
    const auto installed = engine::LlmPaths::beside(app.model_dir());
    tt::install_real_server(installed);
    app.settings({{"mt_engine", "quality"}});

    auto proc = app.start();
    ASSERT_TRUE(
        tt::wait_until([&] { return app.log().find("çeviri modeli hazır") != std::string::npos; }, std::chrono::minutes(3)))
        << app.log();
    const std::string log = app.log();
    EXPECT_NE(log.find("INFO engine: kaliteli mod modeli: gemma-4-12B-it-Q4_K_M.gguf"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO engine: kaliteli mod hazır ("), std::string::npos) << log;
    EXPECT_EQ(log.find("kaliteli mod açılamadı"), std::string::npos) << log;
    // (Its warm-up answer may come too late on a busy machine: the program's chat time-out is 20 s.)

    const auto server = process_of(fs::canonical(installed.server));
    ASSERT_TRUE(server) << "no server runs from " << installed.server;
    EXPECT_EQ(tt::proc_entries(*server, "cmdline"),
              engine::server_arguments(installed.server, installed.model, engine::LLM_PORT, true))
        << "the program's command line, game first by default";
    EXPECT_EQ(tt::stat_fields("/proc/" + std::to_string(*server) + "/stat").at(1), std::to_string(proc->processId()))
        << "a child of the program";
    tt::LoopbackClient health(engine::LLM_PORT);
    ASSERT_TRUE(health.connected());
    health.get("/health", "Connection: close\r\n");
    EXPECT_TRUE(health.read_contains(R"({"status":"ok"})"));

    // However the program ends, its server goes with it.
    proc->kill();
    proc->waitForFinished();
    EXPECT_TRUE(tt::wait_until([&] { return tt::ended(*server); })) << "the server outlived the program";
}
