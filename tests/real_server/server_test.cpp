// The quality translator against a real llama.cpp server and model: the start with the program's
// command line and key in both game-first settings, "/health" through the loading, the end, chat
// translations with the run's key, a wrong key, a server killed during a request and an answer
// slower than the time-out.
#include "real_install.h"

#include "engine/llm_translator.h"
#include "remote/loopback_client.h"
#include "support/log_capture.h"
#include "support/proc_stat.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace tirven::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::LogCapture;
using testing::wait_until;
using namespace std::chrono_literals;

// "hızlı(<text>)", so that a fallback answer shows.
class MarkedFast : public TranslatorApi {
public:
    Translation translate_many(const QStringList& texts) override {
        Translation out;
        for (const auto& t : texts) out.texts << QStringLiteral("hızlı(") + t + u')';
        return out;
    }
    int threads() const override { return 1; }
};

std::string all_lines(const LogCapture& logs) {
    std::string all;
    for (const auto& l : logs.lines()) all += l + '\n';
    return all;
}

bool is_fallback(const QString& tr) {
    return tr.startsWith(QStringLiteral("hızlı("));
}

// Every answer of "/health" from the start of the server to the first "ok": "refused", or the
// status code and the body.
class HealthWatch {
public:
    explicit HealthWatch(int port)
        : thread_([this, port] {
              while (!stop_) {
                  testing::LoopbackClient c(port);
                  std::string seen = "refused";
                  if (c.connected()) {
                      c.get("/health", "Connection: close\r\n");
                      c.read_to_close();
                      const auto& r = c.received();
                      const auto body = r.find("\r\n\r\n");
                      seen = r.size() < 12 ? "no answer"
                                           : r.substr(9, 3) + " " + (body == std::string::npos ? "" : r.substr(body + 4));
                  }
                  std::lock_guard lock(mutex_);
                  answers_.push_back(seen);
                  if (seen.starts_with("200")) return;
                  std::this_thread::sleep_for(5ms);
              }
          }) {}
    ~HealthWatch() {
        stop_ = true;
        thread_.join();
    }
    std::vector<std::string> answers() {
        std::lock_guard lock(mutex_);
        return answers_;
    }

private:
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> answers_;
    std::thread thread_;
};

// The addresses (as /proc/net/tcp writes them) on which a socket listens at `port`.
std::set<std::string> listening_on(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    std::getline(in, line);
    std::set<std::string> out;
    char hex_port[8];
    std::snprintf(hex_port, sizeof hex_port, "%04X", port);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, local, remote, state;
        f >> slot >> local >> remote >> state;
        if (state == "0A" && local.substr(local.find(':') + 1) == hex_port) out.insert(local.substr(0, local.find(':')));
    }
    return out;
}

// Whether a new listening socket (with SO_REUSEADDR, as servers open theirs) can take the port.
bool port_free(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return ok;
}

// The server's key, as the program put it into the server's environment.
std::string key_of(int pid) {
    for (const auto& e : testing::proc_entries(pid, "environ"))
        if (e.starts_with("LLAMA_API_KEY=")) return e.substr(14);
    return {};
}

// Whether the server's one slot is at work on a request.
bool slot_busy(int port, const std::string& key) {
    testing::LoopbackClient c(port);
    c.get("/slots", "Authorization: Bearer " + key + "\r\nConnection: close\r\n");
    c.read_to_close();
    const auto& r = c.received();
    const auto body = r.find("\r\n\r\n");
    if (!r.starts_with("HTTP/1.1 200") || body == std::string::npos) return false;
    const auto list = json::parse(r.substr(body + 4), nullptr, false);
    return !list.is_discarded() && list.is_array() && !list.empty() && list[0].value("is_processing", false);
}

// A subtitle line of some 1800 tokens: the server needs seconds for it on two threads.
QString long_line() {
    QStringList parts;
    for (int i = 0; i < 110; ++i)
        parts << QStringLiteral("Keep your head down and follow me to the extraction point before the storm hits.");
    return parts.join(u' ');
}

