/*
 * Prepares text for the translation model and turns its output back into text. The constructor
 * loads two SentencePiece models and a vocabulary, each through reading(), so a failure names the
 * file concerned. After that tokens() uses the source model and the vocabulary, while detok() uses
 * only the target model.
 */
#include "engine/marian_tok.h"

#include "engine/model_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tirven::engine {
namespace {

// SentencePiece reports errors as a status value; this turns a bad one into an exception that
// reading() can catch.
void check(const sentencepiece::util::Status& status, const std::string& what) {
    if (!status.ok()) throw std::runtime_error(what + ": " + status.ToString());
}

// Runs `read` of `file`; whatever the library says of it goes to the log, the user's words up.
template <typename F>
void reading(const std::filesystem::path& file, F read) {
    try {
        read();
    } catch (const std::exception& e) {
        throw std::runtime_error(broken_model_message(file, e.what()));
    }
}

}  // namespace

MarianTok::MarianTok(const std::filesystem::path& folder) {
    const auto source = folder / "source.spm", target = folder / "target.spm", vocab_path = folder / "vocab.json";
    reading(source, [&] { check(src_.Load(source.string()), source.string()); });
    reading(target, [&] { check(tgt_.Load(target.string()), target.string()); });
    reading(vocab_path, [&] {
        std::ifstream in(vocab_path, std::ios::binary);
        if (!in) throw std::runtime_error(vocab_path.string() + ": cannot be opened");
        const auto vocab = nlohmann::json::parse(in);
        if (!vocab.is_object()) throw std::runtime_error(vocab_path.string() + ": not a JSON object");
        // Only the keys are kept, as membership is all that is asked of the vocabulary.
        for (const auto& item : vocab.items()) vocab_.insert(item.key());
    });
}

std::vector<std::string> MarianTok::tokens(std::string_view text) const {
    std::vector<std::string> pieces;
    check(src_.Encode(text, &pieces), "source.spm");
    for (auto& p : pieces)
        if (!vocab_.contains(p)) p = "<unk>";
    // Added after the vocabulary check, so the end mark is never replaced by "<unk>".
    pieces.emplace_back("</s>");
    return pieces;
}

std::string MarianTok::detok(const std::vector<std::string>& pieces) const {
    std::vector<std::string> kept;
    // Special pieces are dropped wherever they stand, before decoding, so they cannot show up in
    // the text.
    std::copy_if(pieces.begin(), pieces.end(), std::back_inserter(kept),
                 [](const std::string& p) { return std::find(SPECIAL.begin(), SPECIAL.end(), p) == SPECIAL.end(); });
    std::string text;
    check(tgt_.Decode(kept, &text), "target.spm");
    return text;
}

}  // namespace tirven::engine
