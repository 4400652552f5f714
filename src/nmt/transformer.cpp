/*
 * Computes the translation model: encode() turns a sub-batch of source ids into encoder states,
 * and step() extends each decoding row by one token and gives its vocabulary scores. encode() has
 * to come first, because it leaves the decoder layers' cross-attention keys and values in memory_
 * and empties the self-attention cache that step() then fills position by position. Both keep the
 * current states in x_, one row of d_model values per token, and each sublayer adds its result
 * there and normalizes. The sublayers share the buffers a_, b_, c_ and scratch_, so their order
 * matters and calls on one object must not overlap.
 */
#include "nmt/transformer.h"

#include <omp.h>
#include <oneapi/dnnl/dnnl.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "nmt/kernels.h"

namespace tirven::nmt {

namespace {

// Row-major single-precision product on oneDNN, as the reference runs attention:
// C[m, n] = alpha * A[m, k] B (B^T when trans_b).
void sgemm(bool trans_b, std::size_t m, std::size_t n, std::size_t k, float alpha, const float* a, std::size_t lda,
           const float* b, std::size_t ldb, float* c, std::size_t ldc) {
    auto dim = [](std::size_t v) { return static_cast<dnnl_dim_t>(v); };
    // The 0.f is beta: C is overwritten and its old contents do not count, so callers may pass
    // resized buffers without clearing them.
    const auto status = dnnl_sgemm('N', trans_b ? 'T' : 'N', dim(m), dim(n), dim(k), alpha, a, dim(lda), b, dim(ldb), 0.f, c,
                                   dim(ldc));
    if (status != dnnl_success) throw std::runtime_error("matrix product failed: " + std::to_string(status));
}

// oneDNN called inside our parallel regions runs on the calling thread alone. Left to
// itself it takes a region that got a team of one (OMP_THREAD_LIMIT, OMP_DYNAMIC) for no
// region, splits its product for threads that it then does not get, and computes part of it.
void onednn_on_this_thread_only() {
    // The setting belongs to the calling thread's own task, so each thread has to make this call
    // inside the parallel region. The size of later teams started from outside the region is
    // unchanged.
    omp_set_num_threads(1);
}

// One head of attention for `queries` query rows over `padded` key positions of which
// the first `keys` count: out = softmax(q k^T * scale) v, rows of q, k, v and out
// `q_stride`, `kv_stride` and `out_stride` apart. Positions past `keys` are read but
// get zero weight, as in the reference's padded batches.
void attend_head(const float* q, std::size_t q_stride, const float* k, const float* v, std::size_t kv_stride, std::size_t queries,
                 std::size_t keys, std::size_t padded, std::size_t head_dim, float* out, std::size_t out_stride,
                 std::vector<float>& weights) {
    assert(keys <= padded);
    // Scratch space owned by the caller and filled anew by the first product; threads running at
    // the same time each need their own.
    weights.resize(queries * padded);
    const float scale = 1.f / std::sqrt(static_cast<float>(head_dim));
    sgemm(true, queries, padded, head_dim, scale, q, q_stride, k, kv_stride, weights.data(), padded);
    for (std::size_t i = 0; i < queries; ++i) {
        float* w = weights.data() + i * padded;
        // With keys 3 and padded 5, the first three weights sum to 1 and the last two are set to
        // 0, so whatever finite values stand in k and v at those two positions add nothing to the
        // second product.
        softmax(w, w, keys);
        std::fill(w + keys, w + padded, 0.f);
    }
    sgemm(false, queries, head_dim, padded, 1.f, weights.data(), padded, v, kv_stride, out, out_stride);
}

// The attention weights of one thread in decoding steps, kept from step to step.
std::vector<float>& step_weights() {
    // One vector per thread, so it has to be fetched inside the parallel region; a reference taken
    // before it would be shared by the whole team.
    thread_local std::vector<float> weights;
    return weights;
}

// Positions count from 0: a table of 512 rows accepts 0 to 511. This has to run before embed(),
// which checks its positions by assert only.
void check_position(const Variable& table, std::size_t position) {
    if (position >= table.shape[0])
        throw std::runtime_error("No position encodings are defined for positions >= " + std::to_string(table.shape[0]) +
                                 ", but got position " + std::to_string(position));
}

}  // namespace

Transformer::Transformer(const Model& model) : m_(model) {}

int Transformer::vocabulary_size() const {
    return m_.projection.out;
}

// Writes one row per id: the token's 8-bit weights turned back into floats and multiplied, plus
// the encoding of its position. With `zero` the token's part is left out and the row is the
// position encoding alone.
void Transformer::embed(const Embeddings& table, const Variable& positions, std::span<const int> ids,
                        std::span<const int> position, bool zero, float* out) const {
    const auto d = static_cast<std::size_t>(m_.d_model);
    const auto* w = table.weight.as<std::int8_t>().data();
    const auto* s = table.scale.as<float>().data();
    const auto* p = positions.as<float>().data();
    assert(position.size() == ids.size());
    for (std::size_t r = 0; r < ids.size(); ++r) {
        assert(ids[r] >= 0 && static_cast<std::size_t>(ids[r]) < table.weight.shape.at(0));
        assert(position[r] >= 0 && static_cast<std::size_t>(position[r]) < positions.shape.at(0));
        const auto id = static_cast<std::size_t>(ids[r]);
        const float* pos = p + static_cast<std::size_t>(position[r]) * d;
        float* o = out + r * d;
        if (zero) {
            std::copy(pos, pos + d, o);
            continue;
        }
        // Each token has its own scale. A weight of 64 with scale 128 and multiplier 2 gives 64 /
        // 128 * 2 = 1, to which the position value is added.
        const float inverse = 1.f / s[id];
        for (std::size_t i = 0; i < d; ++i) o[i] = static_cast<float>(w[id * d + i]) * inverse * table.multiplier + pos[i];
    }
}

// The normalization comes after the sum, x = norm(x + add), in place. `add` must hold a sublayer's
// result computed from the same x, since the old x is gone afterwards.
void Transformer::norm_residual(const LayerNorm& norm, const float* add, float* x, std::size_t rows) const {
    const auto n = rows * static_cast<std::size_t>(m_.d_model);
    for (std::size_t i = 0; i < n; ++i) x[i] += add[i];
    layer_norm_rows(x, norm.gamma.data(), norm.beta.data(), rows, static_cast<std::size_t>(m_.d_model), m_.epsilon);
}

// Widens x_ to the inner size with the activation, then brings it back to d_model. The result goes
// to c_ and not straight to x_, because norm_residual() still needs the old x_ for the sum.
void Transformer::feed_forward(const FeedForward& ffn, std::size_t rows) {
    a_.resize(rows * static_cast<std::size_t>(ffn.inner.out));
    apply(ffn.inner, x_.data(), rows, a_.data(), scratch_, m_.activation);
    c_.resize(rows * static_cast<std::size_t>(m_.d_model));
    apply(ffn.outer, a_.data(), rows, c_.data(), scratch_);
    norm_residual(ffn.norm, c_.data(), x_.data(), rows);
}

// Lays the tokens of the sources end to end without gaps, so the layer products run on n real
// rows. source_start_ and source_length_ find a source again: lengths 3 and 5 give starts 0 and 3,
// and padded_ 5.
void Transformer::encode(const std::vector<std::vector<int>>& sources) {
    const auto d = static_cast<std::size_t>(m_.d_model);
    source_start_.clear();
    source_length_.clear();
    padded_ = 0;
    std::vector<int> ids, position;
    for (const auto& s : sources) {
        source_start_.push_back(static_cast<int>(ids.size()));
        source_length_.push_back(static_cast<int>(s.size()));
        padded_ = std::max(padded_, s.size());
        if (!s.empty()) check_position(m_.encoder_positions, s.size() - 1);
        for (std::size_t j = 0; j < s.size(); ++j) {
            ids.push_back(s[j]);
            position.push_back(static_cast<int>(j));
        }
    }
    const auto n = ids.size();
    x_.resize(n * d);
    embed(m_.source_embeddings, m_.encoder_positions, ids, position, false, x_.data());
    const auto heads = static_cast<std::size_t>(m_.encoder_heads), head_dim = d / heads;
    const auto pairs = static_cast<std::ptrdiff_t>(sources.size() * heads);
    for (const auto& layer : m_.encoder) {
        // Rows past the last source stand for its padding.
        a_.assign((n + padded_) * 3 * d, 0.f);
        // One product gives query, key and value side by side, d values each, so a token's row in
        // a_ is 3 * d wide.
        apply(layer.self.qkv, x_.data(), n, a_.data(), scratch_);
        b_.resize(n * d);
#pragma omp parallel
        {
            onednn_on_this_thread_only();
            // The reference also runs the padding queries; only the source's rows are kept.
            std::vector<float> w, out(padded_ * head_dim);
#pragma omp for schedule(dynamic)
            // Each index is one head of one source: with 8 heads, p = 19 is head 3 of source 2.
            // Lengths differ between sources, hence the dynamic schedule.
            for (std::ptrdiff_t p = 0; p < pairs; ++p) {
                const auto s = static_cast<std::size_t>(p) / heads, h = static_cast<std::size_t>(p) % heads;
                const auto start = static_cast<std::size_t>(source_start_[s]);
                const auto length = static_cast<std::size_t>(source_length_[s]);
                // With d 512, 8 heads and so head_dim 64, head 3 of a source that starts at row 10
                // has its queries at 10 * 1536 + 192 = 15552, its keys 512 further and its values
                // 1024 further.
                const float* base = a_.data() + start * 3 * d + h * head_dim;
                // All padded_ rows from the source's start are read. For lengths 3 and 5, source 0
                // also reads the first two rows of source 1, which `length` keeps out of the
                // weights. The last source may read past row n, which is why a_ has padded_ extra
                // rows.
                attend_head(base, 3 * d, base + d, base + 2 * d, 3 * d, padded_, length, padded_, head_dim, out.data(), head_dim,
                            w);
                // Drops the results of the padding queries, which here may be computed from the
                // next source's tokens. Each pair writes its own columns of its own rows, so the
                // threads need no lock on b_.
                for (std::size_t i = 0; i < length; ++i)
                    std::copy_n(out.data() + i * head_dim, head_dim, b_.data() + (start + i) * d + h * head_dim);
            }
        }
        c_.resize(n * d);
        apply(layer.self.out, b_.data(), n, c_.data(), scratch_);
        norm_residual(layer.self.norm, c_.data(), x_.data(), n);
        feed_forward(layer.ffn, n);
    }
    // The cross-attention keys and values depend on the encoder output alone, so they are computed
    // once here for all steps. They can't be left for later, since step() reuses x_ for the
    // decoder's rows. The zeroed tail serves the reads of padded_ positions, as in a_ above.
    memory_.resize(m_.decoder.size());
    for (std::size_t l = 0; l < m_.decoder.size(); ++l) {
        memory_[l].assign((n + padded_) * 2 * d, 0.f);
        apply(m_.decoder[l].cross.kv, x_.data(), n, memory_[l].data(), scratch_);
    }
    cache_.clear();
    cache_.resize(m_.decoder.size());
    // A capacity of 0 makes the first step allocate new cache blocks, so nothing of the previous
    // sub-batch is carried over.
    capacity_ = 0;
    cache_rows_ = 0;
    steps_ = 0;
}

void Transformer::check_step_rows([[maybe_unused]] int step, [[maybe_unused]] std::span<const int> parents,
                                  [[maybe_unused]] std::span<const int> sources) const {
    // The rows as search.h states them: row r continues row parents[r] of the previous step,
    // which left cache_rows_ rows in the cache, and translates source sources[r] of encode().
    assert(cache_.size() == m_.decoder.size() && "encode() before the first step");
    // The cache holds just the positions written so far, so a skipped or repeated step would
    // attend to wrong or unwritten slots.
    assert(step == steps_ && "the steps since encode(), one after the other");
    assert(step == 0 ? parents.empty() : parents.size() == sources.size());
    for (std::size_t r = 0; r < sources.size(); ++r) {
        assert(sources[r] >= 0 && static_cast<std::size_t>(sources[r]) < source_length_.size());
        assert(step == 0 || (parents[r] >= 0 && static_cast<std::size_t>(parents[r]) < cache_rows_));
    }
}

void Transformer::follow_parents(int step, std::size_t rows, std::span<const int> parents) {
    // Reorder the cached keys and values to follow the rows' parents, growing as needed. The
    // cache is not zeroed, so positions past the step take no memory until they are written.
    const auto d = static_cast<std::size_t>(m_.d_model);
    const auto kept = static_cast<std::size_t>(step) * 2 * d;  // the values of the positions so far, per row
    // Grows by doubling from 16 positions: step 0 takes it from 0 to 16, and step 16 from 16 to
    // 32.
    int capacity = capacity_;
    while (capacity <= step) capacity = std::max(16, capacity * 2);
    // Also taken when the number of rows changes, as when a source is finished and its rows drop
    // out. Rows are read at the old block size and written at the new one, and since the old
    // buffer stays whole until the move, no copy through reorder_ is needed.
    if (capacity != capacity_ || rows != cache_rows_) {
        const auto old_block = static_cast<std::size_t>(capacity_) * 2 * d;
        const auto block = static_cast<std::size_t>(capacity) * 2 * d;
        for (auto& cache : cache_) {
            auto fresh = std::make_unique_for_overwrite<float[]>(rows * block);
            for (std::size_t r = 0; r < rows && step > 0; ++r)
                std::copy_n(cache.get() + static_cast<std::size_t>(parents[r]) * old_block, kept, fresh.get() + r * block);
            cache = std::move(fresh);
        }
        capacity_ = capacity;
        cache_rows_ = rows;
        return;
    }
    // In place, through a copy of the rows that are read by others.
    moved_.clear();
    // Parents {0, 0, 1} move rows 1 and 2, while row 0 stays where it is. In greedy search with no
    // row dropped, each row is its own parent and nothing is copied.
    for (std::size_t r = 0; r < parents.size(); ++r)
        if (static_cast<std::size_t>(parents[r]) != r) moved_.push_back(r);
    if (moved_.empty()) return;
    const auto block = static_cast<std::size_t>(capacity_) * 2 * d;
    reorder_.resize(moved_.size() * kept);
    for (auto& cache : cache_) {
        // All moved rows are read before one is written. With parents {0, 0, 1}, writing row 1
        // first would destroy the values that row 2 still has to take from it.
        for (std::size_t i = 0; i < moved_.size(); ++i)
            std::copy_n(cache.get() + static_cast<std::size_t>(parents[moved_[i]]) * block, kept, reorder_.data() + i * kept);
        for (std::size_t i = 0; i < moved_.size(); ++i)
            std::copy_n(reorder_.data() + i * kept, kept, cache.get() + moved_[i] * block);
    }
}

void Transformer::group_rows_by_source(std::span<const int> sources) {
    // The reference's cross-attention takes the rows of one source (its beam) as the
    // query rows of one product.
    groups_.clear();
    // Only neighbours are joined, so a source's rows have to stand side by side, as the search
    // keeps them. Sources {0, 0, 1} give the groups (0, 2) and (2, 1), each a first row and a
    // count.
    for (std::size_t r = 0; r < sources.size(); ++r) {
        if (r > 0 && sources[r] == sources[r - 1]) ++groups_.back().second;
        else
            groups_.emplace_back(r, 1);
    }
}

// Attends from each row's newest token to its own history. The cache holds, per row and position,
// d key values followed by d value values, so `t` selects the slot to write and t + 1 positions
// are read.
void Transformer::self_attention_step(std::size_t l, std::size_t rows, std::size_t t) {
    const auto d = static_cast<std::size_t>(m_.d_model);
    const auto heads = static_cast<std::size_t>(m_.decoder_heads), head_dim = d / heads;
    const auto pairs = static_cast<std::ptrdiff_t>(rows * heads);
    const auto block = static_cast<std::size_t>(capacity_) * 2 * d;
    const auto& self = m_.decoder[l].self;
    a_.resize(rows * 3 * d);
    apply(self.qkv, x_.data(), rows, a_.data(), scratch_);
    float* cache = cache_[l].get();
    // Stores the key and value of the new token, the last 2 * d values of its row in a_, before
    // attention runs, because the token also attends to itself.
    for (std::size_t r = 0; r < rows; ++r)
        std::copy(a_.data() + r * 3 * d + d, a_.data() + (r + 1) * 3 * d, cache + r * block + t * 2 * d);
    b_.resize(rows * d);
#pragma omp parallel
    {
        onednn_on_this_thread_only();
        auto& w = step_weights();
#pragma omp for
        for (std::ptrdiff_t p = 0; p < pairs; ++p) {
            const auto r = static_cast<std::size_t>(p) / heads, h = static_cast<std::size_t>(p) % heads;
            const float* kv = cache + r * block + h * head_dim;
            // One query over t + 1 keys with no padding, since all rows have the same length at a
            // step. Later positions have not been written and must stay out of the count.
            attend_head(a_.data() + r * 3 * d + h * head_dim, 3 * d, kv, kv + d, 2 * d, 1, t + 1, t + 1, head_dim,
                        b_.data() + r * d + h * head_dim, d, w);
        }
    }
    c_.resize(rows * d);
    apply(self.out, b_.data(), rows, c_.data(), scratch_);
    norm_residual(self.norm, c_.data(), x_.data(), rows);
}

// Has to follow self_attention_step() of the same layer: it uses x_ as updated there, and a_, b_
// and c_ at the sizes set there without resizing them.
void Transformer::cross_attention_step(std::size_t l, std::size_t rows, std::span<const int> sources) {
    const auto d = static_cast<std::size_t>(m_.d_model);
    const auto heads = static_cast<std::size_t>(m_.decoder_heads), head_dim = d / heads;
    const auto& cross = m_.decoder[l].cross;
    // Only the query is computed here, so a row in a_ is d wide and not 3 * d as in
    // self-attention.
    apply(cross.query, x_.data(), rows, a_.data(), scratch_);
    const float* memory = memory_[l].data();
    const auto group_pairs = static_cast<std::ptrdiff_t>(groups_.size() * heads);
#pragma omp parallel
    {
        onednn_on_this_thread_only();
        auto& w = step_weights();
#pragma omp for
        for (std::ptrdiff_t p = 0; p < group_pairs; ++p) {
            const auto [r, count] = groups_[static_cast<std::size_t>(p) / heads];
            const auto h = static_cast<std::size_t>(p) % heads;
            const auto s = static_cast<std::size_t>(sources[r]);
            const float* kv = memory + static_cast<std::size_t>(source_start_[s]) * 2 * d + h * head_dim;
            // The `count` rows of a group query the same source memory in one product. Keys past
            // the source's length are read up to padded_ but get zero weight.
            attend_head(a_.data() + r * d + h * head_dim, d, kv, kv + d, 2 * d, count,
                        static_cast<std::size_t>(source_length_[s]), padded_, head_dim, b_.data() + r * d + h * head_dim, d, w);
        }
    }
    apply(cross.out, b_.data(), rows, c_.data(), scratch_);
    norm_residual(cross.norm, c_.data(), x_.data(), rows);
}

void Transformer::step(int step, std::span<const int> ids, std::span<const int> parents, std::span<const int> sources,
                       std::vector<float>& logits) {
    const auto d = static_cast<std::size_t>(m_.d_model);
    const auto rows = ids.size();
    const auto t = static_cast<std::size_t>(step);
    // Checked before any state changes, so a position past the table throws with the cache as the
    // previous step left it.
    check_position(m_.decoder_positions, t);
    assert(sources.size() == rows);
    check_step_rows(step, parents, sources);
    // Must come before the layers: each row then finds its parent's history in its own block and
    // adds slot t to it.
    follow_parents(step, rows, parents);
    group_rows_by_source(sources);

    x_.resize(rows * d);
    position_.assign(rows, step);
    // With zero_start, the start token's embedding is left out at step 0, and the rows begin from
    // the position encoding alone.
    embed(m_.target_embeddings, m_.decoder_positions, ids, position_, step == 0 && m_.zero_start, x_.data());
    for (std::size_t l = 0; l < m_.decoder.size(); ++l) {
        self_attention_step(l, rows, t);
        cross_attention_step(l, rows, sources);
        feed_forward(m_.decoder[l].ffn, rows);
    }
    logits.resize(rows * static_cast<std::size_t>(vocabulary_size()));
    // Raw scores, one row of vocabulary_size() values per decoding row; the search applies its
    // rules and the log-softmax to them.
    apply(m_.projection, x_.data(), rows, logits.data(), scratch_);
    ++steps_;
}

}  // namespace tirven::nmt
