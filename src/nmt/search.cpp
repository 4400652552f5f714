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

// One search: the rows that go on, one per live hypothesis (each source's rows side by side), and
// the buffers of its steps.
class BeamSearch {
public:
    BeamSearch(StepModel& model, int sources, int start_id, int end_id, const SearchOptions& opts)
        : model_(model),
          opts_(opts),
          vocabulary_(model.vocabulary_size()),
          beam_(std::max(1, opts.beam)),
          end_id_(end_id),
          best_(static_cast<std::size_t>(sources)),
          finished_(static_cast<std::size_t>(sources)),
          rows_(static_cast<std::size_t>(sources)) {
        assert(sources >= 0);
        assert(start_id >= 0 && start_id < vocabulary_ && end_id >= 0 && end_id < vocabulary_);
        for (int s = 0; s < sources; ++s) rows_[s].source = s;
        ids_.assign(rows_.size(), start_id);
        source_of_.resize(rows_.size());
    }

    // The best hypothesis of each source.
    std::vector<Hypothesis> run() {
        for (int step = 0; step < opts_.max_decoding_length && !rows_.empty(); ++step) {
            score_rows(step);
            choose_next_rows(step);
        }
        return std::move(best_);
    }

private:
    // The rows' logits from the model, processed and made log-probabilities; at beam 1 each
    // row's best token is taken before the log-softmax.
    void score_rows(int step) {
        for (std::size_t r = 0; r < rows_.size(); ++r) source_of_[r] = rows_[r].source;
        model_.step(step, ids_, parents_, source_of_, logits_);
        assert(logits_.size() == rows_.size() * static_cast<std::size_t>(vocabulary_));
        greedy_.resize(rows_.size());
        const auto row_count = static_cast<std::ptrdiff_t>(rows_.size());
#pragma omp parallel for if (row_count > 1)
        for (std::ptrdiff_t r = 0; r < row_count; ++r) {
            std::span<float> row(logits_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(vocabulary_),
                                 static_cast<std::size_t>(vocabulary_));
            process_logits(row, rows_[static_cast<std::size_t>(r)].history, step, end_id_, opts_);
            if (beam_ == 1) greedy_[static_cast<std::size_t>(r)] = best_token(row.data(), vocabulary_);
            log_softmax(row.data(), row.size());
        }
    }

    // Source by source: its candidates finish hypotheses or go on as the rows of the next step.
    void choose_next_rows(int step) {
        const bool last_step = step + 1 == opts_.max_decoding_length;
        next_.clear();
        next_ids_.clear();
        next_parents_.clear();
        for (int first = 0; first < static_cast<int>(rows_.size());) {
            const int source = rows_[first].source;
            int last = first;
            while (last < static_cast<int>(rows_.size()) && rows_[last].source == source) ++last;
            collect_candidates(first, last);
            keep_beam(step, last_step);
            auto& done = finished_[source];
            if (static_cast<int>(done.size()) >= beam_ || last_step || live_.empty()) {
                const auto winner = std::max_element(done.begin(), done.end(),
                                                     [](const auto& a, const auto& b) { return a.score < b.score; });
                if (winner != done.end()) best_[source] = std::move(*winner);
            } else {
                for (const auto& c : live_) extend(c);
            }
            first = last;
        }
        std::swap(rows_, next_);
        std::swap(ids_, next_ids_);
        std::swap(parents_, next_parents_);
        source_of_.resize(rows_.size());
    }

    // The candidates of one source's rows first..last, best first.
    void collect_candidates(int first, int last) {
        if (beam_ == 1) {
            const int token = greedy_[static_cast<std::size_t>(first)];
            const float lp = logits_[static_cast<std::size_t>(first) * static_cast<std::size_t>(vocabulary_) +
                                     static_cast<std::size_t>(token)];
            candidates_.assign(1, {first, token, rows_[first].score + lp});
        } else {
            top(logits_, rows_, first, last, vocabulary_, 2 * beam_, sums_, order_, candidates_);
        }
    }

    // The first `beam` candidates: an end token finishes a hypothesis, and the next
    // candidate that does not end takes its place.
    void keep_beam(int step, bool last_step) {
        std::size_t spare = static_cast<std::size_t>(beam_);
        live_.clear();
        for (std::size_t k = 0; k < std::min(candidates_.size(), static_cast<std::size_t>(beam_)); ++k) {
            const auto& c = candidates_[k];
            if (c.token != end_id_ && !last_step) {
                live_.push_back(c);
                continue;
            }
            finish(rows_[c.row], c.token, c.score, step);
            while (spare < candidates_.size() && candidates_[spare].token == end_id_) ++spare;
            if (spare < candidates_.size() && !last_step) live_.push_back(candidates_[spare++]);
        }
    }

    void finish(const Row& row, int token, float score, int step) {
        Hypothesis h{row.history, normalized(score, step + 1, opts_.length_penalty)};
        if (token != end_id_) h.ids.push_back(token);
        finished_[row.source].push_back(std::move(h));
    }

    void extend(const Candidate& c) {
        Row row = rows_[c.row];
        row.history.push_back(c.token);
        row.score = c.score;
        next_.push_back(std::move(row));
        next_ids_.push_back(c.token);
        next_parents_.push_back(c.row);
    }

    StepModel& model_;
    const SearchOptions& opts_;
    const int vocabulary_;
    const int beam_;
    const int end_id_;
    std::vector<Hypothesis> best_;
    std::vector<std::vector<Hypothesis>> finished_;  // per source
    std::vector<Row> rows_;
    std::vector<int> ids_, parents_, source_of_;  // the rows' last tokens, parent rows and sources
    std::vector<float> logits_, sums_;
    std::vector<std::int32_t> order_;
    std::vector<int> greedy_;
    std::vector<Candidate> candidates_, live_;
    std::vector<Row> next_;
    std::vector<int> next_ids_, next_parents_;
};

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
    return BeamSearch(model, sources, start_id, end_id, opts).run();
}

}  // namespace tirven::nmt
