// A converted folder with faults: clear errors naming the file, never a crash or a read
// past the end.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "nmt/model.h"
#include "nmt/model_file.h"
#include "nmt/python.h"

namespace tirven::nmt {
namespace {

namespace fs = std::filesystem;

// Tests the reading, writing and loading of model folders, mostly by damaging copies of one tiny
// generated model and matching the error text. A script builds that model once, on first use, and
// later calls return the same folder, so a test must change only copies of it. Some faults cut or
// overwrite the raw bytes of model.bin; others edit the parsed ModelFile and write it again, so
// the file stays well formed and only its meaning is wrong. Both kinds go through a full
// Model::load. The last tests keep model.bin and vary config.json and the vocabulary files.
fs::path tiny_model() {
    static const fs::path dir = [] {
        auto d = testing::temp_dir("tiny-reader");
        testing::run(testing::python() + " " + testing::script("marian_model.py") + " --ct2 " + testing::quote(d) +
                     " --seed 21 --vocab 24 --d-model 16 --heads 2 --ffn 24 --encoder-layers 1 --decoder-layers 1"
                     " --positions 8 --final-bias");
        return d;
    }();
    return dir;
}

// Loads the folder with model.bin replaced; returns the error, or "" when it loads.
std::string load_error(const fs::path& dir, const std::string& model_bin) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before Model::load opens the file.
    std::ofstream(dir / "model.bin", std::ios::binary | std::ios::trunc) << model_bin;
    try {
        Model::load(dir);
        // Only std::runtime_error is turned into text below. Another type, such as std::bad_alloc
        // from an absurd size, leaves this function and fails the calling test.
        return "";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// temp_dir empties a folder that already has this name, so a second call with the same name gives
// a fresh copy and drops the changes made in the first.
fs::path working_copy(const std::string& name) {
    const auto work = testing::temp_dir(name);
    fs::copy(tiny_model(), work, fs::copy_options::recursive);
    return work;
}

TEST(ModelFile, WritesWhatItReads) {
    const auto file = tiny_model() / "model.bin";
    const auto model = read_model_file(file);
    EXPECT_EQ(model.spec, "TransformerSpec");
    // Makes sure the round trip below covers aliases too; with none in the file, a writer that
    // lost them would still pass.
    EXPECT_FALSE(model.aliases.empty());
    const auto copy = testing::temp_dir("rewritten") / "model.bin";
    write_model_file(copy, model);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two binary files into the test
    // log.
    EXPECT_TRUE(testing::read_file(copy) == testing::read_file(file));
}

TEST(ModelFile, FaultsAreNamed) {
    const auto work = working_copy("faults");
    const auto good = testing::read_file(work / "model.bin");
    // Overwrites bytes in place and keeps the file size. The version row puts four bytes at 0,
    // giving good.substr(0, 0) + "\x05\0\0\0" + good.substr(4); its explicit length 4 is needed
    // because a plain C string would end at the first zero byte.
    auto patched = [&](std::size_t at, const std::string& with) {
        return good.substr(0, at) + with + good.substr(at + with.size());
    };
    // Both names are 15 characters long, so everything after the name stays at its offset and the
    // name is the only thing wrong.
    auto spec_renamed = [&] {
        auto s = good;
        s.replace(s.find("TransformerSpec"), 15, "TransformerSpek");
        return s;
    };
    // Builds a file that parses without error but holds one value under `name`, so the complaint
    // has to come from the model's checks and not from the reader. It starts from the model.bin in
    // `work`, which must still be intact when this runs.
    auto made_scalar = [&](const std::string& name) {
        // A scalar where a matrix belongs.
        auto model = read_model_file(work / "model.bin");
        auto& v = model.variables.at(name);
        // Bytes per element, taken from the stored data so that it holds for whatever type the
        // weight has. It must be computed before the shape is cleared, while the shape still
        // describes all the bytes.
        const auto element = static_cast<std::ptrdiff_t>(v.bytes->size() / v.count());
        v.shape = {};
        // The new vector is built from the old one before the assignment lets go of it, so the
        // iterators are valid while they are read.
        v.bytes = std::make_shared<std::vector<std::byte>>(v.bytes->begin(), v.bytes->begin() + element);
        const auto file = testing::temp_dir("scalar") / "model.bin";
        write_model_file(file, model);
        return testing::read_file(file);
    };
    // The generated model is 16 wide. Eight floats, 32 zero bytes, agree with the shape {8}, so
    // the file is consistent in itself and only clashes with the width of the model.
    auto shape_changed = [&] {
        // A layer norm narrower than the model, stored consistently.
        auto model = read_model_file(work / "model.bin");
        auto& gamma = model.variables.at("decoder/layer_0/ffn/layer_norm/gamma");
        gamma.shape = {8};
        gamma.bytes = std::make_shared<std::vector<std::byte>>(8 * sizeof(float));
        const auto file = testing::temp_dir("narrow") / "model.bin";
        write_model_file(file, model);
        return testing::read_file(file);
    };
    // The rows are built in full before the loop starts. That order matters: made_scalar and
    // shape_changed read model.bin from `work`, and the loop overwrites that file with each fault.
    const struct {
        const char* name;
        std::string content;
        const char* message;
    } faults[] = {
        {"empty", "", "truncated (version)"},
        {"cut in the header", good.substr(0, 10), "truncated"},
        {"cut in the variables", good.substr(0, good.size() / 2), "larger than the file"},
        {"cut in the aliases", good.substr(0, good.size() - 3), "truncated"},
        {"trailing bytes", good + "xx", "unexpected data after the aliases"},
        {"other binary version", patched(0, std::string("\x05\0\0\0", 4)), "binary version 5 is not supported"},
        {"unknown specification", spec_renamed(), "specification TransformerSpek is not supported"},
        {"shape that does not fit", shape_changed(), "has shape"},
        {"a scalar feed-forward weight", made_scalar("encoder/layer_0/ffn/linear_0/weight"), "is not a matrix"},
        {"a scalar embedding", made_scalar("decoder/embeddings/weight"), "are not matrices"},
    };
    for (const auto& fault : faults) {
        const auto error = load_error(work, fault.content);
        // The full path is required, not just the file name, so a user with several model folders
        // can tell which one is broken.
        EXPECT_NE(error.find((work / "model.bin").string()), std::string::npos) << fault.name << ": " << error;
        EXPECT_NE(error.find(fault.message), std::string::npos) << fault.name << ": " << error;
    }
    std::ofstream(work / "model.bin", std::ios::binary | std::ios::trunc) << good;
    // The converted folder may come without a config.json. An empty object then stands in for it,
    // and the file is removed again after the flag cases.
    const bool had_config = fs::exists(work / "config.json");
    const auto config = had_config ? testing::read_file(work / "config.json") : std::string("{}");
    // The first two values are not booleans. The third is a proper boolean, and a load with it
    // must fail as well, again naming config.json.
    for (const char* flag : {R"("add_source_bos": "yes")", R"("add_source_eos": 1)", R"("add_source_bos": true)"}) {
        // Parsed again from the unchanged text for each flag, so a bad value from one round cannot
        // cause the error of the next.
        auto j = nlohmann::json::parse(config);
        j.update(nlohmann::json::parse(std::string("{") + flag + "}"));
        std::ofstream(work / "config.json", std::ios::trunc) << j.dump();
        const auto error = load_error(work, good);
        EXPECT_NE(error.find((work / "config.json").string()), std::string::npos) << flag << ": " << error;
    }
    // The config has to be valid again before the vocabulary check, or the load could fail on the
    // last flag instead of on the absent vocabulary.
    if (had_config) std::ofstream(work / "config.json", std::ios::trunc) << config;
    else
        fs::remove(work / "config.json");
    fs::remove(work / "shared_vocabulary.json");
    try {
        Model::load(work);
        // Without this line a load that succeeds would pass unnoticed, because the expectation
        // sits in the handler.
        ADD_FAILURE() << "no error without a vocabulary";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("holds no vocabulary file"), std::string::npos) << e.what();
    }
    fs::remove(work / "model.bin");
    std::ofstream(work / "shared_vocabulary.json") << testing::read_file(tiny_model() / "shared_vocabulary.json");
    // load_error creates model.bin again with no bytes in it, so the reader meets an empty file
    // here, with a vocabulary beside it.
    EXPECT_NE(load_error(work, "").find("truncated"), std::string::npos);
}

TEST(ModelFile, FuzzedFilesLoadOrFailCleanly) {
    // Random byte changes and cuts; each load either works or names model.bin in its error.
    const auto work = working_copy("fuzz");
    const auto good = testing::read_file(work / "model.bin");
    // The standard fixes the output of mt19937 for a given seed, and the raw values are used
    // without a distribution, so the 400 cases are the same on each run and a reported case number
    // can be reproduced.
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        auto s = good;
        const int changes = 1 + static_cast<int>(rng() % 4);
        // One to four changes. Two may hit the same byte, and a new value may equal the old one,
        // so some cases can leave the file as it was; this is why loading without an error is
        // accepted.
        for (int c = 0; c < changes; ++c) s[rng() % s.size()] = static_cast<char>(rng());
        // Every fourth case is also cut. The remainder is at most size - 1, so the result is
        // always shorter and may even be empty.
        if (i % 4 == 0) s.resize(rng() % s.size());
        const auto error = load_error(work, s);
        if (!error.empty()) {
            EXPECT_NE(error.find("model.bin"), std::string::npos) << "case " << i << ": " << error;
        }
    }
}

// A model.bin variable of one value.
Variable scalar_of(DType type, double value) {
    // An empty shape means a scalar: no dimensions, one element, and a buffer of exactly that
    // element's size.
    Variable v{type, {}, std::make_shared<std::vector<std::byte>>(dtype_size(type))};
    // Copies as many bytes as the argument's C++ type has, so the cast in each case below must
    // match the size of the buffer. For I16 and 3, a two-byte integer goes into a two-byte vector.
    auto store = [&](auto x) { std::memcpy(v.bytes->data(), &x, sizeof x); };
    switch (type) {
    case DType::F32: store(static_cast<float>(value)); break;
    case DType::I8: store(static_cast<std::int8_t>(value)); break;
    case DType::I16: store(static_cast<std::int16_t>(value)); break;
    // Any other type is written as a 32-bit integer, so it has to be four bytes wide, as I32 is.
    default: store(static_cast<std::int32_t>(value)); break;
    }
    return v;
}

// Sets a variable of its own, no longer an alias.
void set(ModelFile& file, const std::string& name, Variable v) {
    // Without this the name would stand in both maps, once as a link to another variable and once
    // with the value set here.
    file.aliases.erase(name);
    file.variables[name] = std::move(v);
}

// Removes a variable; its aliases keep its bytes as variables of their own.
void remove(ModelFile& file, const std::string& name) {
    file.variables.erase(name);
    file.aliases.erase(name);
    // `second` is the name an alias points to. Links to the removed variable must go, or the
    // written file would refer to a name it no longer holds; entries in `variables` under the
    // aliases' own names are left alone.
    std::erase_if(file.aliases, [&](const auto& alias) { return alias.second == name; });
}

TEST(ModelLoad, VariableFaultsAreNamed) {
    const auto work = working_copy("variable-faults");
    const auto bin = work / "model.bin";
    // Parsed before the loop, which replaces this file with a faulty one in each round.
    const auto good = read_model_file(bin);
    const std::string good_bytes = testing::read_file(bin);
    const struct {
        const char* name;
        // Changes the parsed file in memory; the loop then writes it out, so each fault reaches
        // the loader as a well-formed model.bin.
        std::function<void(ModelFile&)> edit;
        const char* message;
    } faults[] = {
        {"pre-norm encoder", [](ModelFile& f) { set(f, "encoder/pre_norm", scalar_of(DType::I8, 1)); },
         "encoder is pre-norm, which is not supported"},
        {"heads that do not divide the width", [](ModelFile& f) { set(f, "decoder/num_heads", scalar_of(DType::I16, 3)); },
         "decoder/num_heads 3 does not divide the width 16"},
        {"no heads", [](ModelFile& f) { remove(f, "encoder/num_heads"); }, "encoder/num_heads 0 does not divide the width 16"},
        {"heads as a float", [](ModelFile& f) { set(f, "encoder/num_heads", scalar_of(DType::F32, 2)); },
         "variable encoder/num_heads is float32, expected an integer"},
        {"heads as a list",
         [](ModelFile& f) {
             // The shape {1} still describes one element of four bytes, so the stored size fits
             // and only the number of dimensions is wrong.
             auto v = scalar_of(DType::I32, 2);
             v.shape = {1};
             set(f, "decoder/num_heads", v);
         },
         "variable decoder/num_heads is not a scalar"},
        {"unknown activation", [](ModelFile& f) { set(f, "encoder/activation", scalar_of(DType::I8, 7)); },
         "activation 7 is not supported"},
        {"activations that differ", [](ModelFile& f) { set(f, "decoder/activation", scalar_of(DType::I8, 0)); },
         "encoder and decoder activations differ"},
        {"alibi", [](ModelFile& f) { set(f, "decoder/alibi", scalar_of(DType::I8, 1)); }, "decoder/alibi is not supported"},
        {"multi-query attention", [](ModelFile& f) { set(f, "encoder/multi_query_attention", scalar_of(DType::I8, 1)); },
         "encoder/multi_query_attention is not supported"},
        {"embedding scale of another type", [](ModelFile& f) { set(f, "decoder/scale_embeddings", scalar_of(DType::I16, 1)); },
         "variable decoder/scale_embeddings has type int16"},
        {"narrow position table",
         [](ModelFile& f) {
             set(f, "decoder/position_encodings/encodings",
                 Variable{DType::F32, {8, 8}, std::make_shared<std::vector<std::byte>>(8 * 8 * sizeof(float))});
         },
         "/position_encodings/encodings is not a float32 [positions, 16] table"},
        {"no decoder layers", [](ModelFile& f) { remove(f, "decoder/layer_0/ffn/linear_0/weight"); }, "decoder has no layers"},
        {"no cross-attention", [](ModelFile& f) { remove(f, "decoder/layer_0/attention/linear_1/weight"); },
         "variable decoder/layer_0/attention/linear_1/weight is missing"},
        {"no projection", [](ModelFile& f) { remove(f, "decoder/projection/weight"); },
         "variable decoder/projection/weight is missing"},
        {"a final layer norm",
         [](ModelFile& f) {
             set(f, "decoder/layer_norm/gamma",
                 Variable{DType::F32, {16}, std::make_shared<std::vector<std::byte>>(16 * sizeof(float))});
         },
         "variable decoder/layer_norm/gamma belongs to a model feature that is not supported"},
        {"other revision", [](ModelFile& f) { f.revision = 6; }, "TransformerSpec revision 6 is not supported"},
    };
    for (const auto& fault : faults) {
        // A copy for each fault, so edits do not add up. It may share byte vectors with `good`
        // through the shared pointers, so an edit must put in a new Variable, as set does, and
        // never write through `bytes`.
        auto file = good;
        fault.edit(file);
        const auto edited = testing::temp_dir("edited") / "model.bin";
        write_model_file(edited, file);
        // The edited file is made in another folder, then its bytes are loaded from `work`, so the
        // error is expected to name `bin` and not the place where the edit was written.
        const auto error = load_error(work, testing::read_file(edited));
        EXPECT_NE(error.find(bin.string() + ": "), std::string::npos) << fault.name << ": " << error;
        EXPECT_NE(error.find(fault.message), std::string::npos) << fault.name << ": " << error;
    }
    // The control case: with the original bytes back the folder must load, which shows that the
    // errors above came from the edits and not from the folder.
    EXPECT_EQ(load_error(work, good_bytes), "");
}

// The folder's tokens: shared_vocabulary.json, or a source and a target file.
struct VocabularyFiles {
    std::vector<std::pair<std::string, std::string>> files;  // name and content
};

std::string json_list(std::vector<std::string> tokens) {
    return nlohmann::json(tokens).dump();
}

// Each token, the last one included, ends in a Windows line break: {"a", "b"} gives "a\r\nb\r\n".
// A reader must drop the \r and must not take the end of the text for one more, empty token.
std::string lines(const std::vector<std::string>& tokens) {
    std::string s;
    for (const auto& t : tokens) s += t + "\r\n";
    return s;
}

// Writes the folder's config.json (the tiny model's with `patch` merged) and its vocabulary files.
void write_folder(const fs::path& work, const std::string& patch, const VocabularyFiles& vocabulary) {
    // Starts from the tiny model's config and not from the one in `work`, so earlier patches have
    // no effect.
    auto config = nlohmann::json::parse(testing::read_file(tiny_model() / "config.json"));
    // update replaces whole top-level keys and stores a null as a value, where a JSON merge patch
    // would delete the key. The case with "decoder_start_token": null depends on this.
    config.update(nlohmann::json::parse(patch));
    std::ofstream(work / "config.json", std::ios::trunc) << config.dump();
    // `work` is a copy that already has this file. If it stayed, the cases with separate source
    // and target files, or with a target file only, would still find a shared vocabulary.
    fs::remove(work / "shared_vocabulary.json");
    for (const auto& [name, content] : vocabulary.files) std::ofstream(work / name, std::ios::binary) << content;
}

// A token's place in the list is its id. In this model the end token is 0, <unk> is 1, >>tur<< is
// 2 and the numbered words start at 3, which is where the expected ids in the cases come from.
std::vector<std::string> tiny_tokens() {
    return nlohmann::json::parse(testing::read_file(tiny_model() / "shared_vocabulary.json")).get<std::vector<std::string>>();
}

TEST(ModelLoad, ReadsTheConfigAndTheVocabularies) {
    const auto tokens = tiny_tokens();
    const struct {
        const char* name;
        const char* patch;
        VocabularyFiles vocabulary;
        float epsilon;
        int unk, eos, start;
    } cases[] = {
        {"as converted", "{}", {{{"shared_vocabulary.json", json_list(tokens)}}}, 1e-5f, 1, 0, 0},
        {"epsilon and start token",
         R"({"layer_norm_epsilon": 1e-6, "decoder_start_token": ">>tur<<"})",
         {{{"shared_vocabulary.json", json_list(tokens)}}},
         1e-6f,
         1,
         0,
         2},
        {"unknown and end tokens",
         R"({"unk_token": "\u2581w0", "eos_token": "\u2581w1"})",
         {{{"shared_vocabulary.json", json_list(tokens)}}},
         1e-5f,
         3,
         4,
         0},
        {"source and target files, one in lines",
         "{}",
         {{{"source_vocabulary.txt", lines(tokens)}, {"target_vocabulary.json", json_list(tokens)}}},
         1e-5f,
         1,
         0,
         0},
    };
    for (const auto& c : cases) {
        // Needs a new copy each time: write_folder removes only the shared vocabulary, so source
        // and target files from one case would otherwise remain for the next.
        const auto work = working_copy("config-cases");
        write_folder(work, c.patch, c.vocabulary);
        // An exception is caught for each case, so it is reported under the case's name and the
        // remaining cases still run.
        try {
            const auto m = Model::load(work);
            EXPECT_EQ(m.epsilon, c.epsilon) << c.name;
            EXPECT_EQ(m.unk, c.unk) << c.name;
            EXPECT_EQ(m.eos, c.eos) << c.name;
            EXPECT_EQ(m.start, c.start) << c.name;
            EXPECT_EQ(m.source.tokens, tokens) << c.name;
            EXPECT_EQ(m.target.tokens, tokens) << c.name;
            // From here on the values follow from the options in tiny_model, such as --d-model 16
            // and --heads 2, and must be the same whatever the config patch.
            EXPECT_EQ(m.d_model, 16) << c.name;
            EXPECT_EQ(m.encoder_heads, 2) << c.name;
            EXPECT_EQ(m.decoder_heads, 2) << c.name;
            EXPECT_EQ(m.encoder.size(), 1u) << c.name;
            EXPECT_EQ(m.decoder.size(), 1u) << c.name;
            EXPECT_EQ(m.activation, Activation::Swish) << c.name;
            EXPECT_TRUE(m.zero_start) << c.name;
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST(ModelLoad, ConfigAndVocabularyFaultsAreNamed) {
    const auto tokens = tiny_tokens();
    // One token short: 22 of the 23 that the model expects, the two numbers in the messages below.
    const std::vector<std::string> fewer(tokens.begin(), tokens.end() - 1);
    std::vector<std::string> no_unknown = tokens;
    // Renamed and not erased, so the list keeps its 23 entries and a length check cannot be what
    // fails.
    no_unknown[1] = "<unknown>";
    const VocabularyFiles shared{{{"shared_vocabulary.json", json_list(tokens)}}};
    const struct {
        const char* name;
        const char* patch;
        VocabularyFiles vocabulary;
        const char* named;  // the file at fault; none: the folder
        const char* message;
    } faults[] = {
        {"epsilon as text", R"({"layer_norm_epsilon": "small"})", shared, "config.json", "layer_norm_epsilon is not a number"},
        {"unknown token as a number", R"({"unk_token": 5})", shared, "config.json", "unk_token is not a string"},
        {"end token not in the vocabulary", R"({"eos_token": "<eos>"})", shared, nullptr,
         "the target vocabulary has no token <eos>"},
        {"start token left to its default", R"({"decoder_start_token": null})", shared, nullptr,
         "the target vocabulary has no token <s>"},
        {"unknown token not in the source",
         "{}",
         {{{"source_vocabulary.json", json_list(no_unknown)}, {"target_vocabulary.json", json_list(tokens)}}},
         nullptr,
         "the source vocabulary has no token <unk>"},
        {"a target file only", "{}", {{{"target_vocabulary.json", json_list(tokens)}}}, nullptr, "holds no vocabulary file"},
        {"target vocabulary shorter than the model",
         "{}",
         {{{"shared_vocabulary.json", json_list(fewer)}}},
         nullptr,
         "target vocabulary has 22 tokens, the model 23"},
        {"source vocabulary shorter than the model",
         "{}",
         {{{"source_vocabulary.txt", lines(fewer)}, {"target_vocabulary.txt", lines(tokens)}}},
         nullptr,
         "source vocabulary has 22 tokens, the model 23"},
        {"vocabulary not a list",
         "{}",
         {{{"shared_vocabulary.json", "{}"}}},
         "shared_vocabulary.json",
         "is not a JSON list of tokens"},
        {"a token that is not a string",
         "{}",
         {{{"shared_vocabulary.json", "[\"</s>\", 1]"}}},
         "shared_vocabulary.json",
         "holds a token that is not a string"},
        {"empty vocabulary", "{}", {{{"shared_vocabulary.json", "[]"}}}, "shared_vocabulary.json", "holds no tokens"},
    };
    for (const auto& fault : faults) {
        const auto work = working_copy("config-faults");
        write_folder(work, fault.patch, fault.vocabulary);
        try {
            Model::load(work);
            ADD_FAILURE() << fault.name << ": no error";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            const auto named = fault.named ? (work / fault.named).string() + ": " : work.string() + ": ";
            // rfind with position 0 matches only at the start of the text. Since ": " follows the
            // path directly, a message about a file inside the folder does not pass for one about
            // the folder itself.
            EXPECT_EQ(what.rfind(named, 0), 0u) << fault.name << ": " << what;
            EXPECT_NE(what.find(fault.message), std::string::npos) << fault.name << ": " << what;
        }
    }
}

}  // namespace
}  // namespace tirven::nmt
