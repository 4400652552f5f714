#include "nmt/search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

#include "nmt/kernels.h"

namespace tirven::nmt {

namespace {

constexpr float kBanned = -std::numeric_limits<float>::infinity();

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

// The best `count` candidates over the given rows, best first; ties go to the lower row and token.
std::vector<Candidate> top(const std::vector<float>& logp, const std::vector<Row>& rows, int first, int last,
                           int vocabulary, int count) {
    std::vector<Candidate> all;
    all.reserve(static_cast<std::size_t>((last - first) * vocabulary));
    for (int r = first; r < last; ++r) {
        const float* lp = logp.data() + static_cast<std::size_t>(r) * vocabulary;
        for (int t = 0; t < vocabulary; ++t)
            if (lp[t] != kBanned) all.push_back({r, t, rows[r].score + lp[t]});
    }
    const auto n = std::min<std::size_t>(all.size(), static_cast<std::size_t>(count));
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n), all.end(),
                      [](const Candidate& a, const Candidate& b) {
                          if (a.score != b.score) return a.score > b.score;
                          return a.row != b.row ? a.row < b.row : a.token < b.token;
                      });
    all.resize(n);
    return all;
}

}  // namespace

void process_logits(std::span<float> logits, std::span<const int> history, int step, int end_id,
                    const SearchOptions& opts) {
    if (step < opts.min_decoding_length) logits[end_id] = kBanned;
    if (opts.repetition_penalty != 1.f) {
        std::unordered_set<int> seen(history.begin(), history.end());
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
                logits[history[i + n - 1]] = kBanned;
    }
}

std::vector<Hypothesis> search(StepModel& model, int sources, int start_id, int end_id, const SearchOptions& opts) {
    const int vocabulary = model.vocabulary_size();
    const int beam = std::max(1, opts.beam);
    std::vector<Hypothesis> best(static_cast<std::size_t>(sources));
    std::vector<std::vector<Hypothesis>> finished(static_cast<std::size_t>(sources));

    std::vector<Row> rows(static_cast<std::size_t>(sources));
    for (int s = 0; s < sources; ++s) rows[s].source = s;
    std::vector<int> ids(rows.size(), start_id), parents, source_of(rows.size());
    std::vector<float> logits;

    auto finish = [&](const Row& row, int token, float score, int step) {
        Hypothesis h{row.history, normalized(score, step + 1, opts.length_penalty)};
        if (token != end_id) h.ids.push_back(token);
        finished[row.source].push_back(std::move(h));
    };

    for (int step = 0; step < opts.max_decoding_length && !rows.empty(); ++step) {
        for (std::size_t r = 0; r < rows.size(); ++r) source_of[r] = rows[r].source;
        model.step(step, ids, parents, source_of, logits);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::span<float> row(logits.data() + r * vocabulary, static_cast<std::size_t>(vocabulary));
            process_logits(row, rows[r].history, step, end_id, opts);
            log_softmax(row.data(), row.size());
        }
        const bool last_step = step + 1 == opts.max_decoding_length;

        std::vector<Row> next;
        std::vector<int> next_ids, next_parents;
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
            const int kept = beam == 1 ? 1 : 2 * beam;
            const auto candidates = top(logits, rows, first, last, vocabulary, kept);
            // The first `beam` candidates: an end token finishes a hypothesis, and the next
            // candidate that does not end takes its place.
            std::size_t spare = static_cast<std::size_t>(beam);
            std::vector<Candidate> live;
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
                const auto winner = std::max_element(done.begin(), done.end(), [](const auto& a, const auto& b) {
                    return a.score < b.score;
                });
                if (winner != done.end()) best[source] = std::move(*winner);
            } else {
                for (const auto& c : live) extend(c);
            }
            first = last;
        }
        rows = std::move(next);
        ids = std::move(next_ids);
        parents = std::move(next_parents);
        source_of.resize(rows.size());
    }
    return best;
}

}  // namespace tirven::nmt
