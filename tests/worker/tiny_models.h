#pragma once
// A translation model generated for a test: a tokenizer trained on the test's English and a random
// model over its pieces, in a temporary folder.
#include "engine/spm_fixture.h"
#include "nmt/python.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <string>

namespace tirven::testing {

struct TinyModels {
    TempDir dir;
    std::filesystem::path tok = dir / "en-tr-tok";
    std::filesystem::path model = dir / "en-tr";

    explicit TinyModels(const std::string& english) {
        std::filesystem::create_directories(tok);
        // Roomy vocabularies: the trainer keeps the characters it has seen in this process.
        train_spm(tok / "source", english, 150);
        train_spm(tok / "target", TR_CORPUS, 150);
        auto pieces = spm_pieces(tok / "source.spm");
        pieces.merge(spm_pieces(tok / "target.spm"));
        SpmFolder::write_vocab_to(tok, pieces);
        nmt::testing::run(nmt::testing::python() + " " +
                          nmt::testing::quote(nmt::testing::source_dir() / "tests" / "engine" / "tiny_marian.py") + " " +
                          nmt::testing::quote(tok / "vocab.json") + " " + nmt::testing::quote(model) + " --seed 7 --end-bias 2");
    }
};

}  // namespace tirven::testing
