// What the quality mode costs on the processor, beside the fast translator, in one run:
//   bench_llm [--server PATH] [--gguf FILE] [--tok DIR --model DIR | --random-model DIR] [--game-first 0|1]
// The program's quality translator starts the llama.cpp server (built by scripts/llama-server;
// the model of scripts/models.d/70-smollm.sh by default) as the program does, from a layout of
// the installer's in a temporary folder, on a free loopback port: the time from the start to the
// first "ok" of "/health" and to the end of the construction (which includes its warm-up line).
// Then 20 subtitle lines, each translated once by the quality translator (one chat request, no
// fallback) and once by the fast translator (the program's model folders, or the given ones; a
// converted bench/nmt/random_model.py folder for --random-model; after a warm-up line like the
// quality translator's): median and p90 of each, and the lines whose request failed (their
// English kept). Prints a line per subtitle line, then one JSON line.
#include "config/constants.h"
#include "engine/llm_translator.h"
#include "engine/translator.h"
#include "harness/options.h"
#include "harness/quantile.h"
#include "support/loopback_port.h"
#include "text/prepare.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

using namespace tirven;
using bench::quantile;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const QStringList LINES = {
    QStringLiteral("We have to leave before the storm."),
    QStringLiteral("Where is the car?"),
    QStringLiteral("Stay close to me and keep moving."),
    QStringLiteral("I told you this was a bad idea."),
    QStringLiteral("Sergeant, hold the line!"),
    QStringLiteral("They're coming from the north gate."),
    QStringLiteral("Don't shoot, I'm on your side."),
    QStringLiteral("You saved my life back there."),
    QStringLiteral("We need more ammo, now."),
    QStringLiteral("Get down!"),
    QStringLiteral("Is anyone still out there?"),
    QStringLiteral("I can't hold this door much longer."),
    QStringLiteral("Copy that, moving to the second floor."),
    QStringLiteral("This place gives me the creeps."),
    QStringLiteral("Follow the river until you see the bridge."),
    QStringLiteral("Why did you come back for me?"),
    QStringLiteral("The captain wants to see you."),
    QStringLiteral("Keep your voice down, they might hear us."),
    QStringLiteral("We'll rest here for the night."),
    QStringLiteral("Whatever happens, don't let go of my hand."),
};

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// The seconds from `start` to the first "ok" of "/health", polled every 10 ms on its own thread.
class HealthClock {
public:
    HealthClock(int port, Clock::time_point start)
        : thread_([this, port, start] {
              engine::CurlLlmClient client(port, "");
              while (!stop_) {
                  try {
                      if (nlohmann::json::parse(client.get("/health")).value("status", "") == "ok") {
                          seconds_ = seconds_since(start);
                          return;
                      }
                  } catch (const std::exception&) {
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          }) {}
    ~HealthClock() {
        stop_ = true;
        thread_.join();
    }
    double seconds() const { return seconds_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> seconds_{-1};
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    config::init();
    fs::path server = LLAMA_SERVER_BIN, gguf = SMOLLM_GGUF;
    bench::ModelFolders folders{config::paths().tok_dir, config::paths().model_dir};
    bool game_first = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (folders.take(a, v)) continue;
        if (a == "--server") server = v;
        else if (a == "--gguf")
            gguf = v;
        else if (a == "--game-first")
            game_first = v != "0";
    }
    if (!fs::is_regular_file(server) || !fs::is_regular_file(gguf)) {
        std::cerr << "no server " << server << " or model " << gguf << ": run scripts/setup or pass --server and --gguf\n";
        return 2;
    }
    if (!folders.present()) {
        std::cerr << "no translation model in " << folders.model << " / " << folders.tok
                  << ": pass --model and --tok or --random-model\n";
        return 2;
    }

    // The installer's layout: the server with its completion mark, the model as the 12B file.
    const fs::path root = fs::temp_directory_path() / ("tirven-bench-llm-" + std::to_string(std::random_device{}()));
    engine::LlmConfig config(engine::LlmPaths::beside(root / "models" / "en-tr"), [] { return platform::GpuMemory{}; });
    fs::create_directories(config.paths().server.parent_path());
    fs::copy_file(server, config.paths().server);
    fs::create_symlink(fs::absolute(gguf), config.paths().model);
    {
        std::FILE* mark = std::fopen(config.paths().server_mark().c_str(), "w");
        if (mark) std::fclose(mark);
    }
    config.port = tirven::testing::free_loopback_port();
    config.game_first = game_first;

    const auto start = Clock::now();
    std::unique_ptr<engine::LlmTranslator> quality;
    double health_s = 0;
    {
        HealthClock health(config.port, start);
        quality = std::make_unique<engine::LlmTranslator>(config);
        health_s = health.seconds();
    }
    const double ready_s = seconds_since(start);
    std::printf("server: health ok after %.2f s, ready (with its warm-up line) after %.2f s\n", health_s, ready_s);

    engine::Translator fast(folders.tok, folders.model);
    fast.translate_many({QStringLiteral("Hello, how are you?")});  // as the quality translator's warm-up
    std::vector<double> quality_ms, fast_ms;
    int kept_english = 0;
    for (const QString& line : LINES) {
        const QString prepared = text::prepare_for_mt(line);
        const auto q = quality->translate(prepared);
        const auto f = fast.translate_many({prepared});
        quality_ms.push_back(q.ms);
        fast_ms.push_back(f.ms);
        if (q.text == prepared) ++kept_english;
        std::printf("%7.1f ms  %7.1f ms  %s -> %s\n", q.ms, f.ms, line.toUtf8().constData(), q.text.toUtf8().constData());
    }
    quality->close();
    quality.reset();
    fs::remove_all(root);

    const nlohmann::json figures = {
        {"game_first", game_first},
        {"server_health_s", health_s},
        {"server_ready_s", ready_s},
        {"lines", LINES.size()},
        {"quality_median_ms", quantile(quality_ms, 0.5)},
        {"quality_p90_ms", quantile(quality_ms, 0.9)},
        {"quality_failed_lines", kept_english},
        {"fast_median_ms", quantile(fast_ms, 0.5)},
        {"fast_p90_ms", quantile(fast_ms, 0.9)},
        {"fast_threads", fast.threads()},
    };
    std::printf("%s\n", figures.dump().c_str());
    return 0;
}
