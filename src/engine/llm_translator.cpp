/*
 * Turns each subtitle line into a chat request and its answer into one clean Turkish line.
 * translate_many drives the work under mutex_: it looks in the cache, then picks the fallback or
 * complete(), which builds the request, posts it and filters the answer. An empty result from
 * complete() means unusable output and, like an exception, leads to the fallback and finally to
 * the English line itself. The context pair and the window of recent line endings carry over from
 * call to call, so the order of lines affects the results.
 */
#include "engine/llm_translator.h"

#include "config/pyfmt.h"
#include "engine/engine_log.h"
#include "text/regex.h"
#include "text/ustr.h"

#include <QChar>

#include <algorithm>

namespace tirven::engine {
namespace {

// Number of recent uncached lines whose endings decide whether a missing full stop means anything.
constexpr std::size_t PUNCT_LIMIT = 12;

// Fixed part first, then the changing part: system prompt, three example pairs, the previous pair,
// the line itself, at most ten messages.
std::vector<ChatMessage> chat_messages(const QString& text, const std::optional<std::pair<QString, QString>>& context) {
    std::vector<ChatMessage> m{{"system", QString::fromUtf8(SYSTEM)}};
    for (const auto& [en, tr] : SHOTS) {
        m.push_back({"user", QString::fromUtf8(en.data(), static_cast<qsizetype>(en.size()))});
        m.push_back({"assistant", QString::fromUtf8(tr.data(), static_cast<qsizetype>(tr.size()))});
    }
    // When the same line comes again, its earlier answer is left out, so that the model does not
    // see the line already translated.
    if (context && context->first != text) {
        m.push_back({"user", context->first});
        m.push_back({"assistant", context->second});
    }
    m.push_back({"user", text});
    return m;
}

// The range spans the Greek and Cyrillic blocks; Turkish letters such as ğ (U+011F) and ş (U+015F)
// lie below it.
bool greek_or_cyrillic(const QString& text) {
    const auto cps = ustr::code_points(text);
    return std::any_of(cps.begin(), cps.end(), [](char32_t c) { return c >= 0x370 && c <= 0x4FF; });
}

// Thinking spans, channel spans, surrounding quotes, all but the first line.
QString cleaned(const QString& content) {
    // (?s) lets the dot cross line breaks, and the lazy match ends at the first closing tag, so
    // text between two spans survives.
    static const auto think = text::re::compile(QStringLiteral("(?s)<think>.*?</think>"));
    static const auto channel = text::re::compile(QStringLiteral("(?s)<\\|channel\\>.*?<channel\\|>"));
    QString s = text::re::sub(think, content, QString());
    s = text::re::sub(channel, s, QString());
    // Outer white space goes first so that the quotes are at the ends, then the quotes, then white
    // space that stood inside them.
    s = ustr::strip(ustr::strip(ustr::strip(s), u"\"\u201c\u201d"));
    if (s.isEmpty()) return s;
    return ustr::strip(ustr::splitlines(s).value(0));
}

}  // namespace

// Sent first and unchanged in each request, so together with the examples it forms a prefix that
// the server's prompt cache can reuse.
const char* const SYSTEM =
    "You translate English video game subtitles into natural spoken Turkish.\n"
    "Rules:\n"
    "- Output ONLY the Turkish translation of the given line. No notes, no quotes, no English.\n"
    "- Translate the whole line, add nothing, drop nothing.\n"
    "- Keep the tone: slang stays slang, swearing stays swearing (use natural Turkish swearing).\n"
    "- Keep names and call signs unchanged (Sierra-1, Park, Vuvu).\n"
    "- Military ranks: Private = Er, Sergeant = Çavuş, Lieutenant = Teğmen, Captain = Yüzbaşı.\n"
    "- Radio talk: Copy that / Roger that = Anlaşıldı. Engage = Saldırın / Ateş açın.\n"
    "- Use short, spoken Turkish like real dubbed game dialogue.\n"
    "- Say 'you' as informal 'sen' between friends and peers; use 'siz' only for superiors or strangers.\n"
    "- Turn idioms into their natural Turkish equivalents, never word for word.";

std::string chat_request_body(const std::vector<ChatMessage>& messages) {
    std::string out = "{\"messages\": [";
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i) out += ", ";
        out += "{\"role\": ";
        out += pyfmt::json_string(QString::fromLatin1(messages[i].role), true);
        out += ", \"content\": ";
        out += pyfmt::json_string(messages[i].content, true);
        out += '}';
    }
    // The low temperature keeps answers steady and max_tokens bounds a runaway one. Thinking is
    // switched off here, yet cleaned() still removes such spans.
    out +=
        "], \"temperature\": 0.1, \"top_p\": 0.9, \"max_tokens\": 160, \"cache_prompt\": true, "
        "\"chat_template_kwargs\": {\"enable_thinking\": false}}";
    return out;
}

