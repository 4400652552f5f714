// The quality translator's server: left-over servers, the start with a key for this run, the
// priorities of the game-first mode, the health wait, the warm-up and the end.
#include "engine/llm_translator.h"

#include "config/pyfmt.h"
#include "engine/engine_log.h"

#include <sys/random.h>

#include <cstdio>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tirven::engine {
namespace {

// 32 random bytes as hex, for LLAMA_API_KEY; never logged.
std::string api_key() {
    unsigned char bytes[32];
    std::size_t got = 0;
    // getrandom may be interrupted by a signal or deliver fewer bytes than asked, so each round
    // goes on at bytes + got until all 32 are filled.
    while (got < sizeof bytes) {
        const auto n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        got += static_cast<std::size_t>(n);
    }
    std::string key;
    char hex[3];
    for (const auto b : bytes) {
        // The zero padding keeps two digits per byte (10 becomes "0a"), so the key always has 64
        // characters; hex holds them and the terminating null.
        std::snprintf(hex, sizeof hex, "%02x", b);
        key += hex;
    }
    return key;
}

// Processor priority, and with gpu the graphics scheduling priority, below normal.
void yield_to_game(platform::Processes& processes, int pid, bool gpu) {
    // Each priority has its own try block: a failure is logged, the next step still runs and the
    // server's start goes on.
    try {
        processes.lower_cpu_priority(pid);
    } catch (...) {
        engine_log().exception("işlemci önceliği düşürülemedi");
    }
    if (!gpu) return;
    try {
        const auto status = processes.lower_gpu_priority(pid);
        if (status != 0) {
            char hex[16];
            // The cast prints a negative status as its 32-bit pattern, for example -1 as ffffffff.
            std::snprintf(hex, sizeof hex, "%x", static_cast<std::uint32_t>(status));
            engine_log().info("ekran kartı önceliği ayarlanamadı (0x" + std::string(hex) + ")");
        } else {
            engine_log().info("çeviri sunucusu oyunun arkasına alındı (işlemci + ekran kartı önceliği düşük)");
        }
    } catch (...) {
        engine_log().exception("ekran kartı önceliği düşürülemedi");
    }
}

}  // namespace

void kill_stale_servers(const std::filesystem::path& server_folder, platform::Processes& processes) {
    try {
        const auto ids = processes.kill_processes_in(server_folder);
        // With nothing killed, the one-second pause below is skipped.
        if (ids.empty()) return;
        std::string joined;
        for (const auto id : ids) joined += (joined.empty() ? "" : " ") + std::to_string(id);
        engine_log().warning("kapanmamış çeviri sunucuları kapatıldı: " + joined);
        // Gives the killed servers time to go before the constructor starts a new one.
        std::this_thread::sleep_for(std::chrono::seconds(1));
    } catch (...) {
        engine_log().exception("eski sunucular kapatılamadı");
    }
}

std::vector<std::string> server_arguments(const std::filesystem::path& server, const std::filesystem::path& model, int port,
                                          bool game_first) {
    // The loopback address keeps the server reachable from this machine only. "--jinja" turns on
    // the template engine that the request's chat_template_kwargs depend on.
    std::vector<std::string> args{
        server.string(), "-m", model.string(), "--port", std::to_string(port), "--host", "127.0.0.1", "-ngl", "99", "-c", "4096",
        "-np",           "1",  "--jinja"};
    // Fewer threads and smaller batches leave the game more room between pieces of work.
    if (game_first) args.insert(args.end(), {"-t", "2", "-tb", "2", "-b", "256", "-ub", "128"});
    return args;
}

LlmTranslator::LlmTranslator(LlmConfig& config, const LlmServerTiming& timing, platform::Processes& processes) {
    const auto server = config.paths().server;
    kill_stale_servers(server.parent_path(), processes);
    const auto model = config.llm_model_path(true);
    engine_log().info("kaliteli mod modeli: " + model.filename().string());
    // One key serves both sides: the client gets it here, the server through its environment,
    // which keeps it out of the command line that process listings show.
    const auto key = api_key();
    client_ = std::make_unique<CurlLlmClient>(config.port, key, timing.http);
    proc_ = processes.spawn(
        {server_arguments(server, model, config.port, config.game_first), server.parent_path(), {{"LLAMA_API_KEY", key}}});
    // A failed binding is only logged; the server is used all the same.
    if (proc_->bind_error() != 0)
        engine_log().warning("sunucu iş nesnesine bağlanamadı (" + std::to_string(proc_->bind_error()) + ")");
    // Processor priority drops before the model loads, graphics priority only once the server is
    // ready.
    if (config.game_first) yield_to_game(processes, proc_->pid(), false);
    const auto t0 = std::chrono::steady_clock::now();
    wait_ready(timing);
    if (config.game_first) yield_to_game(processes, proc_->pid(), true);
    // No fallback can be set yet, so this line goes to the chat server; its time counts in the
    // logged start-up time.
    translate(QStringLiteral("Hello, how are you?"));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
    engine_log().info("kaliteli mod hazır (" + pyfmt::fixed(took.count(), 1) + " sn)");
}

LlmTranslator::~LlmTranslator() = default;

void LlmTranslator::wait_ready(const LlmServerTiming& timing) {
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < timing.ready_limit) {
        // Checked before every request, so a server that died ends the wait at once instead of
        // using up the whole limit.
        if (!proc_->running()) throw std::runtime_error("çeviri sunucusu kapandı (ekran kartı belleği yetmemiş olabilir)");
        try {
            // A missing "status" makes at() throw, which counts as not ready, just like a failed
            // request or unreadable JSON.
            if (get("/health").at("status") == "ok") return;
        } catch (const std::exception&) {
            // not ready yet
        }
        std::this_thread::sleep_for(timing.poll);
    }
    // The process is still running at this point, and the constructor is about to fail, so it is
    // killed first.
    close();
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(timing.ready_limit).count();
    throw std::runtime_error("çeviri sunucusu " + std::to_string(limit) + " sn içinde hazır olmadı");
}

// Takes no lock, because translate_many holds mutex_ during a request and the kill would have to
// wait for it. Without a process it does nothing.
void LlmTranslator::close() noexcept {
    if (proc_) proc_->kill();
}

}  // namespace tirven::engine
