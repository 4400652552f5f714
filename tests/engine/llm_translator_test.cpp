// The quality translator over a scripted chat client: request body, routing, caches, clean-up
// and the fallback paths.
#include "engine/llm_translator.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <stdexcept>

namespace tirven::engine {
namespace {

using testing::LogCapture;

std::string answer_with(const nlohmann::json& content) {
    return nlohmann::json{{"choices", {{{"message", {{"content", content}}}}}}}.dump();
}

// Answers each chat request by a function of its parsed body; records the bodies.
class ScriptedClient : public LlmClient {
public:
    std::function<std::string(const nlohmann::json&)> reply = [](const nlohmann::json&) { return answer_with("Çeviri."); };
    std::vector<std::string> bodies;

    std::string get(const std::string&) override { return R"({"status":"ok"})"; }
    std::string post_chat(const std::string& body) override {
        bodies.push_back(body);
        return reply(nlohmann::json::parse(body));
    }
};

// A fast translator that answers "hızlı(<text>)", or what `answer` says; counts its calls.
class FakeFast : public TranslatorApi {
public:
    std::function<QString(const QString&)> answer = [](const QString& t) { return "hızlı(" + t + ")"; };
    QStringList asked;
    Translation translate_many(const QStringList& texts) override {
        Translation out;
        for (const auto& t : texts) {
            asked << t;
            out.texts << answer(t);
        }
        out.ms = 1.0;
        return out;
    }
    int threads() const override { return 1; }
};

class LlmTranslatorTest : public ::testing::Test {
protected:
    LlmTranslatorTest() {
        auto c = std::make_unique<ScriptedClient>();
        client = c.get();
        tr = std::make_unique<LlmTranslator>(std::move(c));
    }
    void with_fallback() {
        fast = std::make_shared<FakeFast>();
        tr->set_fallback(fast);
    }
    QString one(const QString& text) { return tr->translate(text).text; }
    nlohmann::json body(std::size_t i) const { return nlohmann::json::parse(client->bodies.at(i)); }

    LogCapture logs;
    ScriptedClient* client = nullptr;
    std::unique_ptr<LlmTranslator> tr;
    std::shared_ptr<FakeFast> fast;
};

TEST(ChatRequestBody, GoldenBytes) {
    const std::vector<ChatMessage> messages{
        {"system", QString::fromUtf8("Çavuş \"q\" \\ a\tb\nc\x01\x7f")},
        {"user", QString::fromUtf8("Hi 😀 İ")},
    };
    EXPECT_EQ(chat_request_body(messages),
              R"({"messages": [{"role": "system", "content": "\u00c7avu\u015f \"q\" \\ a\tb\nc\u0001\u007f"}, )"
              R"({"role": "user", "content": "Hi \ud83d\ude00 \u0130"}], "temperature": 0.1, "top_p": 0.9, )"
              R"("max_tokens": 160, "cache_prompt": true, "chat_template_kwargs": {"enable_thinking": false}})");
}

// Two requests as Python's json.dumps writes them: the first line, then a line with the first as context.
TEST_F(LlmTranslatorTest, RequestBodiesMatchTheGoldenBytes) {
    std::ifstream golden(CHAT_BODY_GOLDEN, std::ios::binary);
    std::string first, second;
    ASSERT_TRUE(std::getline(golden, first) && std::getline(golden, second)) << CHAT_BODY_GOLDEN;
    client->reply = [](const nlohmann::json&) { return answer_with("Merhaba, nasılsın?"); };
    one("Hello, how are you?");
    one(QString::fromUtf8("\"Sergeant Öz\" \\ go\t😀"));
    ASSERT_EQ(client->bodies.size(), 2u);
    EXPECT_EQ(client->bodies[0], first);
    EXPECT_EQ(client->bodies[1], second);
}

TEST(ChatRequestBody, SystemPromptAndShotsArePlainAscii) {
    EXPECT_EQ(QString::fromUtf8(SYSTEM).size(), 783);
    EXPECT_EQ(QString::fromUtf8(SYSTEM).count(u'\n'), 10);
    const auto body = chat_request_body({{"system", QString::fromUtf8(SYSTEM)}});
    EXPECT_NE(body.find("Sergeant = \\u00c7avu\\u015f"), std::string::npos);
    for (const unsigned char c : body) ASSERT_LT(c, 0x80);
}

