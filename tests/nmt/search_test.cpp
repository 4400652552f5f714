/*
 * Checks logit processing, greedy and beam search, and the choice of the best indices, against
 * tables worked by hand or plain reference loops. The search tests feed `search` a scripted model
 * whose logits depend on the source and on the tokens chosen so far. That history is rebuilt from
 * the ids and parents the search passes in, so a wrong parent, source or row order changes the
 * logits and with them the result. Expected scores come from a separate log-softmax here, not from
 * the search itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <random>

#include "nmt/search.h"

namespace tirven::nmt {
namespace {

constexpr int END = 0;
constexpr float INF = std::numeric_limits<float>::infinity();

// A step model whose logits are a function of the source, the tokens generated so far
// (rebuilt from ids and parents, as a real decoder's cache would be) and the step.
class Scripted : public StepModel {
public:
    using Script = std::function<std::vector<float>(int source, const std::vector<int>& history)>;
    Scripted(int vocabulary, Script script) : vocabulary_(vocabulary), script_(std::move(script)) {}

    int vocabulary_size() const override { return vocabulary_; }

    // Step 0 starts every row with an empty history and ignores ids and parents, so one model can
    // serve several searches in turn. From step 1 on, parents index the rows of the previous call,
    // which ties the calls to step order.
    void step(int step, std::span<const int> ids, std::span<const int> parents, std::span<const int> sources,
              std::vector<float>& logits) override {
        // Built apart from rows_, since two new rows may share one parent and a row may take over
        // an index that another still has to read.
        std::vector<std::vector<int>> next(ids.size());
        for (std::size_t r = 0; r < ids.size(); ++r) {
            if (step > 0) {
                // at() throws for a parent outside the previous batch; a negative one turns into a
                // huge index and throws as well.
                next[r] = rows_.at(static_cast<std::size_t>(parents[r]));
                next[r].push_back(ids[r]);
            }
        }
        rows_ = next;
        logits.clear();
        // One flat buffer, row after row: row r starts at r * vocabulary as long as the script
        // returns one logit per token.
        for (std::size_t r = 0; r < ids.size(); ++r) {
            auto l = script_(sources[r], rows_[r]);
            logits.insert(logits.end(), l.begin(), l.end());
        }
        ++steps;
    }

    // Counts calls over the model's whole life; a second search adds to it.
    int steps = 0;

private:
    int vocabulary_;
    Script script_;
    // The history behind each row of the latest step, in batch order.
    std::vector<std::vector<int>> rows_;
};

// Switches both repetition rules off and leaves the other options at their defaults, on which the
// tests below rely for the limit of 160 tokens and for scores that are means.
SearchOptions plain(int beam) {
    SearchOptions o;
    o.beam = beam;
    o.repetition_penalty = 1.f;
    o.no_repeat_ngram_size = 0;
    return o;
}

// Log-softmax. Subtracting the largest logit first makes the largest exponential 1, so nothing
// overflows. A banned -INF adds 0 to the sum and stays -INF, but at least one entry has to be
// finite.
std::vector<float> logp(std::vector<float> logits) {
    float max = -INF;
    for (float v : logits) max = std::max(max, v);
    double sum = 0;
    for (float v : logits) sum += std::exp(v - max);
    for (float& v : logits) v -= max + static_cast<float>(std::log(sum));
    return logits;
}

TEST(ProcessLogits, PenaltyBansAndOrder) {
    struct Case {
        const char* name;
        std::vector<int> history;
        int step;
        SearchOptions opts;
        std::vector<float> in, want;
    };
    // At 1.1, a logit of 2.2 becomes 2 and -1 becomes -1.1. Applied again for the second
    // occurrence of the token, 2.2 would fall to about 1.82.
    SearchOptions rp = plain(2);
    rp.repetition_penalty = 1.1f;
    SearchOptions ngram = plain(2);
    // With size 4 the last three tokens are looked up in the history. In the row for every
    // continuation, 1 2 3 was followed by 4 and later by 2, so both of these are banned.
    ngram.no_repeat_ngram_size = 4;
    SearchOptions both = ngram;
    both.repetition_penalty = 1.1f;
    const std::vector<Case> cases = {
        {"end banned at step 0", {}, 0, plain(2), {1, 2, 3}, {-INF, 2, 3}},
        {"end allowed from step 1", {1}, 1, plain(2), {1, 2, 3}, {1, 2, 3}},
        {"positive divided, negative multiplied, once per distinct token",
         {1, 2, 2, 1},
         4,
         rp,
         {0.5f, 2.2f, -1.f, 4.f},
         {0.5f, 2.f, -1.1f, 4.f}},
        {"penalty leaves an unseen end token alone", {3}, 1, rp, {2.f, 0.f, 0.f, 3.3f}, {2.f, 0.f, 0.f, 3.f}},
        {"token completing a repeated 4-gram", {1, 2, 3, 1, 2, 3}, 6, ngram, {0, 1, 1, 1, 1}, {0, -INF, 1, 1, 1}},
        {"every continuation of the 3-gram",
         {1, 2, 3, 4, 1, 2, 3, 2, 1, 2, 3},
         11,
         ngram,
         {0, 1, 1, 1, 1},
         {0, 1, -INF, 1, -INF}},
        {"3-gram repeats are allowed", {1, 2, 1, 2}, 4, ngram, {0, 1, 1, 1}, {0, 1, 1, 1}},
        {"no ban before the first 4-gram", {1, 1, 1}, 3, ngram, {0, 1, 1}, {0, 1, 1}},
        {"a 4-gram of one token", {1, 1, 1, 1}, 4, ngram, {0, 1, 1}, {0, -INF, 1}},
        {"ban and penalty together", {1, 2, 3, 1, 2, 3}, 6, both, {0, 2.2f, -1.f, 1.1f}, {0, -INF, -1.1f, 1.f}},
    };
    for (const auto& c : cases) {
        auto v = c.in;
        process_logits(v, c.history, c.step, END, c.opts);
        // Fatal, because the loop below indexes want by the size of v.
        ASSERT_EQ(v.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(v[i], c.want[i]) << c.name << " at " << i;
    }
}

// Logits from a table per history; elsewhere token 1 leads and the end token is last.
Scripted::Script table(int vocabulary, std::map<std::vector<int>, std::vector<float>> rows) {
    return [vocabulary, rows](int, const std::vector<int>& h) {
        auto it = rows.find(h);
        if (it != rows.end()) return it->second;
        // The row for histories outside the table: a path that gets there goes on with token 1
        // until the length limit. Needs a vocabulary of two or more.
        std::vector<float> l(static_cast<std::size_t>(vocabulary), 0.f);
        l[0] = -1.f;
        l[1] = 0.1f;
        return l;
    };
}

TEST(Search, GreedyFollowsTheBestTokenAndScoresTheMean) {
    Scripted model(4, table(4, {{{}, {5, 1, 3, 0}}, {{2}, {0, 4, 1, 0}}, {{2, 1}, {6, 0, 0, 0}}}));
    auto out = search(model, 1, END, END, plain(1));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].ids, (std::vector<int>{2, 1}));  // the end token is banned at step 0
    // The ban comes before the softmax, so step 0 is normalised over three tokens. The end token's
    // log-probability counts too: two tokens and the end make the divisor 3.
    const float sum = logp({-INF, 1, 3, 0})[2] + logp({0, 4, 1, 0})[1] + logp({6, 0, 0, 0})[0];
    EXPECT_NEAR(out[0].score, sum / 3, 1e-5);
    EXPECT_EQ(model.steps, 3);
}

TEST(Search, GreedyRanksTheLogitsNotTheRunningScore) {
    // After 120 flat steps the running score is about -132, where two log-probabilities
    // 2e-6 apart add up to the same sum; the larger logit still wins.
    Scripted model(4, [](int, const std::vector<int>& h) {
        // Each flat step costs about ln 3 = 1.0986, and 120 of them about 131.8. Floats of that
        // size lie about 1.5e-5 apart, too coarse to hold a difference of 2e-6.
        if (h.size() < 120) return std::vector<float>{-9, 0, 0, 0};
        if (h.size() == 120) return std::vector<float>{-9, 0.1f, 0.100002f, -9};
        return std::vector<float>{9, 0, 0, 0};
    });
    auto out = search(model, 1, END, END, plain(1));
    ASSERT_EQ(out[0].ids.size(), 121u);
    EXPECT_EQ(out[0].ids.back(), 2);
}

TEST(Search, StopsAtTheMaximumLength) {
    for (int beam : {1, 2}) {
        Scripted model(3, [](int, const std::vector<int>&) { return std::vector<float>{-5, 1, 0}; });
        auto opts = plain(beam);
        auto out = search(model, 1, END, END, opts);
        EXPECT_EQ(out[0].ids.size(), 160u) << beam;
        // Read before the second search, which would add its own steps. A sentence cut off at the
        // limit has no end token, so steps and tokens are equal in number.
        EXPECT_EQ(model.steps, 160) << beam;
        opts.max_decoding_length = 7;
        EXPECT_EQ(search(model, 1, END, END, opts)[0].ids.size(), 7u) << beam;
    }
}

TEST(Search, BeamFindsTheBetterPathThatGreedyMisses) {
    // Greedy takes 1 then meets a flat row; the beam keeps 2, whose end is certain.
    auto script = table(3, {{{}, {0, 2, 1.8f}}, {{2}, {9, 0, 0}}});
    Scripted greedy(3, script), beam(3, script);
    EXPECT_EQ(search(greedy, 1, END, END, plain(1))[0].ids.size(), 160u);
    EXPECT_EQ(search(beam, 1, END, END, plain(2))[0].ids, (std::vector<int>{2}));
}

TEST(Search, FinishedHypothesesAreReplacedAndNormalisedByLength) {
    // Step 0: 1 and 2. Step 1 after 1: the end token is best, so [1] finishes and the
    // next candidate that does not end ([1 3], not [2 end]) takes its place. [2 end] was
    // only a spare candidate, so it never finishes. The sentence is done once two
    // hypotheses have finished; the longer one wins on its mean.
    auto script = table(
        4, {{{}, {0, 3, 2.9f, 0}}, {{1}, {4, 0, 0, 3.9f}}, {{2}, {1, 0, 0, 0}}, {{1, 3}, {9, 0, 0, 0}}, {{1, 1}, {9, 0, 0, 0}}});
    Scripted model(4, script);
    auto out = search(model, 1, END, END, plain(2));
    // In numbers: [1] has (-0.670 - 0.663) / 2 = -0.667, [1 3] has (-0.670 - 0.763 - 0.000) / 3 =
    // -0.478.
    const auto s0 = logp({-INF, 3, 2.9f, 0}), s1 = logp({4, 0, 0, 3.9f}), s2 = logp({9, 0, 0, 0});
    const float short_one = (s0[1] + s1[0]) / 2, long_one = (s0[1] + s1[3] + s2[0]) / 3;
    ASSERT_GT(long_one, short_one);
    EXPECT_EQ(out[0].ids, (std::vector<int>{1, 3}));
    EXPECT_NEAR(out[0].score, long_one, 1e-5);

    auto unnormalised = plain(2);
    // With 0 the score is the plain sum, and the order turns round: -1.334 for [1] against -1.434
    // for [1 3].
    unnormalised.length_penalty = 0.f;
    Scripted again(4, script);
    auto raw = search(again, 1, END, END, unnormalised);
    EXPECT_EQ(raw[0].ids, (std::vector<int>{1}));
    EXPECT_NEAR(raw[0].score, s0[1] + s1[0], 1e-5);
}

TEST(Search, BeamOneIsGreedy) {
    // A pseudo-random script, with the penalties on, over several sources.
    auto script = [](int source, const std::vector<int>& h) {
        std::vector<float> l(7);
        // Unsigned arithmetic wraps, so the script gives the same logits for the same source and
        // history on each call. The replay below depends on that.
        unsigned x = 2166136261u ^ static_cast<unsigned>(source);
        for (int t : h) x = (x ^ static_cast<unsigned>(t)) * 16777619u;
        for (std::size_t i = 0; i < l.size(); ++i) {
            x = x * 1103515245u + 12345u;
            l[i] = static_cast<float>((x >> 8) % 1000) / 200.f - 2.f;
        }
        // Makes the sentences end. Before penalties the logits lie in -2 to 2.995; after 30 tokens
        // the end token has gained 5 and is at least 3.
        l[0] += static_cast<float>(h.size()) / 6.f;
        return l;
    };
    SearchOptions opts;
    opts.beam = 1;
    Scripted model(7, script);
    auto out = search(model, 5, END, END, opts);
    // The reference is replayed one source at a time, while the search had all five in one batch;
    // any mixing of rows between sources would show.
    for (int s = 0; s < 5; ++s) {
        std::vector<int> h;
        float sum = 0;
        for (int step = 0; step < opts.max_decoding_length; ++step) {
            auto l = script(s, h);
            process_logits(l, h, step, END, opts);
            auto lp = logp(l);
            int best = 0;
            for (int t = 1; t < 7; ++t)
                if (lp[t] > lp[best]) best = t;
            sum += lp[best];
            if (best == END) break;
            h.push_back(best);
        }
        EXPECT_EQ(out[s].ids, h) << s;
        // The end token counts in the divisor unless the limit cut the sentence: 12 tokens and an
        // end give 13, 160 tokens without one give 160.
        EXPECT_NEAR(out[s].score, sum / static_cast<float>(h.size() + (h.size() < 160 ? 1 : 0)), 1e-4) << s;
    }
}

TEST(Search, SourcesOfABatchFinishApart) {
    // Source 0 ends at once, source 1 after three tokens; rows of the finished source
    // leave the batch and the other keeps its own history.
    auto script = [](int source, const std::vector<int>& h) {
        // The model tells sources apart by the number passed with each row. If the remaining row
        // were renumbered 0 once source 0 is done, it would get this branch and end too early.
        if (source == 0) return h.empty() ? std::vector<float>{0, 5, 0} : std::vector<float>{9, 0, 0};
        return h.size() < 3 ? std::vector<float>{-20, 4, 5} : std::vector<float>{9, 0, 0};
    };
    for (int beam : {1, 2}) {
        Scripted model(3, script);
        auto out = search(model, 2, END, END, plain(beam));
        EXPECT_EQ(out[0].ids, (std::vector<int>{1})) << beam;
        EXPECT_EQ(out[1].ids, (std::vector<int>{2, 2, 2})) << beam;
    }
}

// partial_sort is not stable and the standard leaves the order of ties open, so the match is with
// the library the test is built with. A change to best_indices has to keep the order of ties, not
// just the scores.
TEST(BestIndices, RankAsPartialSortDoesWithItsTies) {
    std::mt19937 rng(5);
    // Sizes 1 and 3 are below some of the counts; then all n indices are expected, not count of
    // them.
    for (std::size_t n : {1u, 3u, 4u, 5u, 9u, 100u, 114118u})
        for (std::size_t count : {1u, 2u, 4u, 8u})
            for (int distinct : {2, 5, 1000}) {
                // Few distinct values make ties everywhere; banned scores among them.
                std::vector<float> scores(n);
                for (auto& s : scores)
                    s = rng() % 7 == 0 ? -std::numeric_limits<float>::infinity()
                                       : static_cast<float>(static_cast<int>(rng() % static_cast<unsigned>(distinct)));
                std::vector<std::int32_t> expected(n);
                std::iota(expected.begin(), expected.end(), 0);
                const auto k = std::min(n, count);
                std::partial_sort(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(k), expected.end(),
                                  [&](std::int32_t a, std::int32_t b) { return scores[a] > scores[b]; });
                expected.resize(k);
                std::vector<std::int32_t> got;
                best_indices(scores, count, got);
                EXPECT_EQ(got, expected) << n << " scores, " << count << " best, " << distinct << " values";
            }
}

}  // namespace
}  // namespace tirven::nmt
