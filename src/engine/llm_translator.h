#pragma once
// The quality translator: one chat request per English line to the local llama.cpp server, the
// previous line as context, a first-in-first-out cache, and the fast translator as fallback for
// half-typed lines and failed answers.
#include "engine/llm_client.h"
#include "engine/llm_config.h"
#include "engine/text_cache.h"
#include "engine/translator_api.h"
#include "platform/processes.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tirven::engine {

// The system prompt (11 lines) and the example exchanges sent before every line.
extern const char* const SYSTEM;
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 3> SHOTS{{
    {"Stay on me, rookie.", "Peşimden ayrılma, çaylak."},
    {"Move, move, move!", "Hadi, hadi, hadi!"},
    {"Damn it, we're pinned down!", "Lanet olsun, sıkıştık!"},
}};

struct ChatMessage {
    const char* role;  // "system", "user", "assistant"
    QString content;
};

// The request body: keys in a fixed order, ", " and ": " between items, pure ASCII (every other
// character as a \uXXXX escape with lower-case digits, surrogate pairs above U+FFFF).
std::string chat_request_body(const std::vector<ChatMessage>& messages);

// The line still being typed out: after trailing white space it ends with a letter.
bool incomplete(const QString& text);

// The server's timings; tests shorten them.
struct LlmServerTiming {
    std::chrono::milliseconds ready_limit{150'000};
    std::chrono::milliseconds poll{500};
    CurlLlmClient::Timeouts http{};
};

// Stops this user's servers left inside `server_folder` by an earlier run; logs, never throws.
void kill_stale_servers(const std::filesystem::path& server_folder, platform::Processes& processes = platform::processes());

// The server's command line: 14 arguments, 22 with game_first.
std::vector<std::string> server_arguments(const std::filesystem::path& server, const std::filesystem::path& model, int port,
                                          bool game_first);

class LlmTranslator : public TranslatorApi {
public:
    // Starts the server of `config` with a key for this run, waits until it answers "/health"
    // with "ok" and translates a warm-up line. Throws std::runtime_error when it cannot start,
    // ends while starting or is not ready in time.
    explicit LlmTranslator(LlmConfig& config = llm_config(), const LlmServerTiming& timing = {},
                           platform::Processes& processes = platform::processes());
    // Over a server that someone else runs: no process, no warm-up.
    explicit LlmTranslator(std::unique_ptr<LlmClient> client);
    ~LlmTranslator() override;

    Translation translate_many(const QStringList& texts) override;
    int threads() const override { return 0; }
    void clear_cache() override { clear_pending_ = true; }
    // Kills the server without waiting; a request in flight then fails. Never throws.
    void close() noexcept override;

    // The translator for half-typed lines and failures; only its translate() is used.
    void set_fallback(std::shared_ptr<TranslatorApi> fallback);
    // The server's process id; 0 without a server.
    int server_pid() const { return proc_ ? proc_->pid() : 0; }

private:
    nlohmann::json get(const std::string& path);
    QString complete(const QString& text);
    void wait_ready(const LlmServerTiming& timing);

    std::mutex mutex_;
    TextCache cache_;
    std::atomic<bool> clear_pending_{false};
    std::optional<std::pair<QString, QString>> context_;
    std::deque<bool> punct_{true, true, true, true};
    std::shared_ptr<TranslatorApi> fallback_;
    std::unique_ptr<LlmClient> client_;
    std::unique_ptr<platform::ChildProcess> proc_;
};

}  // namespace tirven::engine
