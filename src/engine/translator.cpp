/*
 * Translates lists of subtitle texts with a model that works on token pieces. translate_many looks
 * up whole texts in the cache, splits the others into sentences, sends those not yet cached to the
 * model in one call, stores the cleaned results and joins the answers from the cache. Sentences
 * and whole texts are both cache entries, and the mutex covers the cache, the tokenizer and the
 * model for the whole call. set_beam and clear_cache touch only atomics, so they need no lock.
 */
#include "engine/translator.h"

#include "config/constants.h"
#include "engine/model_error.h"
#include "nmt/files.h"
#include "nmt/runner.h"
#include "text/prepare.h"
#include "text/regex.h"
#include "text/ustr.h"

#include <QSet>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tirven::engine {
namespace {

constexpr int MAX_DECODING_LENGTH = 160;
constexpr float REPETITION_PENALTY = 1.1f;
constexpr int NO_REPEAT_NGRAM_SIZE = 4;
constexpr int MAX_BATCH_SIZE = 16;

class RunnerModel : public PieceModel {
public:
    RunnerModel(const std::filesystem::path& model_dir, int threads) : runner_(load(model_dir, threads)) {}
    PieceBatch translate_batch(const PieceBatch& sources, const nmt::SearchOptions& options) override {
        return runner_.translate_batch(sources, options);
    }

private:
    // The library's words go to the log; the user reads which file is broken.
    static nmt::Runner load(const std::filesystem::path& model_dir, int threads) {
        try {
            return nmt::Runner(model_dir, threads);
        } catch (const nmt::FileError& e) {
            throw std::runtime_error(broken_model_message(e.file(), e.what()));
        }
    }

    nmt::Runner runner_;
};

struct Plan {
    QString text;
    QString wrap;  // the two bracket characters taken off, or empty
    QStringList parts;
    std::optional<QString> hit;  // the cached translation of the whole text
};

// "[...]" or "(...)" with the opening bracket only once: the two characters and the stripped inside.
std::optional<std::pair<QString, QString>> unwrapped(const QString& text) {
    if (ustr::len(text) <= 2) return std::nullopt;
    const QChar first = text.front(), last = text.back();
    // A second opening bracket means that the outer two may not belong together: "(a) and (b)"
    // stays whole, since cutting its ends would leave "a) and (b".
    if ((first != u'[' && first != u'(') || (last != u']' && last != u')') || text.count(first) != 1) return std::nullopt;
    return std::pair{QString(first) + last, ustr::strip(QStringView(text).mid(1, text.size() - 2))};
}

}  // namespace

int translator_threads(std::optional<int> threads, unsigned processors) {
    if (threads && *threads != 0) return *threads;
    const int n = processors ? static_cast<int>(processors) : 4;
    return std::max(1, std::min(4, n / 2));
}

QString clean_translation(const QString& sentence, const QString& out) {
    static const auto final_group = text::re::compile(QStringLiteral(R"(\s*\([^)]*\)?\s*$)"));
    static const auto private_rank = text::re::compile(QStringLiteral(R"(\bPrivate [A-Z])"));
    static const auto ozel = text::re::compile(QStringLiteral(R"(\bÖzel(?= [A-ZÇĞİÖŞÜ]))"));
    QString s = ustr::strip(ustr::lstrip(ustr::strip(out), u"-\u2013 "));
    if (!sentence.contains(u'(')) {
        // The closing bracket is optional in the pattern, so a group that the model left open goes
        // too. A translation that is nothing but a group is kept, not emptied.
        const QString without = ustr::strip(text::re::sub(final_group, s, QString()));
        if (!without.isEmpty()) s = without;
    }
    // Both patterns want a capital after the word: with "Private Ryan" in the sentence, "Özel
    // Ryan" becomes "Er Ryan", while "private room" changes nothing.
    if (text::re::search(private_rank, sentence).hasMatch()) s = text::re::sub(ozel, s, QStringLiteral("Er"));
    return s;
}

Translator::Translator(std::optional<int> threads, int beam)
    : Translator(config::paths().tok_dir, config::paths().model_dir, threads, beam) {}

Translator::Translator(const std::filesystem::path& tok_dir, const std::filesystem::path& model_dir, std::optional<int> threads,
                       int beam)
    : Translator(
          tok_dir, threads, [&](int n) { return std::make_unique<RunnerModel>(model_dir, n); }, beam) {}

