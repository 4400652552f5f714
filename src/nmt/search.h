#pragma once
// Greedy and beam search over a step model, with the logit rules of the translator:
// no end token below the minimum length, a repetition penalty, an n-gram ban.

#include <cstdint>
#include <span>
#include <vector>

namespace tirven::nmt {

// One decoding step for a set of rows: row r continues the row parents[r] of the
// previous step (parents is empty at step 0) and translates source sources[r].
class StepModel {
public:
    virtual ~StepModel() = default;
    virtual int vocabulary_size() const = 0;
    // logits: [rows, vocabulary], raw scores of the next token.
    virtual void step(int step, std::span<const int> ids, std::span<const int> parents, std::span<const int> sources,
                      std::vector<float>& logits) = 0;
};

struct SearchOptions {
    int beam = 2;                     // 1: greedy search
    int max_decoding_length = 160;    // tokens generated at most, the end token included
    int min_decoding_length = 1;      // the end token is banned below this length
    float repetition_penalty = 1.1f;  // 1: off
    int no_repeat_ngram_size = 4;     // 0: off
    float length_penalty = 1.f;       // final score = sum of log-probabilities / length^penalty
    int max_batch_size = 16;          // sources per model run
};

struct Hypothesis {
    std::vector<int> ids;  // without the end token
    float score = 0.f;
};

// Best hypothesis of each source; the model has already been given the sources.
std::vector<Hypothesis> search(StepModel& model, int sources, int start_id, int end_id, const SearchOptions& opts);

// The indices of the `count` largest scores, largest first, as std::partial_sort over the
// indices with a greater-than comparison ranks them (with libstdc++'s ties).
void best_indices(std::span<const float> scores, std::size_t count, std::vector<std::int32_t>& out);

// The rules applied to one row of raw logits before the log-softmax; history holds the
// tokens generated so far by that row.
void process_logits(std::span<float> logits, std::span<const int> history, int step, int end_id, const SearchOptions& opts);

}  // namespace tirven::nmt
