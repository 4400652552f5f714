// The runner against the reference wheel on the same model folders.

#include <gtest/gtest.h>

#include <random>

#include "nmt/python.h"
#include "nmt/runner.h"

namespace tirven::nmt {
namespace {

using testing::Batch;

// Compares the runner's translations with those of the reference implementation on small random
// models that a script generates. The same sources, beam and thread count go to both, and the
// resulting pieces must be equal. Other tests cover the limits: overlong sources, positions past
// the table and unknown pieces. The numbered pieces made here are the ordinary words of those
// models' vocabularies.
std::string word(int i) {
    return "\u2581w" + std::to_string(i);
}

// Sources of the translator's form, of many lengths, with the special cases mixed in.
Batch sample_sources(unsigned seed, int count, int words) {
    std::mt19937 rng(seed);
    // The special cases are a lone end token, a source without words, an entirely empty one, and
    // one with a piece the vocabulary lacks. They come first, so they share a batch with longer
    // sources.
    Batch out = {{"</s>"}, {">>tur<<", "</s>"}, {}, {"zzz", word(3), "</s>"}};
    for (int i = 0; i < count; ++i) {
        std::vector<std::string> s = {">>tur<<"};
        // Between 1 and 40 words, so sources of very different lengths are translated in one call.
        const int n = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < n; ++k) s.push_back(word(static_cast<int>(rng() % static_cast<unsigned>(words))));
        s.push_back("</s>");
        out.push_back(s);
    }
    return out;
}

std::filesystem::path random_model(const std::string& name, const std::string& options) {
    auto dir = testing::temp_dir(name);
    testing::run(testing::python() + " " + testing::script("marian_model.py") + " --ct2 " + testing::quote(dir) + " " + options);
    return dir;
}

struct TinyCase {
    const char* name;
    const char* options;
};

class TinyModel : public ::testing::TestWithParam<TinyCase> {};

TEST_P(TinyModel, TranslatesLikeTheReference) {
    const auto dir = random_model(GetParam().name, GetParam().options);
    const auto sources = sample_sources(7, 30, 100);  // two sub-batches
    for (int threads : {1, 3}) {
        // One runner serves both beams, so the second call also shows that nothing left from the
        // first changes the result.
        Runner runner(dir, threads);
        for (int beam : {1, 2}) {
            SearchOptions opts;
            opts.beam = beam;
            const auto ours = runner.translate_batch(sources, opts);
            const auto theirs = testing::reference(dir, beam, threads, sources);
            // Stops the test on a mismatch, because the loop below indexes both lists by the size
            // of the first.
            ASSERT_EQ(ours.size(), theirs.size());
            for (std::size_t i = 0; i < ours.size(); ++i)
                EXPECT_EQ(ours[i], theirs[i]) << "source " << i << ", beam " << beam << ", threads " << threads;
        }
    }
}

// The last argument names each test after its case. The same name becomes the model's folder, so
// names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, TinyModel,
                         ::testing::Values(TinyCase{"int8", "--seed 3 --final-bias --end-bias 12"},
                                           TinyCase{"float32_quantised_at_load", "--seed 4 --end-bias 12 --quantization float32"},
                                           TinyCase{"deeper_odd_width",
                                                    "--seed 5 --encoder-layers 3 --decoder-layers 1 --d-model 96 "
                                                    "--heads 6 --ffn 80 --end-bias 10"},
                                           TinyCase{"flat_and_long",
                                                    "--seed 6 --d-model 128 --heads 2 --ffn 128 --vocab 1000 "
                                                    "--embedding-std 0.05"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Runner, LongSourcesAreCutKeepingTheEndToken) {
    const auto dir = random_model("long", "--seed 6 --positions 1100 --end-bias 12");
    Batch sources;
    // With the end token these are 1024, 1025, 1026 and 1091 pieces, so the first just fits and
    // the rest are cut. All stay below the 1100 positions of the model, so the table is not what
    // limits them.
    for (int n : {1023, 1024, 1025, 1090}) {
        std::vector<std::string> s;
        for (int k = 0; k < n; ++k) s.push_back(word(k % 97));
        s.push_back("</s>");
        sources.push_back(s);
    }
    Runner runner(dir, 2);
    SearchOptions opts;
    // Cut to the first 1023 words and the end token, the longer ones equal the first.
    const auto ours = runner.translate_batch(sources, opts);
    for (std::size_t i = 1; i < ours.size(); ++i) EXPECT_EQ(ours[i], ours[0]) << i;
    // The options are left at their defaults, so the default beam has to agree with the 2 passed
    // to the reference.
    EXPECT_EQ(ours, testing::reference(dir, 2, 2, sources));
}

TEST(Runner, PositionsPastTheTableAreErrors) {
    // As in the reference: a source or a decoding longer than the position table.
    const auto dir = random_model("short_positions", "--seed 6 --positions 16");
    Runner runner(dir, 1);
    SearchOptions opts;
    opts.max_decoding_length = 16;
    // Seventeen pieces against a table of 16 must fail, and the next line shows that exactly 16
    // are accepted.
    EXPECT_THROW(runner.translate_batch({std::vector<std::string>(17, word(1))}, opts), std::runtime_error);
    EXPECT_NO_THROW(runner.translate_batch({std::vector<std::string>(16, word(1))}, opts));
    // Positions count from 0, so the table ends at 15 and a seventeenth decoding step would need
    // position 16, the number in the message.
    opts.max_decoding_length = 17;
    try {
        runner.translate_batch({{word(1), "</s>"}}, opts);
        ADD_FAILURE() << "no error past the positions";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No position encodings are defined for positions >= 16, but got position 16");
    }
}

TEST(Runner, UnknownPiecesStandForTheUnknownToken) {
    const auto dir = random_model("unknown", "--seed 8 --end-bias 12");
    Runner runner(dir, 1);
    EXPECT_TRUE(runner.has_token(">>tur<<"));
    EXPECT_TRUE(runner.has_token("<unk>"));
    EXPECT_FALSE(runner.has_token("zzz"));
    EXPECT_FALSE(runner.has_token("<pad>"));  // left out of the converted vocabulary
    const auto out = runner.translate_batch({{"zzz", word(2), "</s>"}, {"<unk>", word(2), "</s>"}}, SearchOptions{});
    // The two sources differ only in their first piece, so equal output means that zzz was read as
    // <unk>.
    EXPECT_EQ(out[0], out[1]);
}

}  // namespace
}  // namespace tirven::nmt