TEST(Incomplete, EndsWithALetterOfAnyScript) {
    for (const char* text : {"Hello", "Hello  ", "Çavuş", "Привет", "こんにちは", "Hello\u3000"})
        EXPECT_TRUE(incomplete(QString::fromUtf8(text))) << text;
    for (const char* text : {"Hello.", "Hello?", "Hello...", "Hello…", "Hello!”", "Level 2", "(Hello)", "", "   ", "e\u0301"})
        EXPECT_FALSE(incomplete(QString::fromUtf8(text))) << text;
}

TEST_F(LlmTranslatorTest, MessagesCarryShotsAndTheContextExchange) {
    ASSERT_EQ(one("First line."), "Çeviri.");
    const auto first = body(0);
    ASSERT_EQ(first["messages"].size(), 8u);
    EXPECT_EQ(first["messages"][0]["role"], "system");
    EXPECT_EQ(first["messages"][0]["content"], SYSTEM);
    EXPECT_EQ(first["messages"][1], (nlohmann::json{{"role", "user"}, {"content", "Stay on me, rookie."}}));
    EXPECT_EQ(first["messages"][6], (nlohmann::json{{"role", "assistant"}, {"content", "Lanet olsun, sıkıştık!"}}));
    EXPECT_EQ(first["messages"][7], (nlohmann::json{{"role", "user"}, {"content", "First line."}}));
    EXPECT_EQ(first.size(), 6u);

    one("Second line.");
    const auto second = body(1);
    ASSERT_EQ(second["messages"].size(), 10u);
    EXPECT_EQ(second["messages"][7]["content"], "First line.");
    EXPECT_EQ(second["messages"][8], (nlohmann::json{{"role", "assistant"}, {"content", "Çeviri."}}));
    EXPECT_EQ(second["messages"][9]["content"], "Second line.");

    tr->clear_cache();
    one("Second line.");
    EXPECT_EQ(body(2)["messages"].size(), 8u) << "the context line equals the line itself";
}

TEST_F(LlmTranslatorTest, HalfTypedLineGoesToTheFallbackAtFirst) {
    with_fallback();
    EXPECT_EQ(one("Hello ther"), "hızlı(Hello ther)") << "four true values and this one: 4 >= 2.5";
    EXPECT_TRUE(client->bodies.empty());
    EXPECT_EQ(one("Hello there."), "Çeviri.");
    EXPECT_EQ(body(0)["messages"].size(), 8u) << "a line of the fallback is no context";
}

TEST_F(LlmTranslatorTest, RoutingBorderIsHalfOfTheQueue) {
    // The queue's content before the half-typed line, and where that line goes.
    struct Case {
        const char* name;
        QStringList before;  // lines translated first (complete ones end with ".")
        bool to_fallback;
    };
    const Case cases[] = {
        // 4 initial values, 7 lines, then the half-typed line: 12 values.
        {"six true of twelve", {"a.", "b.", "c", "d", "e", "f", "g"}, true},
        {"five true of twelve", {"a.", "c", "d", "e", "f", "g", "h"}, false},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_unique<ScriptedClient>();
        client = fresh.get();
        tr = std::make_unique<LlmTranslator>(std::move(fresh));
        // No fallback while the queue is filled, so every line goes to the model.
        for (const auto& l : c.before) one(l);
        with_fallback();
        const auto requests = client->bodies.size();
        one("half typed");
        EXPECT_EQ(client->bodies.size() == requests, c.to_fallback) << c.name;
        EXPECT_EQ(fast->asked.contains("half typed"), c.to_fallback) << c.name;
    }
}

TEST_F(LlmTranslatorTest, WithoutFallbackHalfTypedLinesGoToTheModel) {
    EXPECT_EQ(one("Hello ther"), "Çeviri.");
    EXPECT_EQ(client->bodies.size(), 1u);
}

