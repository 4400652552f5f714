// A converted folder with faults: clear errors naming the file, never a crash or a read
// past the end.

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "nmt/model.h"
#include "nmt/model_file.h"
#include "nmt/python.h"

namespace tirven::nmt {
namespace {

namespace fs = std::filesystem;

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
    std::ofstream(dir / "model.bin", std::ios::binary | std::ios::trunc) << model_bin;
    try {
        Model::load(dir);
        return "";
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

fs::path working_copy(const std::string& name) {
    const auto work = testing::temp_dir(name);
    fs::copy(tiny_model(), work, fs::copy_options::recursive);
    return work;
}

TEST(ModelFile, WritesWhatItReads) {
    const auto file = tiny_model() / "model.bin";
    const auto model = read_model_file(file);
    EXPECT_EQ(model.spec, "TransformerSpec");
    EXPECT_FALSE(model.aliases.empty());
    const auto copy = testing::temp_dir("rewritten") / "model.bin";
    write_model_file(copy, model);
    EXPECT_TRUE(testing::read_file(copy) == testing::read_file(file));
}

TEST(ModelFile, FaultsAreNamed) {
    const auto work = working_copy("faults");
    const auto good = testing::read_file(work / "model.bin");
    auto patched = [&](std::size_t at, const std::string& with) {
        return good.substr(0, at) + with + good.substr(at + with.size());
    };
    auto spec_renamed = [&] {
        auto s = good;
        s.replace(s.find("TransformerSpec"), 15, "TransformerSpek");
        return s;
    };
    auto made_scalar = [&](const std::string& name) {
        // A scalar where a matrix belongs.
        auto model = read_model_file(work / "model.bin");
        auto& v = model.variables.at(name);
        const auto element = static_cast<std::ptrdiff_t>(v.bytes->size() / v.count());
        v.shape = {};
        v.bytes = std::make_shared<std::vector<std::byte>>(v.bytes->begin(), v.bytes->begin() + element);
        const auto file = testing::temp_dir("scalar") / "model.bin";
        write_model_file(file, model);
        return testing::read_file(file);
    };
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
        EXPECT_NE(error.find((work / "model.bin").string()), std::string::npos) << fault.name << ": " << error;
        EXPECT_NE(error.find(fault.message), std::string::npos) << fault.name << ": " << error;
    }
    std::ofstream(work / "model.bin", std::ios::binary | std::ios::trunc) << good;
    const bool had_config = fs::exists(work / "config.json");
    const auto config = had_config ? testing::read_file(work / "config.json") : std::string("{}");
    for (const char* flag : {R"("add_source_bos": "yes")", R"("add_source_eos": 1)", R"("add_source_bos": true)"}) {
        auto j = nlohmann::json::parse(config);
        j.update(nlohmann::json::parse(std::string("{") + flag + "}"));
        std::ofstream(work / "config.json", std::ios::trunc) << j.dump();
        const auto error = load_error(work, good);
        EXPECT_NE(error.find((work / "config.json").string()), std::string::npos) << flag << ": " << error;
    }
    if (had_config) std::ofstream(work / "config.json", std::ios::trunc) << config;
    else
        fs::remove(work / "config.json");
    fs::remove(work / "shared_vocabulary.json");
    try {
        Model::load(work);
        ADD_FAILURE() << "no error without a vocabulary";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("holds no vocabulary file"), std::string::npos) << e.what();
    }
    fs::remove(work / "model.bin");
    std::ofstream(work / "shared_vocabulary.json") << testing::read_file(tiny_model() / "shared_vocabulary.json");
    EXPECT_NE(load_error(work, "").find("truncated"), std::string::npos);
}

TEST(ModelFile, FuzzedFilesLoadOrFailCleanly) {
    // Random byte changes and cuts; each load either works or names model.bin in its error.
    const auto work = working_copy("fuzz");
    const auto good = testing::read_file(work / "model.bin");
    std::mt19937 rng(5);
    for (int i = 0; i < 400; ++i) {
        auto s = good;
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int c = 0; c < changes; ++c) s[rng() % s.size()] = static_cast<char>(rng());
        if (i % 4 == 0) s.resize(rng() % s.size());
        const auto error = load_error(work, s);
        if (!error.empty()) {
            EXPECT_NE(error.find("model.bin"), std::string::npos) << "case " << i << ": " << error;
        }
    }
}

}  // namespace
}  // namespace tirven::nmt
