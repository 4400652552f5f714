#include "nmt/search.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "nmt/kernels.h"

namespace tirven::nmt {

namespace {

constexpr float BANNED = -std::numeric_limits<float>::infinity();

struct Row {
    int source = 0;
    std::vector<int> history;
    float score = 0.f;  // sum of log-probabilities
};

struct Candidate {
    int row = 0;
    int token = 0;
    float score = 0.f;
};

float normalized(float score, int length, float penalty) {
    return penalty == 0.f ? score : score / std::pow(static_cast<float>(length), penalty);
}

// The best `count` candidates over the given rows, best first. The reference ranks the
// summed scores of the rows' flattened [rows, vocabulary] block with std::partial_sort
// over indices; best_indices settles ties in the same way.
void top(const std::vector<float>& logp, const std::vector<Row>& rows, int first, int last, int vocabulary, int count,
         std::vector<float>& sums, std::vector<std::int32_t>& order, std::vector<Candidate>& out) {
    const auto n = static_cast<std::size_t>(last - first) * static_cast<std::size_t>(vocabulary);
    sums.resize(n);
    for (int r = first; r < last; ++r) {
        const float* lp = logp.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(vocabulary);
        float* s = sums.data() + static_cast<std::size_t>(r - first) * static_cast<std::size_t>(vocabulary);
        for (int t = 0; t < vocabulary; ++t) s[t] = rows[r].score + lp[t];
    }
    best_indices(sums, static_cast<std::size_t>(count), order);
    out.clear();
    for (const auto flat : order) {
        if (sums[static_cast<std::size_t>(flat)] == BANNED) break;
        out.push_back({first + flat / vocabulary, flat % vocabulary, sums[static_cast<std::size_t>(flat)]});
    }
}

// The first best token of a row of processed logits: the reference's greedy search
// ranks the logits themselves, before any log-softmax.
int best_token(const float* logits, int vocabulary) {
    return static_cast<int>(std::max_element(logits, logits + vocabulary) - logits);
}

}  // namespace

void best_indices(std::span<const float> scores, std::size_t count, std::vector<std::int32_t>& out) {
    // libstdc++'s std::partial_sort of the indices 0..n-1, step for step: a heap of the first k,
    // each later index that beats its worst taking that place (pop_heap from one slot past
    // the heap), then sort_heap; without the array of all n indices.
    const auto k = std::min(scores.size(), count);
    out.resize(k + 1);
    std::iota(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(k), 0);
    const float* s = scores.data();
    auto better = [s](std::int32_t a, std::int32_t b) { return s[a] > s[b]; };
    const auto heap_end = out.begin() + static_cast<std::ptrdiff_t>(k);
    std::make_heap(out.begin(), heap_end, better);
    for (std::size_t i = k; i < scores.size() && k > 0; ++i) {
        if (s[i] > s[out[0]]) {
            out[k] = static_cast<std::int32_t>(i);
            std::pop_heap(out.begin(), heap_end + 1, better);
        }
    }
    std::sort_heap(out.begin(), heap_end, better);
    out.resize(k);
}

void process_logits(std::span<float> logits, std::span<const int> history, int step, int end_id, const SearchOptions& opts) {
    assert(end_id >= 0 && static_cast<std::size_t>(end_id) < logits.size());
    assert(std::all_of(history.begin(), history.end(),
                       [&](int t) { return t >= 0 && static_cast<std::size_t>(t) < logits.size(); }));
    if (step < opts.min_decoding_length) logits[end_id] = BANNED;
    if (opts.repetition_penalty != 1.f) {
        // Each token seen once, in a buffer kept from call to call.
        thread_local std::vector<int> seen;
        seen.assign(history.begin(), history.end());
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        for (int t : seen) {
            float& v = logits[t];
            v = v < 0 ? v * opts.repetition_penalty : v / opts.repetition_penalty;
        }
    }
    const auto n = static_cast<std::size_t>(opts.no_repeat_ngram_size);
    if (n > 0 && history.size() + 1 >= n) {
        // Ban each token that would complete an n-gram already present.
        const auto tail = history.subspan(history.size() - (n - 1));
        for (std::size_t i = 0; i + n <= history.size(); ++i)
            if (std::equal(tail.begin(), tail.end(), history.begin() + static_cast<std::ptrdiff_t>(i)))
                logits[history[i + n - 1]] = BANNED;
    }
}

std::vector<Hypothesis> search(StepModel& model, int sources, int start_id, int end_id, const SearchOptions& opts) {
    const int vocabulary = model.vocabulary_size();
    assert(sources >= 0);
    assert(start_id >= 0 && start_id < vocabulary && end_id >= 0 && end_id < vocabulary);
    const int beam = std::max(1, opts.beam);
    std::vector<Hypothesis> best(static_cast<std::size_t>(sources));
    std::vector<std::vector<Hypothesis>> finished(static_cast<std::size_t>(sources));

    std::vector<Row> rows(static_cast<std::size_t>(sources));
    for (int s = 0; s < sources; ++s) rows[s].source = s;
    std::vector<int> ids(rows.size(), start_id), parents, source_of(rows.size());
    std::vector<float> logits, sums;
    std::vector<std::int32_t> order;
    std::vector<int> greedy;
    std::vector<Candidate> candidates, live;
    std::vector<Row> next;
    std::vector<int> next_ids, next_parents;

    auto finish = [&](const Row& row, int token, float score, int step) {
        Hypothesis h{row.history, normalized(score, step + 1, opts.length_penalty)};
        if (token != end_id) h.ids.push_back(token);
        finished[row.source].push_back(std::move(h));
    };

    for (int step = 0; step < opts.max_decoding_length && !rows.empty(); ++step) {
        for (std::size_t r = 0; r < rows.size(); ++r) source_of[r] = rows[r].source;
        model.step(step, ids, parents, source_of, logits);
        assert(logits.size() == rows.size() * static_cast<std::size_t>(vocabulary));
        greedy.resize(rows.size());
        const auto row_count = static_cast<std::ptrdiff_t>(rows.size());
#pragma omp parallel for if (row_count > 1)
        for (std::ptrdiff_t r = 0; r < row_count; ++r) {
            std::span<float> row(logits.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(vocabulary),
                                 static_cast<std::size_t>(vocabulary));
            process_logits(row, rows[static_cast<std::size_t>(r)].history, step, end_id, opts);
            if (beam == 1) greedy[static_cast<std::size_t>(r)] = best_token(row.data(), vocabulary);
            log_softmax(row.data(), row.size());
        }
        const bool last_step = step + 1 == opts.max_decoding_length;

        next.clear();
        next_ids.clear();
        next_parents.clear();
        auto extend = [&](const Candidate& c) {
            Row row = rows[c.row];
            row.history.push_back(c.token);
            row.score = c.score;
            next.push_back(std::move(row));
            next_ids.push_back(c.token);
            next_parents.push_back(c.row);
        };

        for (int first = 0; first < static_cast<int>(rows.size());) {
            const int source = rows[first].source;
            int last = first;
            while (last < static_cast<int>(rows.size()) && rows[last].source == source) ++last;
            if (beam == 1) {
                const int token = greedy[static_cast<std::size_t>(first)];
                const float lp = logits[static_cast<std::size_t>(first) * static_cast<std::size_t>(vocabulary) +
                                        static_cast<std::size_t>(token)];
                candidates.assign(1, {first, token, rows[first].score + lp});
            } else {
                top(logits, rows, first, last, vocabulary, 2 * beam, sums, order, candidates);
            }
            // The first `beam` candidates: an end token finishes a hypothesis, and the next
            // candidate that does not end takes its place.
            std::size_t spare = static_cast<std::size_t>(beam);
            live.clear();
            for (std::size_t k = 0; k < std::min(candidates.size(), static_cast<std::size_t>(beam)); ++k) {
                const auto& c = candidates[k];
                if (c.token != end_id && !last_step) {
                    live.push_back(c);
                    continue;
                }
                finish(rows[c.row], c.token, c.score, step);
                while (spare < candidates.size() && candidates[spare].token == end_id) ++spare;
                if (spare < candidates.size() && !last_step) live.push_back(candidates[spare++]);
            }
            auto& done = finished[source];
            if (static_cast<int>(done.size()) >= beam || last_step || live.empty()) {
                const auto winner = std::max_element(done.begin(), done.end(),
                                                     [](const auto& a, const auto& b) { return a.score < b.score; });
                if (winner != done.end()) best[source] = std::move(*winner);
            } else {
                for (const auto& c : live) extend(c);
            }
            first = last;
        }
        std::swap(rows, next);
        std::swap(ids, next_ids);
        std::swap(parents, next_parents);
        source_of.resize(rows.size());
    }
    return best;
}

}  // namespace tirven::nmt