TEST_F(LlmTranslatorTest, CacheAnswersWithoutRequestOrTime) {
    with_fallback();
    const auto empty = tr->translate_many({});
    EXPECT_TRUE(empty.texts.isEmpty());
    EXPECT_EQ(empty.ms, 0.0);

    const auto first = tr->translate_many({"Same line.", "Same line."});
    EXPECT_EQ(first.texts, (QStringList{"Çeviri.", "Çeviri."}));
    EXPECT_EQ(client->bodies.size(), 1u) << "the second occurrence is a cache hit";
    EXPECT_GT(first.ms, 0.0);

    const auto again = tr->translate_many({"Same line."});
    EXPECT_EQ(again.texts, QStringList{"Çeviri."});
    EXPECT_EQ(again.ms, 0.0);
    EXPECT_EQ(client->bodies.size(), 1u);

    // A cached line changes neither the context nor the routing queue.
    one("Other line.");
    one("Same line.");
    one("Third line.");
    EXPECT_EQ(body(2)["messages"][7]["content"], "Other line.");
}

TEST_F(LlmTranslatorTest, CacheEvictsTheFirstInsertedEvenWhenRecentlyUsed) {
    for (int i = 0; i < 800; ++i) one(QStringLiteral("Line %1.").arg(i));
    one("Line 0.");  // a hit: does not refresh it
    EXPECT_EQ(client->bodies.size(), 800u);
    one("Line 800.");
    one("Line 1.");
    EXPECT_EQ(client->bodies.size(), 801u) << "line 1 still cached";
    one("Line 0.");
    EXPECT_EQ(client->bodies.size(), 802u) << "line 0 was evicted by the 801st line";
}

TEST_F(LlmTranslatorTest, ClearCacheTakesEffectAtTheNextCallWithoutWaiting) {
    std::promise<void> entered, release;
    auto released = release.get_future().share();
    client->reply = [&](const nlohmann::json&) {
        entered.set_value();
        released.wait();
        return answer_with("Yavaş.");
    };
    auto running = std::async(std::launch::async, [&] { return one("Slow line."); });
    entered.get_future().wait();
    tr->clear_cache();  // must not wait for the request in flight
    release.set_value();
    EXPECT_EQ(running.get(), "Yavaş.");
    client->reply = [](const nlohmann::json&) { return answer_with("Yeni."); };
    EXPECT_EQ(one("Slow line."), "Yeni.") << "the cache was emptied before this call";
}

TEST_F(LlmTranslatorTest, AnswersAreCleanedOrRejected) {
    struct Case {
        nlohmann::json content;
        const char* line;
        std::string want;  // empty: rejected or empty, the fallback answers
        bool warning;
    };
    const Case cases[] = {
        {"<think>düşünce</think>Merhaba.", "Hello.", "Merhaba.", false},
        {"<think>a\nb</think> <think>c</think>Evet.", "Yes.", "Evet.", false},
        {"<|channel>analysis<channel|>Tamam.", "Okay.", "Tamam.", false},
        {"“Merhaba.”", "Hello.", "Merhaba.", false},
        {"  \"Hadi!\"  ", "Come on!", "Hadi!", false},
        {"Merhaba.\nNot: çeviri", "Hello.", "Merhaba.", false},
        {"“Merhaba.”\nNot", "Hello.", "Merhaba.”", false},
        {"Bir.\r\nİki.", "One. Two.", "Bir.", false},
        {"<think>", "Think.", "<think>", false},
        {std::string(50, 'a'), "0123456789", std::string(50, 'a'), false},
        {std::string(51, 'a'), "0123456789", "", true},
        {"Merhaba d\u0430yı.", "Hello uncle.", "", true},
        {"Γειά", "Hello.", "", true},
        {"<think>x</think>", "Hello.", "", false},
        {nullptr, "Hello.", "", false},
        {"", "Hello.", "", false},
        {false, "Hello.", "", false},
        {0, "Hello.", "", false},
        {"\"\"", "Hello.", "", false},
    };
    for (const auto& c : cases) {
        auto fresh = std::make_unique<ScriptedClient>();
        fresh->reply = [&](const nlohmann::json&) { return answer_with(c.content); };
        tr = std::make_unique<LlmTranslator>(std::move(fresh));
        with_fallback();
        const auto before = logs.lines().size();
        const QString want = c.want.empty() ? "hızlı(" + QString(c.line) + ")" : QString::fromStdString(c.want);
        EXPECT_EQ(one(c.line), want) << c.content.dump();
        const auto lines = logs.lines();
        EXPECT_EQ(lines.size() - before, c.warning ? 1u : 0u) << c.content.dump();
        if (c.warning) {
            EXPECT_NE(lines.back().find("WARNING engine: kaliteli mod bozuk çıktı verdi, hızlı moda düşülüyor: '"),
                      std::string::npos)
                << lines.back();
        }
    }
}

