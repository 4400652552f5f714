// The language-model server process over the stand-in server: command line, key, health wait,
// priorities, left-over servers, the parent-death binding, and bad answers over real HTTP.
#include "engine/llm_translator.h"

#include "support/log_capture.h"
#include "support/loopback_port.h"
#include "support/proc_stat.h"
#include "support/temp_dir.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace tirven::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::ended;
using testing::free_loopback_port;
using testing::LogCapture;
using testing::TempDir;
using testing::thread_nices;
using testing::wait_until;
using namespace std::chrono_literals;

// The real services, with the calls noted and the clean-up replaceable.
class WatchedProcesses : public platform::Processes {
public:
    std::vector<std::string> calls;
    // Left empty, the real clean-up runs; a test sets it to make the clean-up fail.
    std::function<std::vector<int>(const fs::path&)> kill_in;

    // The call is noted and then really carried out, so a test can check both the order of calls
    // and the effect on the process.
    void lower_cpu_priority(int pid) override {
        calls.push_back("cpu");
        Processes::lower_cpu_priority(pid);
    }
    std::int32_t lower_gpu_priority(int pid) override {
        calls.push_back("gpu");
        return Processes::lower_gpu_priority(pid);
    }
    std::vector<int> kill_processes_in(const fs::path& folder) override {
        return kill_in ? kill_in(folder) : Processes::kill_processes_in(folder);
    }
};

// A missing file gives null JSON rather than an exception.
json read_json(const fs::path& file) {
    std::ifstream in(file);
    return in ? json::parse(in) : json();
}

class ServerTest : public ::testing::Test {
protected:
    ServerTest() {
        fs::create_directories(paths.server.parent_path());
        fs::copy_file(LLM_STANDIN, paths.server);
        testing::write_file(paths.model, "gguf");
        config.port = free_loopback_port();
        config.game_first = false;
    }
    // Has to be written before the translator is constructed, because the construction starts the
    // server.
    void standin(const json& cfg) const { testing::write_file(folder() / "standin.json", cfg.dump()); }
    fs::path folder() const { return paths.server.parent_path(); }
    json record() const { return read_json(folder() / "standin-record.json"); }
    std::vector<json> requests(const std::string& path) const {
        std::vector<json> out;
        // Kept in a variable on purpose: looping straight over a member of the returned temporary
        // would leave the loop with a dangling reference.
        const auto all = record();
        for (const auto& r : all["requests"])
            if (r["path"] == path) out.push_back(r);
        return out;
    }

    TempDir dir;
    // Blanks and an apostrophe: nothing goes through a shell.
    LlmPaths paths = LlmPaths::beside(dir / "Tirven's files/models/en-tr");
    // The card is unreadable here, so no test depends on the graphics memory of the machine. It is
    // initialised from paths and must follow it.
    LlmConfig config{paths, [] { return platform::GpuMemory{}; }};
    // Limits that only a fault reaches, on a loaded machine too.
    LlmServerTiming timing{60s, 50ms, {20s, 20s}};
    WatchedProcesses processes;
    LogCapture logs;
};

// The game-first options are eight words put after the fourteen, 14 + 8 = 22. Whole vectors are
// compared, so the order counts as well.
TEST(ServerArguments, FourteenOrTwentyTwoWithGameFirst) {
    const std::vector<std::string> base{
        "/s/llama-server", "-m", "/m/x.gguf", "--port", "8899", "--host", "127.0.0.1", "-ngl", "99", "-c", "4096", "-np", "1",
        "--jinja"};
    EXPECT_EQ(server_arguments("/s/llama-server", "/m/x.gguf", 8899, false), base);
    auto game = base;
    game.insert(game.end(), {"-t", "2", "-tb", "2", "-b", "256", "-ub", "128"});
    EXPECT_EQ(server_arguments("/s/llama-server", "/m/x.gguf", 8899, true), game);
}

