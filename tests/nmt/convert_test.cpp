// The converter against the reference's own specification API, and its errors.

#include <gtest/gtest.h>

#include <fstream>

#include "nmt/convert.h"
#include "nmt/python.h"
#include "nmt/runner.h"

namespace tirven::nmt {
namespace {

namespace fs = std::filesystem;

// A random Marian checkpoint in hf/ and the same model converted by the reference's API in ct2/.
fs::path random_checkpoint(const std::string& name, const std::string& options) {
    auto dir = testing::temp_dir(name);
    // The paths are quoted for the shell, while `options` goes in as it is so that it splits into
    // separate arguments.
    testing::run(testing::python() + " " + testing::script("marian_model.py") + " --hf " + testing::quote(dir / "hf") +
                 " --ct2 " + testing::quote(dir / "ct2") + " " + options);
    return dir;
}

// `name` serves as the folder's name and as the test's name, so it must be unique and keep to the
// letters, digits and underscores that GoogleTest accepts.
struct ConvertCase {
    const char* name;
    const char* options;
};

class Converter : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(Converter, WritesTheFolderThatTheReferenceWrites) {
    const auto dir = random_checkpoint(GetParam().name, GetParam().options);
    convert_marian(dir / "hf", dir / "ours");
    // Comparing inside EXPECT_TRUE makes a failure print the file's name and not the contents of
    // two whole model files.
    for (const char* file : {"model.bin", "config.json", "shared_vocabulary.json"})
        EXPECT_TRUE(testing::read_file(dir / "ours" / file) == testing::read_file(dir / "ct2" / file)) << file;
    // The reference loads it and translates as the runner does.
    const testing::Batch sources = {{">>tur<<", "\u2581w1", "\u2581w7", "</s>"}, {"\u2581w3", "</s>"}};
    Runner runner(dir / "ours", 1);
    // Both sides load the folder in ours/, so this checks that the reference accepts the
    // converter's output and that the runner gives the same translations from it.
    EXPECT_EQ(runner.translate_batch(sources, SearchOptions{}), testing::reference(dir / "ours", 2, 1, sources));
}

// odd_shapes gives the encoder and decoder different layer counts and a feed-forward width below
// d_model; its 6 heads divide 96 into 16 each, as the converter demands.
INSTANTIATE_TEST_SUITE_P(Checkpoints, Converter,
                         ::testing::Values(ConvertCase{"safetensors", "--seed 11 --final-bias --end-bias 8"},
                                           ConvertCase{"torch_zip", "--seed 12 --torch --end-bias 8"},
                                           ConvertCase{"own_tables", "--seed 15 --own-tables --end-bias 8"},
                                           ConvertCase{"odd_shapes",
                                                       "--seed 13 --d-model 96 --heads 6 --ffn 80 --encoder-layers 3 "
                                                       "--decoder-layers 1 --vocab 50 --end-bias 10"}),
                         [](const auto& param) { return std::string(param.param.name); });

// One way to spoil a good checkpoint, and the error it must give. `edits` may touch several files:
// "not a zip" has to remove model.safetensors as well, so that the converter turns to
// pytorch_model.bin.
struct Damage {
    const char* name;
    std::vector<std::pair<std::string, std::string>> edits;  // file and its new content; empty: removed
    // Matched anywhere in the error. With no weights at all there is no single file to blame, so
    // that case looks for the folder's name.
    const char* named;                                       // file that the error names
    const char* message;                                     // part of the error
};

TEST(Converter, BadCheckpointsAreClearErrors) {
    const auto dir = random_checkpoint("damaged", "--seed 14 --vocab 30 --d-model 16 --heads 2 --ffn 32");
    const std::string config = testing::read_file(dir / "hf" / "config.json");
    const std::string weights = testing::read_file(dir / "hf" / "model.safetensors");
    // Replaces the first occurrence in the good config. `from` must be in it: otherwise `replace`
    // gets npos and throws std::out_of_range while the table is being built, which fails the test
    // instead of running a case on an unchanged config.
    auto edited = [&](const std::string& from, const std::string& to) {
        auto s = config;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // A safetensors file opens with an eight-byte little-endian header length, so five bytes are
    // too short and ff ff ff 7f announces about 2 GiB of header. Config damage may surface in
    // another file: a d_model of 24 still divides by 2 heads, and the fault shows when the weights
    // turn out to have width 16. With 3 decoder layers the first one absent is number 2, as they
    // count from 0.
    const std::vector<Damage> damages = {
        {"no weights", {{"model.safetensors", ""}}, "hf-work", "neither model.safetensors nor pytorch_model.bin"},
        {"truncated weights",
         {{"model.safetensors", weights.substr(0, weights.size() / 2)}},
         "model.safetensors",
         "lies outside the file"},
        {"short header", {{"model.safetensors", weights.substr(0, 5)}}, "model.safetensors", "too short"},
        {"header past the end",
         {{"model.safetensors", std::string("\xff\xff\xff\x7f\0\0\0\0", 8) + "{}"}},
         "model.safetensors",
         "header runs past the end"},
        {"not a zip",
         {{"model.safetensors", ""}, {"pytorch_model.bin", "only text"}},
         "pytorch_model.bin",
         "is not a zip archive"},
        {"no vocabulary", {{"vocab.json", ""}}, "vocab.json", "cannot be opened"},
        {"vocabulary ids with a gap", {{"vocab.json", R"({"a": 0, "b": 2})"}}, "vocab.json", "ids are not 0 to 1"},
        {"width of another model",
         {{"config.json", edited("\"d_model\": 16", "\"d_model\": 24")}},
         "model.safetensors",
         "has shape"},
        {"missing width", {{"config.json", edited("\"d_model\"", "\"width\"")}}, "config.json", "d_model is missing"},
        {"unknown activation", {{"config.json", edited("\"swish\"", "\"tanh\"")}}, "config.json", "tanh is not supported"},
        {"pre-norm", {{"config.json", edited("{", "{\"normalize_before\": true,")}}, "config.json", "pre-norm"},
        {"not marian", {{"config.json", edited("\"marian\"", "\"bart\"")}}, "config.json", "model_type is not marian"},
        {"separate embeddings",
         {{"config.json", edited("\"share_encoder_decoder_embeddings\": true", "\"share_encoder_decoder_embeddings\": false")}},
         "config.json",
         "separate source and target embeddings are not supported"},
        {"heads that do not divide the width",
         {{"config.json", edited("\"decoder_attention_heads\": 2", "\"decoder_attention_heads\": 3")}},
         "config.json",
         "the attention heads do not divide d_model"},
        {"no encoder layers",
         {{"config.json", edited("\"encoder_layers\": 2", "\"encoder_layers\": 0")}},
         "config.json",
         "encoder_layers is missing or not a positive integer"},
        {"no decoder feed-forward width",
         {{"config.json", edited("\"decoder_ffn_dim\"", "\"ffn\"")}},
         "config.json",
         "decoder_ffn_dim is missing"},
        {"a decoder layer more than the weights",
         {{"config.json", edited("\"decoder_layers\": 2", "\"decoder_layers\": 3")}},
         "model.safetensors",
         "has no tensor model.decoder.layers.2."},
        {"empty vocabulary", {{"vocab.json", "{}"}}, "vocab.json", "holds no tokens"},
    };
    for (const auto& damage : damages) {
        // Damage must not carry over to the next case, so the good checkpoint is copied anew. The
        // copy has no overwrite option and throws on a file that exists, which means that
        // `temp_dir` has to hand out an empty folder here.
        const auto work = testing::temp_dir("hf-work");
        fs::copy(dir / "hf", work, fs::copy_options::recursive);
        for (const auto& [file, content] : damage.edits) {
            // Empty content stands for removal, so a zero-byte file cannot be expressed in the
            // table.
            if (content.empty()) fs::remove(work / file);
            else
                std::ofstream(work / file, std::ios::binary) << content;
        }
        try {
            convert_marian(work, testing::temp_dir("damaged-out"));
            ADD_FAILURE() << damage.name << ": no error";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(damage.message), std::string::npos) << damage.name << ": " << what;
            EXPECT_NE(what.find(damage.named), std::string::npos) << damage.name << ": " << what;
        }
    }
}

TEST(Converter, TokenizerConfigNamesTheEndAndUnknownTokens) {
    const auto dir = random_checkpoint("tokenizer", "--seed 16 --vocab 30 --d-model 16 --heads 2 --ffn 32");
    const struct {
        const char* name;
        const char* tokenizer_config;  // none: no file
        const char* eos;
        const char* unk;
    } cases[] = {
        {"no file", nullptr, "</s>", "<unk>"},
        {"end token", R"({"eos_token": ">>tur<<"})", ">>tur<<", "<unk>"},
        {"unknown token, end token null", R"({"unk_token": "\u2581w1", "eos_token": null})", "</s>", "\u2581w1"},
        {"tokens that are not strings", R"({"eos_token": {"content": "x"}, "unk_token": 3})", "</s>", "<unk>"},
    };
    for (const auto& c : cases) {
        const auto work = testing::temp_dir("tokenizer-work"), out = testing::temp_dir("tokenizer-out");
        fs::copy(dir / "hf", work, fs::copy_options::recursive);
        if (c.tokenizer_config) std::ofstream(work / "tokenizer_config.json") << c.tokenizer_config;
        convert_marian(work, out);
        const auto config = nlohmann::json::parse(testing::read_file(out / "config.json"));
        EXPECT_EQ(config.at("eos_token"), c.eos) << c.name;
        // The decoder starts from the end token, so a changed eos_token has to show up in both
        // entries.
        EXPECT_EQ(config.at("decoder_start_token"), c.eos) << c.name;
        EXPECT_EQ(config.at("unk_token"), c.unk) << c.name;
    }
}

}  // namespace
}  // namespace tirven::nmt