TEST_F(LlmTranslatorTest, RejectionWarningQuotesTheAnswer) {
    client->reply = [](const nlohmann::json&) { return answer_with("Don't\tпривет"); };
    one("Hi.");
    EXPECT_TRUE(logs.contains("düşülüyor: \"Don't\\tпривет\"")) << logs.lines().back();
}

TEST_F(LlmTranslatorTest, BrokenAnswersAreLoggedAndTheFallbackAnswers) {
    const char* broken[] = {"not json",
                            R"({"choices": []})",
                            R"({"nothing": 1})",
                            R"({"choices": [{"text": "x"}]})",
                            R"({"choices": [{"message": {"content": ["x"]}}]})",
                            R"([1, 2])"};
    for (const char* reply : broken) {
        auto fresh = std::make_unique<ScriptedClient>();
        fresh->reply = [&](const nlohmann::json&) { return std::string(reply); };
        tr = std::make_unique<LlmTranslator>(std::move(fresh));
        with_fallback();
        const auto before = logs.lines().size();
        EXPECT_EQ(one("Hello."), "hızlı(Hello.)") << reply;
        const auto lines = logs.lines();
        ASSERT_GT(lines.size(), before) << reply;
        EXPECT_NE(lines[before].find("ERROR engine: kaliteli çeviri başarısız"), std::string::npos) << lines[before];
    }
}

TEST_F(LlmTranslatorTest, WithoutFallbackAFailedLineKeepsItsEnglishAndIsCached) {
    client->reply = [](const nlohmann::json&) -> std::string { throw std::runtime_error("no connection"); };
    const auto first = tr->translate_many({"Unreachable."});
    EXPECT_EQ(first.texts, QStringList{"Unreachable."});
    EXPECT_TRUE(logs.contains("kaliteli çeviri başarısız"));
    const auto second = tr->translate_many({"Unreachable."});
    EXPECT_EQ(second.texts, QStringList{"Unreachable."});
    EXPECT_EQ(second.ms, 0.0);
    EXPECT_EQ(client->bodies.size(), 1u);

    // The failure left the context alone: the next request has none.
    client->reply = [](const nlohmann::json&) { return answer_with("Tamam."); };
    one("Next.");
    EXPECT_EQ(body(1)["messages"].size(), 8u);
}

TEST_F(LlmTranslatorTest, EmptyFallbackAnswerLeavesTheEnglish) {
    with_fallback();
    fast->answer = [](const QString&) { return QString(); };
    client->reply = [](const nlohmann::json&) { return answer_with(""); };
    EXPECT_EQ(one("Hello."), "Hello.");
    EXPECT_EQ(fast->asked, QStringList{"Hello."}) << "the fallback is asked once";
}

TEST_F(LlmTranslatorTest, FallbackExceptionReachesTheCallerAndTheLockIsFree) {
    with_fallback();
    fast->answer = [](const QString&) -> QString { throw std::runtime_error("model failed"); };
    client->reply = [](const nlohmann::json&) { return answer_with(""); };
    EXPECT_THROW(tr->translate_many({"Done.", "Fails."}), std::runtime_error);
    fast->answer = [](const QString& t) { return "hızlı(" + t + ")"; };
    client->reply = [](const nlohmann::json&) { return answer_with("Oldu."); };
    EXPECT_EQ(one("Works."), "Oldu.");
}

}  // namespace
}  // namespace tirven::engine
