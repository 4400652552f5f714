#pragma once
// Tiny SentencePiece models trained in the test: an English source and a Turkish target, both
// covering the Turkish and ASCII letters, digits and common punctuation, and a vocab.json that
// holds every piece of both (or a chosen part of them).
#include "support/temp_dir.h"

#include <sentencepiece_processor.h>
#include <sentencepiece_trainer.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

namespace tirven::testing {

inline void train_spm(const std::filesystem::path& prefix, const std::string& corpus, int vocab_size = 60) {
    const auto input = prefix.string() + ".txt";
    std::ofstream(input) << corpus;
    const auto status = sentencepiece::SentencePieceTrainer::Train(
        "--input=" + input + " --model_prefix=" + prefix.string() + " --vocab_size=" + std::to_string(vocab_size) +
        " --model_type=unigram --character_coverage=1.0 --hard_vocab_limit=false"
        " --bos_id=-1 --eos_id=0 --unk_id=1 --pad_id=2 --eos_piece=</s> --unk_piece=<unk> --pad_piece=<pad>"
        " --minloglevel=2");
    if (!status.ok()) throw std::runtime_error(status.ToString());
    std::filesystem::rename(prefix.string() + ".model", prefix.parent_path() / (prefix.filename().string() + ".spm"));
}

inline std::set<std::string> spm_pieces(const std::filesystem::path& model) {
    sentencepiece::SentencePieceProcessor sp;
    if (!sp.Load(model.string()).ok()) throw std::runtime_error("load " + model.string());
    std::set<std::string> pieces;
    for (int i = 0; i < sp.GetPieceSize(); ++i) pieces.insert(sp.IdToPiece(i));
    return pieces;
}

inline const std::string EN_CORPUS =
    "Hello, how are you?\nStay on me, rookie.\nMove, move, move!\nDamn it, we're pinned down!\n"
    "Private Stone, get down!\nThe bridge is out. We need another way.\nHello there. Hello again.\n";
inline const std::string TR_CORPUS =
    "Merhaba, nasılsın?\nPeşimden ayrılma, çaylak.\nHadi, hadi, hadi!\nLanet olsun, sıkıştık!\n"
    "Er Stone, eğil!\nKöprü yıkılmış. Başka bir yol lazım.\nMerhaba. Yine merhaba.\n";
// Every character of the texts of the tests, so that no piece is unknown.
inline const std::string ALL_CHARS =
    "abcçdefgğhıijklmnoöpqrsştuüvwxyz ABCÇDEFGĞHIİJKLMNOÖPQRSŞTUÜVWXYZ 0123456789 .,;:!?'\"()[]<>-\u2013\n";

// The folder of a tokenizer: source.spm, target.spm, vocab.json.
class SpmFolder {
public:
    SpmFolder() {
        train_spm(dir_ / "source", EN_CORPUS + ALL_CHARS, 150);
        train_spm(dir_ / "target", TR_CORPUS + ALL_CHARS, 150);
        auto all = spm_pieces(dir_ / "source.spm");
        all.merge(spm_pieces(dir_ / "target.spm"));
        write_vocab(all);
    }
    void write_vocab(const std::set<std::string>& pieces) const { write_vocab_to(dir_.path(), pieces); }
    static void write_vocab_to(const std::filesystem::path& dir, const std::set<std::string>& pieces) {
        nlohmann::json v = nlohmann::json::object();
        int id = 0;
        for (const auto& p : pieces) v[p] = id++;
        std::ofstream(dir / "vocab.json") << v.dump();
    }
    const std::filesystem::path& path() const { return dir_.path(); }

private:
    TempDir dir_;
};

}  // namespace tirven::testing
