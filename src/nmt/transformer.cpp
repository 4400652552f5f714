#include "nmt/transformer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace tirven::nmt {

namespace {

// out = softmax(q k^T * scale) v for each head of one query row; keys and values of
// position j are at k + j * stride and v + j * stride.
void attend(const float* q, const float* k, const float* v, std::size_t stride, int n, int heads, int head_dim,
            float* out, std::vector<float>& weights) {
    const float scale = 1.f / std::sqrt(static_cast<float>(head_dim));
    weights.resize(static_cast<std::size_t>(n));
    float* w = weights.data();
    for (int h = 0; h < heads; ++h) {
        const std::size_t off = static_cast<std::size_t>(h) * head_dim;
        const float* qh = q + off;
        float max = -std::numeric_limits<float>::infinity();
        for (int j = 0; j < n; ++j) {
            const float* kj = k + j * stride + off;
            float dot = 0.f;
#pragma omp simd reduction(+ : dot)
            for (int i = 0; i < head_dim; ++i) dot += qh[i] * kj[i];
            w[j] = dot * scale;
            max = std::max(max, w[j]);
        }
        float sum = 0.f;
        for (int j = 0; j < n; ++j) sum += (w[j] = std::exp(w[j] - max));
        const float inv = 1.f / sum;
        float* o = out + off;
        std::fill(o, o + head_dim, 0.f);
        for (int j = 0; j < n; ++j) {
            const float p = w[j] * inv;
            const float* vj = v + j * stride + off;
#pragma omp simd
            for (int i = 0; i < head_dim; ++i) o[i] += p * vj[i];
        }
    }
}

void check_position(const Variable& table, std::size_t position) {
    if (position >= table.shape[0])
        throw std::runtime_error("No position encodings are defined for positions >= " +
                                 std::to_string(table.shape[0]) + ", but got position " + std::to_string(position));
}

}  // namespace

Transformer::Transformer(const Model& model) : m_(model) {}

int Transformer::vocabulary_size() const { return m_.projection.out; }

void Transformer::embed(const Embeddings& table, const Variable& positions, std::span<const int> ids,
                        std::span<const int> position, bool zero, float* out) const {
    const auto d = static_cast<std::size_t>(m_.d_model);
    const auto* w = table.weight.as<std::int8_t>().data();
    const auto* s = table.scale.as<float>().data();
    const auto* p = positions.as<float>().data();
    for (std::size_t r = 0; r < ids.size(); ++r) {
        const auto id = static_cast<std::size_t>(ids[r]);
        const float* pos = p + static_cast<std::size_t>(position[r]) * d;
        float* o = out + r * d;
        if (zero) {
            std::copy(pos, pos + d, o);
            continue;
        }
        const float inv = s[id];
        for (std::size_t i = 0; i < d; ++i) o[i] = static_cast<float>(w[id * d + i]) / inv * table.multiplier + pos[i];
    }
}

void Transformer::norm_residual(const LayerNorm& norm, const float* add, float* x, std::size_t rows) const {
    const auto d = static_cast<std::size_t>(m_.d_model);
#pragma omp parallel for if (rows > 16)
    for (std::size_t r = 0; r < rows; ++r) {
        float* xr = x + r * d;
        const float* ar = add + r * d;
        double sum = 0;
        for (std::size_t i = 0; i < d; ++i) sum += (xr[i] += ar[i]);
        const float mean = static_cast<float>(sum / static_cast<double>(d));
        double sq = 0;
        for (std::size_t i = 0; i < d; ++i) sq += static_cast<double>((xr[i] - mean) * (xr[i] - mean));
        const float rstd = 1.f / std::sqrt(static_cast<float>(sq / static_cast<double>(d)) + m_.epsilon);
        for (std::size_t i = 0; i < d; ++i) xr[i] = (xr[i] - mean) * rstd * norm.gamma[i] + norm.beta[i];
    }
}

void Transformer::encode(const std::vector<std::vector<int>>& sources) {
    const auto d = static_cast<std::size_t>(m_.d_model);
    source_start_.clear();
    source_length_.clear();
    std::vector<int> ids, position;
    for (const auto& s : sources) {
        source_start_.push_back(static_cast<int>(ids.size()));
        source_length_.push_back(static_cast<int>(s.size()));
        if (!s.empty()) check_position(m_.encoder_positions, s.size() - 1);
        for (std::size_t j = 0; j < s.size(); ++j) {
            ids.push_back(s[j]);
            position.push_back(static_cast<int>(j));
        }
    }
    const auto n = ids.size();
    x_.resize(n * d);
    embed(m_.source_embeddings, m_.encoder_positions, ids, position, false, x_.data());
    const int heads = m_.encoder_heads, head_dim = m_.d_model / heads;
    for (const auto& layer : m_.encoder) {
        a_.resize(n * 3 * d);
        apply(layer.self.qkv, x_.data(), n, a_.data(), scratch_);
        b_.resize(n * d);
#pragma omp parallel
        {
            std::vector<float> w;
#pragma omp for schedule(dynamic, 4)
            for (std::size_t s = 0; s < sources.size(); ++s) {
                const auto start = static_cast<std::size_t>(source_start_[s]);
                const float* base = a_.data() + start * 3 * d;
                for (int i = 0; i < source_length_[s]; ++i)
                    attend(base + static_cast<std::size_t>(i) * 3 * d, base + d, base + 2 * d, 3 * d, source_length_[s],
                           heads, head_dim, b_.data() + (start + static_cast<std::size_t>(i)) * d, w);
            }
        }
        c_.resize(n * d);
        apply(layer.self.out, b_.data(), n, c_.data(), scratch_);
        norm_residual(layer.self.norm, c_.data(), x_.data(), n);
        a_.resize(n * static_cast<std::size_t>(layer.ffn.inner.out));
        apply(layer.ffn.inner, x_.data(), n, a_.data(), scratch_, m_.activation);
        apply(layer.ffn.outer, a_.data(), n, c_.data(), scratch_);
        norm_residual(layer.ffn.norm, c_.data(), x_.data(), n);
    }
    memory_.resize(m_.decoder.size());
    for (std::size_t l = 0; l < m_.decoder.size(); ++l) {
        memory_[l].resize(n * 2 * d);
        apply(m_.decoder[l].cross.kv, x_.data(), n, memory_[l].data(), scratch_);
    }
    cache_.assign(m_.decoder.size(), {});
    spare_.assign(m_.decoder.size(), {});
    capacity_ = 0;
}