// The program's quality translator with the fast one beside it, and its end as the program ends
// it: gone, its folder without a server and its port free.
class ServerRun {
public:
    ServerRun(LlmConfig& config, bool game_first) : config_(config) {
        config.game_first = game_first;
        tr = std::make_unique<LlmTranslator>(config, testing::patient_timing());
        tr->set_fallback(std::make_shared<MarkedFast>());
    }
    ~ServerRun() {
        const int pid = tr->server_pid();
        tr->close();
        EXPECT_TRUE(wait_until([&] { return testing::ended(pid); }));
        tr.reset();  // reaps the child
        EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid)));
        EXPECT_TRUE(platform::processes().kill_processes_in(config_.paths().server.parent_path()).empty()) << "no server left";
        EXPECT_TRUE(wait_until([&] { return port_free(config_.port); })) << "port " << config_.port << " still taken";
    }
    int pid() const { return tr->server_pid(); }
    std::string key() const { return key_of(pid()); }

    std::unique_ptr<LlmTranslator> tr;

private:
    LlmConfig& config_;
};

TEST_F(RealServer, StartsWithTheProgramsCommandLineAndEndsInBothGameFirstSettings) {
    // The second start on the same port also shows that the first end freed it.
    for (const bool game_first : {false, true}) {
        SCOPED_TRACE(game_first ? "game first" : "not game first");
        std::optional<ServerRun> run;
        std::vector<std::string> health;
        {
            HealthWatch watch(config.port);
            run.emplace(config, game_first);
            health = watch.answers();
        }
        const int pid = run->pid();

        EXPECT_EQ(testing::proc_entries(pid, "cmdline"), server_arguments(paths.server, paths.model, config.port, game_first));
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd"), fs::canonical(paths.server.parent_path()));
        const auto key = run->key();
        EXPECT_EQ(key.size(), 64u);
        EXPECT_EQ(listening_on(config.port), std::set<std::string>{"0100007F"}) << "127.0.0.1 only";

        // While the model loads the server refuses connections, then answers 503; then "ok".
        const std::string ready = R"(200 {"status":"ok"})";
        const std::string loading = R"(503 {"error":{"message":"Loading model")";
        ASSERT_FALSE(health.empty());
        EXPECT_EQ(health.back(), ready);
        for (std::size_t i = 0; i + 1 < health.size(); ++i) {
            const bool before_ready = health[i] == "refused" || health[i].starts_with(loading);
            EXPECT_TRUE(before_ready) << health[i];
        }

        EXPECT_TRUE(logs.contains("INFO engine: kaliteli mod modeli: gemma-4-12B-it-Q4_K_M.gguf"));
        EXPECT_TRUE(logs.contains("INFO engine: kaliteli mod hazır ("));
        // Cached whether the server answered it or not: on a busy machine the server's threads
        // (one per processor without game first, two below normal priority with it) may need
        // minutes; the chat itself is judged below.
        EXPECT_EQ(run->tr->translate(QStringLiteral("Hello, how are you?")).ms, 0.0) << "the warm-up line is cached";

        const int own = getpriority(PRIO_PROCESS, 0);
        for (const int nice : testing::thread_nices(pid)) EXPECT_EQ(nice, game_first ? std::max(own, 10) : own);
        EXPECT_EQ(logs.contains("INFO engine: ekran kartı önceliği ayarlanamadı (0xc00000bb)"), game_first);
        for (const auto& line : logs.lines()) EXPECT_EQ(line.find(key), std::string::npos) << "the key is never logged";
    }
}

TEST_F(RealServer, TranslatesSubtitleLinesThroughChatWithTheRunsKey) {
    ServerRun run(config, true);
    const auto errors = logs.count("ERROR");
    const QStringList lines = {QStringLiteral("Where is the car?"), QStringLiteral("We have to go, now!"),
                               QStringLiteral("Sergeant, hold the line."), QStringLiteral("I'll be right back.")};
    int from_model = 0;
    for (const auto& line : lines) {
        const auto broken = logs.count("kaliteli mod bozuk çıktı verdi");
        const auto out = run.tr->translate(line);
        EXPECT_GT(out.ms, 0.0) << line.toStdString();
        EXPECT_FALSE(out.text.isEmpty()) << line.toStdString();
        EXPECT_FALSE(out.text.contains(u'\n')) << "one line: " << out.text.toStdString();
        // The model's Turkish may be poor and be rejected as broken; only then the fallback answers.
        EXPECT_EQ(is_fallback(out.text), logs.count("kaliteli mod bozuk çıktı verdi") > broken) << out.text.toStdString();
        if (!is_fallback(out.text)) ++from_model;
        EXPECT_EQ(run.tr->translate(line).ms, 0.0) << "cached";
    }
    EXPECT_GE(from_model, 2) << "most lines come from the model";
    EXPECT_EQ(logs.count("ERROR"), errors) << "every request and answer went through:\n" << all_lines(logs);
}

