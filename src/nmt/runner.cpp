/*
 * Turns lists of source pieces into lists of target pieces with a model loaded once by the
 * constructor. A batch becomes ids, is ordered by length and cut into sub-batches, and each of
 * these is encoded and then searched. The working state lives in a Transformer built for each
 * call, so the model is only read.
 */
#include "nmt/runner.h"

#include <omp.h>

#include <algorithm>
#include <stdexcept>

#include "nmt/kernels.h"
#include "nmt/model.h"
#include "nmt/transformer.h"

namespace tirven::nmt {

Runner::Runner(const std::filesystem::path& model_dir, int threads) : threads_(std::max(1, threads)) {
    if (!kernels_supported()) throw std::runtime_error("the translation runner needs a processor with AVX2 and FMA");
    // Loaded after the processor check, so an unsupported machine throws before the folder is
    // read.
    model_ = std::make_unique<Model>(Model::load(model_dir));
}

// Defined here because unique_ptr needs the complete Model to delete it, and the header only
// declares it.
Runner::~Runner() = default;

bool Runner::has_token(std::string_view piece) const {
    return model_->source.ids.count(std::string(piece)) != 0;
}

std::vector<std::vector<std::string>> Runner::translate_batch(const std::vector<std::vector<std::string>>& sources,
                                                              const SearchOptions& opts) {
    // Teams of just the threads that oneDNN counts on when it splits its products.
    omp_set_dynamic(0);
    omp_set_num_threads(std::min(threads_, omp_get_thread_limit()));
    const auto& m = *model_;
    const auto end_piece = m.target.tokens[static_cast<std::size_t>(m.eos)];
    std::vector<std::vector<int>> ids(sources.size());
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const auto& s = sources[i];
        // A skipped index never enters `order`, so its slot in `out` stays empty.
        if (s.empty() || (s.size() == 1 && s[0] == end_piece)) continue;
        for (const auto& piece : s) ids[i].push_back(m.source.id(piece, m.unk));
        if (ids[i].size() > MAX_INPUT_LENGTH) {
            const int last = ids[i].back();
            ids[i].resize(MAX_INPUT_LENGTH);
            if (s.back() == end_piece) ids[i].back() = last;
        }
        order.push_back(i);
    }
    // Similar lengths side by side keep padding small; equal lengths stay in input order.
    std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return ids[a].size() < ids[b].size(); });

    std::vector<std::vector<std::string>> out(sources.size());
    Transformer transformer(m);
    // At least 1, or the loop below would not advance.
    const auto batch = static_cast<std::size_t>(std::max(1, opts.max_batch_size));
    for (std::size_t first = 0; first < order.size(); first += batch) {
        const auto last = std::min(order.size(), first + batch);
        std::vector<std::vector<int>> part;
        for (auto k = first; k < last; ++k) part.push_back(ids[order[k]]);
        transformer.encode(part);
        auto best = search(transformer, static_cast<int>(part.size()), m.start, m.eos, opts);
        // Undoes the sort: with lengths 5 and 2, `order` is {1, 0}, and best[0] goes to out[1].
        for (auto k = first; k < last; ++k)
            for (int id : best[k - first].ids) out[order[k]].push_back(m.target.tokens[static_cast<std::size_t>(id)]);
    }
    return out;
}

}  // namespace tirven::nmt