void Transformer::step(int step, std::span<const int> ids, std::span<const int> parents, std::span<const int> sources,
                       std::vector<float>& logits) {
    const auto d = static_cast<std::size_t>(m_.d_model);
    const auto rows = ids.size();
    const auto t = static_cast<std::size_t>(step);
    check_position(m_.decoder_positions, t);

    // Reorder the cached keys and values to follow the rows' parents, growing as needed.
    bool identity = step == 0 || parents.size() == rows;
    for (std::size_t r = 0; identity && r < parents.size(); ++r) identity = parents[r] == static_cast<int>(r);
    int capacity = capacity_;
    while (capacity <= step) capacity = std::max(16, capacity * 2);
    if (!identity || capacity != capacity_ || cache_.front().size() != rows * static_cast<std::size_t>(capacity) * 2 * d) {
        const auto old_block = static_cast<std::size_t>(capacity_) * 2 * d;
        const auto block = static_cast<std::size_t>(capacity) * 2 * d;
        for (std::size_t l = 0; l < cache_.size(); ++l) {
            auto& fresh = spare_[l];
            fresh.resize(rows * block);
            for (std::size_t r = 0; r < rows && step > 0; ++r) {
                const float* from = cache_[l].data() + static_cast<std::size_t>(parents[r]) * old_block;
                std::copy(from, from + t * 2 * d, fresh.data() + r * block);
            }
            std::swap(cache_[l], fresh);
        }
        capacity_ = capacity;
    }
    const auto block = static_cast<std::size_t>(capacity_) * 2 * d;

    x_.resize(rows * d);
    std::vector<int> position(rows, step);
    embed(m_.target_embeddings, m_.decoder_positions, ids, position, step == 0 && m_.zero_start, x_.data());
    const int heads = m_.decoder_heads, head_dim = m_.d_model / heads;
    for (std::size_t l = 0; l < m_.decoder.size(); ++l) {
        const auto& layer = m_.decoder[l];
        a_.resize(rows * 3 * d);
        apply(layer.self.qkv, x_.data(), rows, a_.data(), scratch_);
        float* cache = cache_[l].data();
        for (std::size_t r = 0; r < rows; ++r)
            std::copy(a_.data() + r * 3 * d + d, a_.data() + (r + 1) * 3 * d, cache + r * block + t * 2 * d);
        b_.resize(rows * d);
#pragma omp parallel
        {
            std::vector<float> w;
#pragma omp for
            for (std::size_t r = 0; r < rows; ++r)
                attend(a_.data() + r * 3 * d, cache + r * block, cache + r * block + d, 2 * d, step + 1, heads, head_dim,
                       b_.data() + r * d, w);
        }
        c_.resize(rows * d);
        apply(layer.self.out, b_.data(), rows, c_.data(), scratch_);
        norm_residual(layer.self.norm, c_.data(), x_.data(), rows);

        apply(layer.cross.query, x_.data(), rows, a_.data(), scratch_);
        const float* memory = memory_[l].data();
#pragma omp parallel
        {
            std::vector<float> w;
#pragma omp for
            for (std::size_t r = 0; r < rows; ++r) {
                const auto s = static_cast<std::size_t>(sources[r]);
                const float* kv = memory + static_cast<std::size_t>(source_start_[s]) * 2 * d;
                attend(a_.data() + r * d, kv, kv + d, 2 * d, source_length_[s], heads, head_dim, b_.data() + r * d, w);
            }
        }
        apply(layer.cross.out, b_.data(), rows, c_.data(), scratch_);
        norm_residual(layer.cross.norm, c_.data(), x_.data(), rows);

        a_.resize(rows * static_cast<std::size_t>(layer.ffn.inner.out));
        apply(layer.ffn.inner, x_.data(), rows, a_.data(), scratch_, m_.activation);
        apply(layer.ffn.outer, a_.data(), rows, c_.data(), scratch_);
        norm_residual(layer.ffn.norm, c_.data(), x_.data(), rows);
    }
    logits.resize(rows * static_cast<std::size_t>(vocabulary_size()));
    apply(m_.projection, x_.data(), rows, logits.data(), scratch_);
}

}  // namespace tirven::nmt
