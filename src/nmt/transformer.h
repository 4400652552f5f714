#pragma once
// The encoder and the step-wise decoder of a converted Marian model (post-norm
// layers), with the decoder's keys and values cached across steps.

#include <memory>
#include <utility>
#include <vector>

#include "nmt/model.h"
#include "nmt/search.h"

namespace tirven::nmt {

class Transformer : public StepModel {
public:
    explicit Transformer(const Model& model);

    // Runs the encoder on the source ids and makes them the decoder's sources.
    void encode(const std::vector<std::vector<int>>& sources);

    int vocabulary_size() const override;
    void step(int step, std::span<const int> ids, std::span<const int> parents, std::span<const int> sources,
              std::vector<float>& logits) override;

private:
    void embed(const Embeddings& table, const Variable& positions, std::span<const int> ids, std::span<const int> position,
               bool zero, float* out) const;
    void norm_residual(const LayerNorm& norm, const float* add, float* x, std::size_t rows) const;
    // x_ = norm(x_ + ffn(x_)) over `rows` rows, through a_ and c_.
    void feed_forward(const FeedForward& ffn, std::size_t rows);

    // The steps of step(): the rows' preconditions checked, the cache reordered to follow the
    // rows' parents, the rows grouped by source; then per decoder layer `l` the self-attention
    // over the cache (position t written) and the cross-attention, each x_ = norm(x_ + …).
    void check_step_rows(int step, std::span<const int> parents, std::span<const int> sources) const;
    void follow_parents(int step, std::size_t rows, std::span<const int> parents);
    void group_rows_by_source(std::span<const int> sources);
    void self_attention_step(std::size_t l, std::size_t rows, std::size_t t);
    void cross_attention_step(std::size_t l, std::size_t rows, std::span<const int> sources);

    const Model& m_;
    LinearScratch scratch_;
    std::vector<int> source_start_, source_length_;
    std::size_t padded_ = 0;                       // longest source of the batch: the reference pads to it
    std::vector<std::vector<float>> memory_;       // per decoder layer: encoder keys and values [tokens, 2d]
    std::vector<std::unique_ptr<float[]>> cache_;  // per decoder layer: [rows, capacity, 2d]
    int capacity_ = 0;                             // positions each cached row has room for
    std::size_t cache_rows_ = 0;                   // rows of the last step
    int steps_ = 0;                                // steps since encode(): the positions cached
    std::vector<std::size_t> moved_;               // rows that take another row's keys and values
    std::vector<float> reorder_;
    std::vector<std::pair<std::size_t, std::size_t>> groups_;  // first row and row count per source
    std::vector<int> position_;                                // of each row in a step
    std::vector<float> x_, a_, b_, c_;                         // a pass's rows: the state and three work buffers
};

}  // namespace tirven::nmt