TEST_F(ServerTest, StartsWithAKeyForThisRunAndWarmsUp) {
    standin({{"mode", "ready"}, {"ready_ms", 300}});
    // The constructor returns only after the server has reported ready and the warm-up line has
    // been translated, so the record read next already holds both.
    LlmTranslator tr(config, timing, processes);

    const auto r = record();
    EXPECT_EQ(r["args"].get<std::vector<std::string>>(), server_arguments(paths.server, paths.model, config.port, false));
    EXPECT_EQ(fs::path(r["cwd"].get<std::string>()), fs::canonical(folder()));
    const auto key = r["key"].get<std::string>();
    // 64 hexadecimal digits make 32 bytes.
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    for (const auto& health : requests("/health")) EXPECT_FALSE(health["has_auth"]) << "\"/health\" stays open";
    const auto chats = requests("/v1/chat/completions");
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_TRUE(chats[0]["authorized"]);
    EXPECT_EQ(chats[0]["content_type"], "application/json");
    EXPECT_EQ(json::parse(chats[0]["body"].get<std::string>())["messages"].back()["content"], "Hello, how are you?");

    const auto warm = tr.translate("Hello, how are you?");
    EXPECT_EQ(warm.text, "Merhaba, nasılsın?");
    // Exactly 0.0 marks an answer from the cache; a request would take measurable time.
    EXPECT_EQ(warm.ms, 0.0) << "the warm-up line is cached";
    EXPECT_EQ(tr.translate("Move!").text, "Merhaba, nasılsın?") << "one more request over the key";

    EXPECT_TRUE(logs.contains("INFO engine: kaliteli mod modeli: gemma-4-12B-it-Q4_K_M.gguf"));
    EXPECT_TRUE(logs.contains("INFO engine: kaliteli mod hazır ("));
    EXPECT_TRUE(processes.calls.empty()) << "no priority is touched without game-first";
    // The key must not reach the log in any line, the ones about the start included.
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
        EXPECT_EQ(line.find("önceliği"), std::string::npos) << line;
    }

    // Read before closing, while there is still a server to ask about.
    const int pid = tr.server_pid();
    tr.close();
    EXPECT_TRUE(wait_until([&] { return ended(pid); }));
    // A second close must do no harm.
    tr.close();
}

