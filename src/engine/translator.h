#pragma once
// The fast translator: English subtitle text to Turkish with the neural model, all new sentences
// of a call in one batched model call, clean-ups of typical model faults, and a cache of 800 texts.
#include "engine/marian_tok.h"
#include "engine/text_cache.h"
#include "engine/translator_api.h"
#include "nmt/search.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tirven::engine {

using PieceBatch = std::vector<std::vector<std::string>>;

// The model behind the translator: the best target pieces of each source, in input order.
class PieceModel {
public:
    virtual ~PieceModel() = default;
    virtual PieceBatch translate_batch(const PieceBatch& sources, const nmt::SearchOptions& options) = 0;
};

// `threads` when given and not zero, else max(1, min(4, processors / 2)); 0 processors counts as 4.
int translator_threads(std::optional<int> threads, unsigned processors);

// The model's translation `out` of the English `sentence`, stripped of leading dashes, of a final
// parenthesised group that the sentence does not have, and with the rank "Private" as "Er".
QString clean_translation(const QString& sentence, const QString& out);

class Translator : public TranslatorApi {
public:
    // The tokenizer of the program's tokenizer folder and our runner over its model folder.
    explicit Translator(std::optional<int> threads = std::nullopt, int beam = 2);
    Translator(const std::filesystem::path& tok_dir, const std::filesystem::path& model_dir,
               std::optional<int> threads = std::nullopt, int beam = 2);
    // The tokenizer of `tok_dir` over a given model.
    Translator(const std::filesystem::path& tok_dir, std::unique_ptr<PieceModel> model, int threads, int beam = 2);
    ~Translator() override;

    Translation translate_many(const QStringList& texts) override;
    int threads() const override { return threads_; }
    void set_beam(int beam) override { beam_ = beam; }
    void clear_cache() override { clear_pending_ = true; }

private:
    Translator(const std::filesystem::path& tok_dir, std::optional<int> threads,
               const std::function<std::unique_ptr<PieceModel>(int threads)>& make_model, int beam);

    std::unique_ptr<MarianTok> tok_;
    int threads_;
    std::unique_ptr<PieceModel> tr_;
    std::atomic<int> beam_;
    std::vector<std::string> prefix_;
    TextCache cache_;
    std::atomic<bool> clear_pending_{false};
    std::mutex mutex_;
};

}  // namespace tirven::engine