// The lambda gives the model away, so it can serve one call only; the private constructor makes
// exactly one.
Translator::Translator(const std::filesystem::path& tok_dir, std::unique_ptr<PieceModel> model, int threads, int beam)
    : Translator(
          tok_dir, threads, [&](int) { return std::move(model); }, beam) {}

Translator::Translator(const std::filesystem::path& tok_dir, std::optional<int> threads,
                       const std::function<std::unique_ptr<PieceModel>(int threads)>& make_model, int beam)
    : tok_(std::make_unique<MarianTok>(tok_dir)),
      threads_(translator_threads(threads, std::thread::hardware_concurrency())),
      tr_(make_model(threads_)),
      beam_(beam) {
    if (tok_->in_vocab(">>tur<<")) prefix_.emplace_back(">>tur<<");
    // Runs the model once, so that a failure in it surfaces during construction. The prefix must
    // be set before, as this result enters the cache like any other.
    translate(QStringLiteral("Hello, how are you?"));
}

Translator::~Translator() = default;

Translation Translator::translate_many(const QStringList& texts) {
    std::lock_guard lock(mutex_);
    // Done under the lock, since clear_cache only sets the flag and may be called while another
    // thread translates; exchange takes each request once.
    if (clear_pending_.exchange(false)) cache_.clear();
    // Read once, so a set_beam during the call waits for the next one. Cached texts keep the
    // translation made with the earlier beam.
    const int beam = beam_;
    const auto t0 = std::chrono::steady_clock::now();

    std::vector<Plan> plans;
    for (const auto& text : texts) {
        if (auto hit = cache_.find(text)) {
            cache_.touch(text);
            // The plan keeps its own copy of the hit, so the puts further down cannot take it
            // away.
            plans.push_back({text, {}, {}, std::move(hit)});
            continue;
        }
        Plan plan{text, {}, {}, std::nullopt};
        QString inner = text;
        if (const auto w = unwrapped(text)) std::tie(plan.wrap, inner) = *w;
        plan.parts = text::split_sentences(inner);
        // When the splitter finds no sentence, the text itself is the part; with no part at all it
        // would come out empty.
        if (plan.parts.isEmpty()) plan.parts = {inner};
        plans.push_back(std::move(plan));
    }

    QStringList todo;
    QSet<QString> seen;
    for (const auto& plan : plans)
        for (const auto& p : plan.parts)
            if (!cache_.contains(p) && !seen.contains(p)) {
                seen.insert(p);
                todo << p;
            }

    if (!todo.isEmpty()) {
        PieceBatch batch;
        for (const auto& p : todo) {
            auto pieces = prefix_;
            // Idioms are rewritten for the model only; the cache key stays the original sentence,
            // which the lookups before and after use.
            const auto source = tok_->tokens(text::game_idioms(p).toStdString());
            pieces.insert(pieces.end(), source.begin(), source.end());
            batch.push_back(std::move(pieces));
        }
        nmt::SearchOptions options;
        options.beam = beam;
        options.max_decoding_length = MAX_DECODING_LENGTH;
        options.repetition_penalty = REPETITION_PENALTY;
        options.no_repeat_ngram_size = NO_REPEAT_NGRAM_SIZE;
        options.max_batch_size = MAX_BATCH_SIZE;
        const auto results = tr_->translate_batch(batch, options);
        for (qsizetype i = 0; i < todo.size(); ++i) {
            const auto out = QString::fromStdString(tok_->detok(results.at(static_cast<std::size_t>(i))));
            cache_.put(todo[i], clean_translation(todo[i], out));
        }
    }

    Translation result;
    for (const auto& plan : plans) {
        if (plan.hit) {
            result.texts << *plan.hit;
            continue;
        }
        QStringList translated;
        for (const auto& p : plan.parts) translated << cache_.find(p).value_or(p);
        QString joined = translated.join(u' ');
        // Puts back the brackets that unwrapped took off, so the cached whole text carries them
        // and a later hit needs no splitting.
        if (!plan.wrap.isEmpty()) joined = plan.wrap.front() + joined + plan.wrap.back();
        cache_.put(plan.text, joined);
        result.texts << joined;
    }
    if (!todo.isEmpty()) result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    return result;
}

}  // namespace tirven::engine
