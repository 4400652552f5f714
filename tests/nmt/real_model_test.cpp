// The converted OPUS-MT model of models/en-tr, when scripts/fetch-models could get it,
// against the reference on a handful of sentences.

#include <gtest/gtest.h>

#include <fstream>

#include "nmt/python.h"
#include "nmt/runner.h"

namespace tirven::nmt {
namespace {

// Translates eight English sentences with the converted model and requires the same output pieces
// as the reference, at beam 1 and 2. A Python script first cuts the sentences into pieces, and
// both sides get the same pieces, so a difference can only arise in translation. The test is
// skipped when the model or its tokenizer folder is absent.
TEST(RealModel, TranslatesLikeTheReference) {
    const auto models = testing::source_dir() / "models";
    if (!std::filesystem::exists(models / "en-tr" / "model.bin") || !std::filesystem::exists(models / "en-tr-tok"))
        GTEST_SKIP() << "models/en-tr is missing (scripts/fetch-models could not get it)";
    const auto sentences = testing::temp_dir("real") / "sentences.txt";
    // The temporary stream closes with this statement, so the script started next reads the
    // complete file.
    std::ofstream(sentences) << "Tom is my best friend.\n"
                                "I'll never forget that year.\n"
                                "Where did you put the keys?\n"
                                "The train leaves at seven o'clock tomorrow morning.\n"
                                "She didn't want to talk about it.\n"
                                "Can you help me carry these boxes upstairs?\n"
                                "We should have left earlier.\n"
                                "Hello!\n";
    const auto sources = nlohmann::json::parse(testing::run(testing::python() + " " + testing::script("pieces.py") + " " +
                                                            testing::quote(models / "en-tr-tok") + " < " +
                                                            testing::quote(sentences)))
                             .get<testing::Batch>();
    Runner runner(models / "en-tr", 2);
    for (int beam : {1, 2}) {
        SearchOptions opts;
        opts.beam = beam;
        const auto ours = runner.translate_batch(sources, opts);
        const auto theirs = testing::reference(models / "en-tr", beam, 2, sources);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            // Checked apart from the comparison, because two empty results would count as equal.
            EXPECT_FALSE(ours[i].empty()) << i;
            EXPECT_EQ(ours[i], theirs[i]) << "sentence " << i << ", beam " << beam;
        }
    }
}

}  // namespace
}  // namespace tirven::nmt
