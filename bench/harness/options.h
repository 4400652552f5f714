#pragma once
// Options that several benchmarks read alike.
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace tirven::bench {

// The thread counts of a --threads option: "1,2" gives {1, 2}.
inline std::vector<int> thread_counts(const std::string& list) {
    std::vector<int> counts;
    for (const auto& t : QString::fromStdString(list).split(u',')) counts.push_back(t.toInt());
    return counts;
}

// The translation model's folders: as given, or taken from --tok DIR and --model DIR, or from a
// converted bench/nmt/random_model.py folder (--random-model DIR: DIR/tok and DIR/ct2).
struct ModelFolders {
    std::filesystem::path tok, model;

    // Takes `option` with its `value` when it is one of those three; false for any other option.
    bool take(const std::string& option, const std::string& value) {
        if (option == "--tok") tok = value;
        else if (option == "--model")
            model = value;
        else if (option == "--random-model") {
            model = std::filesystem::path(value) / "ct2";
            tok = std::filesystem::path(value) / "tok";
        } else
            return false;
        return true;
    }

    // True when the folders hold a model and its tokenizer.
    bool present() const { return std::filesystem::exists(model / "model.bin") && std::filesystem::exists(tok / "source.spm"); }
};

}  // namespace tirven::bench
