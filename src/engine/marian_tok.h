#pragma once
// SentencePiece tokenisation for the OPUS-MT English-Turkish model: English text to source
// pieces, the model's Turkish pieces back to text.
#include <sentencepiece_processor.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tirven::engine {

class MarianTok {
public:
    // End of sentence, padding, unknown piece: dropped by detok.
    static constexpr std::array<std::string_view, 3> SPECIAL{"</s>", "<pad>", "<unk>"};

    // Loads "source.spm", "target.spm" and the keys of "vocab.json" from `folder`;
    // throws std::runtime_error (or nlohmann::json::exception) when one cannot be read.
    explicit MarianTok(const std::filesystem::path& folder);

    // The source pieces of UTF-8 `text`, pieces outside the vocabulary as "<unk>", then "</s>".
    std::vector<std::string> tokens(std::string_view text) const;
    // UTF-8 text of target pieces, the special pieces left out.
    std::string detok(const std::vector<std::string>& pieces) const;

    bool in_vocab(const std::string& piece) const { return vocab_.contains(piece); }

private:
    sentencepiece::SentencePieceProcessor src_;
    sentencepiece::SentencePieceProcessor tgt_;
    std::unordered_set<std::string> vocab_;
};

}  // namespace tirven::engine
