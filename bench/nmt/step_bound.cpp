// A decoding step against this machine's memory bound:
//   nmt_step_bound MODEL_DIR [--threads 1,2] [--steps N] [--rounds R]
// For each thread count: the read bandwidth over a buffer far larger than the caches, the bytes that one decoding step of beam 2 reads (the decoder's and the
// projection's weights with their scales, sums and biases, the encoder's keys and values, the
// cached keys and values at the middle step), the bound that they give (bytes / bandwidth), and
// the model's measured step (median over N steps after a 12-piece source, whose encoding is timed
// too); the best of R rounds
// of a pass and a decoding each. Prints a line per
// thread count, then one JSON line.

#include <immintrin.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "nmt/model.h"
#include "nmt/transformer.h"

namespace {

using namespace tirven::nmt;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Bytes per second of one pass over `buffer` with `threads` threads.
double read_bandwidth(const std::vector<std::uint8_t>& buffer, int threads) {
    const std::size_t lanes = buffer.size() / 32;
    long long total = 0;
    const auto start = Clock::now();
#pragma omp parallel num_threads(threads) reduction(+ : total)
    {
        __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
        const auto* p = reinterpret_cast<const __m256i*>(buffer.data());
#pragma omp for schedule(static)
        for (std::size_t i = 0; i < lanes; i += 4) {
            a = _mm256_add_epi64(a, _mm256_load_si256(p + i));
            b = _mm256_add_epi64(b, _mm256_load_si256(p + i + 1));
            c = _mm256_add_epi64(c, _mm256_load_si256(p + i + 2));
            d = _mm256_add_epi64(d, _mm256_load_si256(p + i + 3));
        }
        const __m256i s = _mm256_add_epi64(_mm256_add_epi64(a, b), _mm256_add_epi64(c, d));
        total += _mm256_extract_epi64(s, 0) + _mm256_extract_epi64(s, 3);
    }
    const double seconds = ms_since(start) / 1000;
    if (total == 42) std::puts("");  // keeps the sums
    return static_cast<double>(buffer.size()) / seconds;
}

double linear_bytes(const Linear& l) {
    const double out = l.out, in = l.in;
    return out * in + out * (sizeof(float) + sizeof(std::int32_t)) + static_cast<double>(l.bias.size()) * sizeof(float);
}

// What one step of `rows` rows reads at step t of a source of `source_length` pieces.
double step_bytes(const Model& m, std::size_t rows, std::size_t t, std::size_t source_length) {
    const double d = m.d_model;
    double bytes = linear_bytes(m.projection);
    for (const auto& layer : m.decoder) {
        for (const Linear* l :
             {&layer.self.qkv, &layer.self.out, &layer.cross.query, &layer.cross.out, &layer.ffn.inner, &layer.ffn.outer})
            bytes += linear_bytes(*l);
        bytes += static_cast<double>(source_length) * 2 * d * sizeof(float);                  // encoder keys, values
        bytes += static_cast<double>(rows) * static_cast<double>(t) * 2 * d * sizeof(float);  // cached ones
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: nmt_step_bound MODEL_DIR [--threads 1,2] [--steps N] [--rounds R]\n");
        return 2;
    }
    std::vector<int> thread_counts{1, 2};
    int steps = 24, rounds = 7;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--steps") steps = std::stoi(v);
        else if (a == "--rounds")
            rounds = std::stoi(v);
        else if (a == "--threads") {
            thread_counts.clear();
            for (std::size_t p = 0; p < v.size();) {
                const auto comma = std::min(v.find(',', p), v.size());
                thread_counts.push_back(std::stoi(v.substr(p, comma - p)));
                p = comma + 1;
            }
        }
    }
    const Model model = Model::load(argv[1]);
    constexpr std::size_t row_count = 2, source_tokens = 12;
    std::vector<std::uint8_t> buffer(std::size_t{1} << 30);
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{1});
    const double bytes = step_bytes(model, row_count, static_cast<std::size_t>(steps) / 2, source_tokens + 1);

    nlohmann::json summary = nlohmann::json::array();
    for (int threads : thread_counts) {
        omp_set_dynamic(0);
        omp_set_num_threads(threads);
        // Rounds of one pass over the buffer and one decoding, so that both meet the same load
        // of the machine; the best of each is what the machine can give.
        double bandwidth = 0, step_ms = 1e30, encode_ms = 1e30;
        for (int round = 0; round < rounds; ++round) {
            bandwidth = std::max(bandwidth, read_bandwidth(buffer, threads));
            Transformer transformer(model);
            std::vector<int> source;
            for (std::size_t i = 0; i < source_tokens; ++i) source.push_back(static_cast<int>(3 + i * 7));
            source.push_back(model.eos);
            const auto encode_start = Clock::now();
            transformer.encode({source});
            encode_ms = std::min(encode_ms, ms_since(encode_start));
            std::vector<int> ids(row_count, model.start), parents, sources(row_count, 0);
            std::vector<float> logits;
            std::vector<double> times;
            for (int s = 0; s < steps; ++s) {
                const auto start = Clock::now();
                transformer.step(s, ids, parents, sources, logits);
                times.push_back(ms_since(start));
                parents = {0, 1};
                for (std::size_t r = 0; r < row_count; ++r) ids[r] = static_cast<int>(5 + (s * 13 + r * 101) % 1000);
            }
            step_ms = std::min(step_ms, median(times));
        }
        const double bound_ms = bytes / bandwidth * 1000;
        std::printf(
            "threads %d: read %.1f GB/s, %.1f MB per step, bound %.2f ms, step %.2f ms (%.2f x the bound); "
            "encoding %.2f ms\n",
            threads, bandwidth / 1e9, bytes / 1e6, bound_ms, step_ms, step_ms / bound_ms, encode_ms);
        summary.push_back({{"threads", threads},
                           {"read_gb_s", bandwidth / 1e9},
                           {"step_mb", bytes / 1e6},
                           {"bound_ms", bound_ms},
                           {"step_ms", step_ms},
                           {"ratio", step_ms / bound_ms},
                           {"encode_ms", encode_ms}});
    }
    std::printf("%s\n", summary.dump().c_str());
}