TEST_F(RealServer, AWrongKeyIsRefusedAndTheFastTranslatorAnswers) {
    ServerRun run(config, true);
    const std::string body = chat_request_body({{"user", QStringLiteral("Move!")}});
    for (const std::string& key : {std::string("wrong"), std::string()}) {
        CurlLlmClient client(config.port, key);
        EXPECT_EQ(json::parse(client.get("/health"))["status"], "ok") << "\"/health\" needs no key";
        try {
            client.post_chat(body);
            ADD_FAILURE() << "a chat with the key '" << key << "' was served";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "/v1/chat/completions: HTTP status 401");
        }
    }

    const auto errors = logs.count("ERROR engine: kaliteli çeviri başarısız");
    LlmTranslator wrong(std::make_unique<CurlLlmClient>(config.port, "wrong"));
    wrong.set_fallback(std::make_shared<MarkedFast>());
    EXPECT_EQ(wrong.translate(QStringLiteral("Move!")).text, QStringLiteral("hızlı(Move!)"));
    EXPECT_EQ(logs.count("ERROR engine: kaliteli çeviri başarısız"), errors + 1);
}

TEST_F(RealServer, AServerEndedDuringARequestGivesTheFallbackAtOnce) {
    ServerRun run(config, true);
    const auto errors = logs.count("ERROR engine: kaliteli çeviri başarısız");
    const QString line = long_line();
    auto pending = std::async(std::launch::async, [&] { return run.tr->translate(line).text; });
    // As patient as the chat: the server, below normal priority, may be slow to take the request on a busy machine.
    ASSERT_TRUE(wait_until([&] { return slot_busy(config.port, run.key()); }, 2min)) << "the request reached the server";
    run.tr->close();  // as the main window's close does, from another thread
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready) << "the request ends with the server";
    EXPECT_EQ(pending.get(), QStringLiteral("hızlı(") + line + u')');
    EXPECT_EQ(logs.count("ERROR engine: kaliteli çeviri başarısız"), errors + 1);

    const auto again = run.tr->translate(line);
    EXPECT_EQ(again.ms, 0.0) << "the fallback's answer is cached";
    EXPECT_TRUE(is_fallback(again.text));
    EXPECT_TRUE(is_fallback(run.tr->translate(QStringLiteral("Anyone there?")).text)) << "no server: the fallback";
}

TEST_F(RealServer, AnAnswerSlowerThanTheTimeOutGivesTheFallbackAndFreesTheSlot) {
    ServerRun run(config, true);
    // A client whose chat time-out (1 s) is shorter than the seconds the server needs for the long line.
    LlmTranslator hasty(std::make_unique<CurlLlmClient>(config.port, run.key(), CurlLlmClient::Timeouts{2s, 1s}));
    hasty.set_fallback(std::make_shared<MarkedFast>());
    const auto errors = logs.count("ERROR engine: kaliteli çeviri başarısız");
    const QString line = long_line();
    EXPECT_EQ(hasty.translate(line).text, QStringLiteral("hızlı(") + line + u')');
    EXPECT_EQ(logs.count("ERROR engine: kaliteli çeviri başarısız"), errors + 1);
    EXPECT_FALSE(testing::ended(run.pid())) << "a failed request leaves the server alone";

    // The server drops the abandoned request, so the next line gets the slot.
    ASSERT_TRUE(wait_until([&] { return !slot_busy(config.port, run.key()); }, 2min));
    const auto next = run.tr->translate(QStringLiteral("Where is the car?"));
    EXPECT_FALSE(next.text.isEmpty());
    EXPECT_EQ(logs.count("ERROR engine: kaliteli çeviri başarısız"), errors + 1) << all_lines(logs);
}

}  // namespace
}  // namespace tirven::engine