// "Get to the" is incomplete; "Go!", "Sector 12" and an empty text are not, since only a letter at
// the end counts.
bool incomplete(const QString& text) {
    const auto cps = ustr::code_points(ustr::rstrip(text));
    return !cps.empty() && QChar::isLetter(cps.back());
}

// proc_ stays null here, so close() does nothing and server_pid() gives 0.
LlmTranslator::LlmTranslator(std::unique_ptr<LlmClient> client) : client_(std::move(client)) {}

void LlmTranslator::set_fallback(std::shared_ptr<TranslatorApi> fallback) {
    // Waits for a running translate_many, which uses fallback_ under the same lock.
    std::lock_guard lock(mutex_);
    fallback_ = std::move(fallback);
}

nlohmann::json LlmTranslator::get(const std::string& path) {
    const auto body = client_->get(path);
    // An empty body becomes an empty object, so the caller meets a missing key rather than a parse
    // error.
    return nlohmann::json::parse(body.empty() ? std::string("{}") : body);
}

// Reads context_, so the caller must hold mutex_. Throws on an answer of the wrong shape and
// returns an empty string for one without usable text.
QString LlmTranslator::complete(const QString& text) {
    const auto answer = nlohmann::json::parse(client_->post_chat(chat_request_body(chat_messages(text, context_))));
    const auto& message = answer.at("choices").at(0).at("message");
    if (!message.is_object()) throw std::runtime_error("the answer's message is not an object");
    const auto content = message.value("content", nlohmann::json());
    // These empty values mean "no text" and return quietly; any other content that is not a string
    // throws in get<std::string>() below.
    const bool falsy = content.is_null() || content == false || content == 0 || content == "" ||
                       ((content.is_array() || content.is_object()) && content.empty());
    if (falsy) return {};
    const QString out = cleaned(QString::fromStdString(content.get<std::string>()));
    if (out.isEmpty()) return out;
    // The fixed 20 gives short lines room: 3 characters may become 29, while 40 may become 140.
    if (greek_or_cyrillic(out) || ustr::len(out) > 3 * ustr::len(text) + 20) {
        engine_log().warning(QStringLiteral("kaliteli mod bozuk çıktı verdi, hızlı moda düşülüyor: ") + pyfmt::repr(out));
        return {};
    }
    return out;
}

Translation LlmTranslator::translate_many(const QStringList& texts) {
    std::lock_guard lock(mutex_);
    // clear_cache() only sets the flag and so never waits for a running batch; the clearing
    // happens here, under the lock.
    if (clear_pending_.exchange(false)) cache_.clear();
    const auto t0 = std::chrono::steady_clock::now();
    Translation result;
    bool translated = false;
    for (const auto& t : texts) {
        // A hit leaves the context and the window of endings untouched, so repeated lines do not
        // skew them.
        if (const auto hit = cache_.find(t)) {
            result.texts << *hit;
            continue;
        }
        QString out;
        const bool inc = incomplete(t);
        punct_.push_back(!inc);
        if (punct_.size() > PUNCT_LIMIT) punct_.pop_front();
        const auto complete_lines = static_cast<std::size_t>(std::count(punct_.begin(), punct_.end(), true));
        // A letter at the end suggests a half-typed line only if at least half of the window ends
        // otherwise. From the four initial true values, the first four unpunctuated lines go to
        // the fallback (the fourth: 2 * 4 >= 8); the fifth goes to the server (8 < 9).
        if (fallback_ && inc && 2 * complete_lines >= punct_.size()) {
            out = fallback_->translate(t).text;
        } else {
            try {
                out = complete(t);
                // Only the server's own answers become context, not fallback text.
                if (!out.isEmpty()) context_ = std::pair{t, out};
            } catch (...) {
                engine_log().exception("kaliteli çeviri başarısız");
            }
        }
        if (out.isEmpty() && fallback_) out = fallback_->translate(t).text;
        // The English line is the last resort, so the result keeps one entry per input, in order.
        if (out.isEmpty()) out = t;
        cache_.put(t, out);
        translated = true;
        result.texts << out;
    }
    if (translated) result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return result;
}

}  // namespace tirven::engine