TEST_F(ServerTest, HealthWaitByMode) {
    struct Case {
        const char* mode;
        int ready_ms;
        std::chrono::seconds ready_limit;
        std::string error;         // empty: the construction succeeds
        std::size_t health_calls;  // exactly when it succeeds (the first "ok" ends the wait), else at least
    };
    // In the loading case four unusable answers come before the good one, which makes exactly five
    // calls: whatever is not "ok" keeps the wait going, and none of it counts as a failure. A
    // server that ends by itself is reported at once with its own message instead of using up the
    // limit.
    const Case cases[] = {
        {"ready", 0, 60s, "", 1},
        {"ready", 400, 60s, "", 1},  // refused connections until it listens
        {"loading", 0, 60s, "", 5},  // 503, a loading status, not JSON, "{}", then "ok"
        {"exit", 0, 60s, "çeviri sunucusu kapandı (ekran kartı belleği yetmemiş olabilir)", 0},
        {"never", 0, 2s, "çeviri sunucusu 2 sn içinde hazır olmadı", 2},
    };
    for (const auto& c : cases) {
        // With the old record gone and a new port, the counts below belong to this case alone.
        fs::remove(folder() / "standin-record.json");
        standin({{"mode", c.mode}, {"ready_ms", c.ready_ms}});
        config.port = free_loopback_port();
        LlmServerTiming limited = timing;
        limited.ready_limit = c.ready_limit;
        std::string error;
        try {
            // The translator lives only inside the try block, so it has been destroyed before the
            // record is read.
            LlmTranslator tr(config, limited, processes);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        // An empty text means that nothing was thrown, so one comparison covers success and
        // failure. The "2 sn" in the last message is the limit set for that case.
        EXPECT_EQ(error, c.error) << c.mode;
        const auto health = requests("/health");
        if (c.error.empty()) {
            EXPECT_EQ(health.size(), c.health_calls) << c.mode << ": a first \"ok\" ends the wait";
            EXPECT_EQ(requests("/v1/chat/completions").size(), 1u) << c.mode << ": the warm-up after \"ok\"";
        } else {
            EXPECT_GE(health.size(), c.health_calls) << c.mode;
        }
    }
}

TEST_F(ServerTest, GameFirstLowersEveryThreadAndLogsTheGraphicsFailure) {
    config.game_first = true;
    standin({{"mode", "ready"}, {"ready_ms", 200}});
    LlmTranslator tr(config, timing, processes);
    EXPECT_EQ(record()["args"].size(), 22u);
    // The processor priority is lowered in two passes and the graphics priority comes last.
    EXPECT_EQ(processes.calls, (std::vector<std::string>{"cpu", "cpu", "gpu"}));
    const auto nices = thread_nices(tr.server_pid());
    EXPECT_GE(nices.size(), 3u) << "the stand-in runs threads of its own";
    // On Linux the nice value belongs to a thread, not to the process, so each thread is looked
    // at. A higher value means a lower priority.
    for (const int nice : nices) EXPECT_GE(nice, 10);
    // A failure on the graphics side is only logged: the translator has been constructed all the
    // same.
    EXPECT_TRUE(logs.contains("INFO engine: ekran kartı önceliği ayarlanamadı (0xc00000bb)"));
    EXPECT_FALSE(logs.contains("oyunun arkasına alındı"));
}

TEST_F(ServerTest, MissingExecutableFailsTheStart) {
    fs::remove(paths.server);
    // std::system_error is also a std::runtime_error, so a caller that catches the latter sees
    // this failure together with a server that never gets ready.
    EXPECT_THROW(LlmTranslator(config, timing, processes), std::system_error);
}

TEST_F(ServerTest, StaleServersInsideTheFolderAreKilled) {
    int runs = 0;
    // Each server runs in a folder of its own outside the one being cleaned. It can therefore be
    // picked out only by where its program lies, not by its working folder.
    const auto start = [&](const fs::path& program) {
        const auto cwd = dir / ("run" + std::to_string(++runs));
        fs::create_directories(cwd);
        return platform::processes().spawn({{program.string(), "--port", std::to_string(free_loopback_port())}, cwd, {}});
    };
    auto inside1 = start(paths.server);
    auto inside2 = start(paths.server);
    auto outside = start(LLM_STANDIN);
    // The log names the ids in ascending order, which need not be the order of the starts. Given a
    // braced list, minmax returns values, so nothing dangles.
    const auto ids = std::minmax({inside1->pid(), inside2->pid()});

    kill_stale_servers(folder(), processes);
    EXPECT_TRUE(wait_until([&] { return !inside1->running() && !inside2->running(); }));
    // The same program started from another path is left alone.
    EXPECT_TRUE(outside->running());
    ASSERT_EQ(logs.lines().size(), 1u);
    // Only the end is compared, because the line begins with text that varies.
    EXPECT_TRUE(logs.lines()[0].ends_with(" WARNING engine: kapanmamış çeviri sunucuları kapatıldı: " +
                                          std::to_string(ids.first) + " " + std::to_string(ids.second)))
        << logs.lines()[0];

    kill_stale_servers(folder(), processes);
    EXPECT_EQ(logs.lines().size(), 1u) << "nothing left: no line";

    // The clean-up now throws. The failure must end up in the log and not reach the caller, or the
    // test would stop here.
    processes.kill_in = [](const fs::path&) -> std::vector<int> { throw std::system_error(EACCES, std::generic_category()); };
    kill_stale_servers(folder(), processes);
    ASSERT_EQ(logs.lines().size(), 2u);
    EXPECT_NE(logs.lines()[1].find("ERROR engine: eski sunucular kapatılamadı"), std::string::npos);
}

TEST(ParentDeath, ChildDiesWhenItsParentIsKilled) {
    TempDir dir;
    const auto pid_file = dir / "child.pid";
    // The parent gets the pid file first and then the command line of the child it is to start.
    auto parent = platform::processes().spawn(
        {{SPAWN_PARENT, pid_file.string(), LLM_STANDIN, "--port", std::to_string(free_loopback_port())}, dir.path(), {}});
    ASSERT_TRUE(wait_until([&] { return fs::exists(pid_file); }));
    const int child = std::stoi(testing::read_file(pid_file));
    // Linux sends a parent-death signal when the thread that created the child ends, even if its
    // process lives on. The pause gives such an early death time to show.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(ended(child)) << "the thread that asked for the start has ended, the parent lives";
    parent->kill();
    EXPECT_TRUE(wait_until([&] { return ended(child); }));
}

// A fast translator that answers "hızlı(<text>)".
class FakeFast : public TranslatorApi {
public:
    // The original text is kept inside the answer, so a test sees both that the fallback spoke and
    // which line it was given.
    Translation translate_many(const QStringList& texts) override {
        Translation out;
        for (const auto& t : texts) out.texts << "hızlı(" + t + ")";
        return out;
    }
    int threads() const override { return 1; }
};

TEST(ChatOverHttp, BadAnswersAreLoggedAndTheFallbackAnswers) {
    // Builds the shape {"choices": [{"message": {"content": ...}}]}, in which the translation is
    // looked up.
    const auto answer = [](const json& content) { return json{{"choices", {{{"message", {{"content", content}}}}}}}.dump(); };
    struct Case {
        json reply;
        const char* log;  // the record written, or none
        bool fallback;
    };
    // A broken exchange is logged as an error, while a reply that arrives whole but holds unusable
    // text gets a warning. A null log means that no record may appear, and this does not imply
    // success: one such case still goes to the fallback.
    const Case cases[] = {
        {{{"status", 500}, {"body", "{}"}}, "ERROR engine: kaliteli çeviri başarısız", true},
        {{{"body", "not json"}}, "ERROR engine: kaliteli çeviri başarısız", true},
        {{{"body", ""}}, "ERROR engine: kaliteli çeviri başarısız", true},
        {{{"body", R"({"choices": []})"}}, "ERROR engine: kaliteli çeviri başarısız", true},
        {{{"body", answer("Kesik")}, {"cut", true}}, "ERROR engine: kaliteli çeviri başarısız", true},
        {{{"body", answer("Γειά σου")}}, "WARNING engine: kaliteli mod bozuk çıktı verdi", true},
        {{{"body", answer("")}}, nullptr, true},
        {{{"body", answer("Tamam.")}}, nullptr, false},
        // Last: the stand-in answers one request at a time and stays busy with this one.
        {{{"body", answer("Geç")}, {"delay_ms", 60000}}, "ERROR engine: kaliteli çeviri başarısız", true},
    };
    json replies = json::array();
    for (const auto& c : cases) replies.push_back(c.reply);
    TempDir dir;
    testing::write_file(dir / "standin.json", json{{"replies", replies}}.dump());
    const int port = free_loopback_port();
    auto server = platform::processes().spawn(
        {{LLM_STANDIN, "--port", std::to_string(port)}, dir.path(), {{"LLAMA_API_KEY", "run-key"}}});
    CurlLlmClient probe(port, "");
    // Until the server listens the request throws, which here only means not yet.
    ASSERT_TRUE(wait_until([&] {
        try {
            return json::parse(probe.get("/health"))["status"] == "ok";
        } catch (const std::exception&) {
            return false;
        }
    }));
    // The refused chat must not use up a reply, or each later case would meet the answer meant for
    // the next one.
    EXPECT_THROW(probe.post_chat("{}"), std::runtime_error) << "a chat without the key is refused";

    LogCapture logs;
    // A time-out that only the late answer reaches, on a loaded machine too.
    LlmTranslator tr(std::make_unique<CurlLlmClient>(port, "run-key", CurlLlmClient::Timeouts{5s, 5s}));
    tr.set_fallback(std::make_shared<FakeFast>());
    int n = 0;
    for (const auto& c : cases) {
        // A new number for each case keeps the text out of the cache; a repeated line would be
        // answered without any request.
        const QString line = QStringLiteral("Line %1.").arg(++n);
        const auto before = logs.lines().size();
        const auto out = tr.translate(line).text;
        EXPECT_EQ(out, c.fallback ? "hızlı(" + line + ")" : QStringLiteral("Tamam.")) << c.reply.dump();
        const auto lines = logs.lines();
        // Stops the test on a wrong count, since the next check looks at the last line and must
        // not find one from an earlier case.
        ASSERT_EQ(lines.size() - before, c.log ? 1u : 0u) << c.reply.dump();
        if (c.log) {
            EXPECT_NE(lines.back().find(c.log), std::string::npos) << lines.back();
        }
    }

    // Covers a server that has gone away altogether. The wait makes sure that it has really ended
    // before the next line is sent.
    server->kill();
    EXPECT_TRUE(wait_until([&] { return !server->running(); }));
    const auto before = logs.lines().size();
    // Again a text not used before, so the answer cannot come from the cache. A dead server leads
    // to the same record and the same fallback as a bad answer.
    EXPECT_EQ(tr.translate("Unreachable.").text, "hızlı(Unreachable.)");
    ASSERT_EQ(logs.lines().size(), before + 1);
    EXPECT_NE(logs.lines().back().find("ERROR engine: kaliteli çeviri başarısız"), std::string::npos);
}

}  // namespace
}  // namespace tirven::engine
