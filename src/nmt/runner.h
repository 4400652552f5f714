#pragma once
// Tirven's translation runner for converted OPUS-MT (Marian) model folders: the same
// folder and the same translations as CTranslate2's translator with device "cpu",
// compute type "int8" and one batch at a time.
//
//   Runner runner(model_dir, threads);
//   auto out = runner.translate_batch({{">>tur<<", "▁Hello", "</s>"}}, SearchOptions{});
//
// Each source is a list of pieces, normally ending with "</s>"; a piece missing from the
// source vocabulary stands for "<unk>". A source with nothing but the end token gives an
// empty translation without running the model; a source longer than 1024 pieces is cut
// to its first 1024, or to its first 1023 and the end token when it ends with one. Sources are sorted by length and run in sub-batches of
// at most max_batch_size; the results come back in input order, as target pieces
// without the end token. Calls must not overlap; each uses `threads` processor threads.
// Errors (a bad model folder, an input longer than the model's positions, a processor
// without AVX2 and FMA) are thrown as std::runtime_error.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nmt/search.h"

namespace tirven::nmt {

struct Model;

class Runner {
public:
    static constexpr std::size_t MAX_INPUT_LENGTH = 1024;

    Runner(const std::filesystem::path& model_dir, int threads);
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    std::vector<std::vector<std::string>> translate_batch(const std::vector<std::vector<std::string>>& sources,
                                                          const SearchOptions& opts);

    // Whether the source vocabulary holds this piece.
    bool has_token(std::string_view piece) const;

    int threads() const { return threads_; }

private:
    std::unique_ptr<Model> model_;
    int threads_;
};

}  // namespace tirven::nmt
