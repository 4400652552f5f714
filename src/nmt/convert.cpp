#include "nmt/convert.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

#include "nmt/checkpoint.h"
#include "nmt/files.h"
#include "nmt/kernels.h"
#include "nmt/model_file.h"

namespace tirven::nmt {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

template <class T>
Variable scalar(DType type, T value) {
    Variable v{type, {}, std::make_shared<std::vector<std::byte>>(sizeof(T))};
    std::memcpy(v.bytes->data(), &value, sizeof(T));
    return v;
}

Variable floats(std::vector<std::uint32_t> shape, const float* values) {
    Variable v{DType::F32, std::move(shape), nullptr};
    v.bytes = std::make_shared<std::vector<std::byte>>(v.count() * sizeof(float));
    std::memcpy(v.bytes->data(), values, v.bytes->size());
    return v;
}

// The weights of the checkpoint by name, with the shapes that the model needs.
class Weights {
public:
    Weights(Tensors tensors, fs::path file) : tensors_(std::move(tensors)), file_(std::move(file)) {}

    bool has(const std::string& name) const { return find(name) != nullptr; }

    const Tensor& get(const std::string& name, std::vector<std::size_t> shape) const {
        const Tensor* t = find(name);
        if (!t) fail(file_, "has no tensor " + name);
        if (t->shape != shape)
            fail(file_, "tensor " + name + " has shape " + shape_text(t->shape) + ", expected " + shape_text(shape));
        return *t;
    }

private:
    // Checkpoints name the weights with or without the leading "model.".
    const Tensor* find(const std::string& name) const {
        for (const auto& key : {name, name.rfind("model.", 0) == 0 ? name.substr(6) : "model." + name}) {
            auto it = tensors_.find(key);
            if (it != tensors_.end()) return &it->second;
        }
        return nullptr;
    }

    Tensors tensors_;
    fs::path file_;
};

std::vector<float> sinusoids(std::size_t positions, std::size_t dim) {
    // The table of Marian's sinusoidal position embeddings: sines in the first half, cosines after.
    std::vector<float> out(positions * dim);
    const std::size_t half = dim / 2 + dim % 2;
    for (std::size_t pos = 0; pos < positions; ++pos)
        for (std::size_t j = 0; j < dim; ++j) {
            const double angle = static_cast<double>(pos) /
                                 std::pow(10000.0, 2.0 * static_cast<double>(j / 2) / static_cast<double>(dim));
            const std::size_t column = j % 2 == 0 ? j / 2 : half + j / 2;
            out[pos * dim + column] = static_cast<float>(j % 2 == 0 ? std::sin(angle) : std::cos(angle));
        }
    return out;
}

int activation_id(const std::string& name, const fs::path& config) {
    static const std::map<std::string, int> ids = {{"relu", 0},  {"gelu_new", 1}, {"gelu_fast", 1}, {"gelu_pytorch_tanh", 1},
                                                   {"swish", 2}, {"silu", 2},     {"gelu", 3},      {"gelu_python", 3}};
    auto it = ids.find(name);
    if (it == ids.end()) fail(config, "activation_function " + name + " is not supported");
    return it->second;
}

// Variables equal to one earlier in name order become aliases of it, as the reference's
// converter does; scalars are kept.
void alias_duplicates(ModelFile& file) {
    std::vector<std::string> kept;
    for (auto& [name, v] : file.variables) {
        if (v.is_scalar()) continue;
        bool aliased = false;
        for (const auto& other : kept) {
            const auto& o = file.variables.at(other);
            if (o.type == v.type && o.shape == v.shape && *o.bytes == *v.bytes) {
                file.aliases[name] = other;
                v = o;
                aliased = true;
                break;
            }
        }
        if (!aliased) kept.push_back(name);
    }
}

// Every stored "weight" matrix becomes int8 with a "weight_scale" of one multiplier per row.
void quantize_weights(ModelFile& file) {
    std::map<std::string, Variable> scales;
    for (auto& [name, v] : file.variables) {
        if (file.aliases.count(name) || v.shape.size() != 2 || !name.ends_with("/weight")) continue;
        const auto rows = v.shape[0], cols = v.shape[1];
        Variable q{DType::I8, v.shape, std::make_shared<std::vector<std::byte>>(v.count())};
        std::vector<float> s(rows);
        quantize_rows(v.as<float>().data(), rows, cols, reinterpret_cast<std::int8_t*>(q.bytes->data()), s.data());
        v = q;
        scales.emplace(name + "_scale", floats({rows}, s.data()));
    }
    file.variables.merge(scales);
}

}  // namespace

void convert_marian(const fs::path& checkpoint, const fs::path& out) {
    // The weights are quantised with the AVX2 kernels.
    if (!kernels_supported()) throw std::runtime_error("the converter needs a processor with AVX2 and FMA");
    const auto config_path = checkpoint / "config.json";
    const auto config = read_json_object(config_path);
    auto number = [&](const char* key) -> std::size_t {
        auto it = config.find(key);
        if (it == config.end() || !it->is_number_unsigned() || it->get<std::size_t>() == 0)
            fail(config_path, std::string(key) + " is missing or not a positive integer");
        return it->get<std::size_t>();
    };
    if (config.value("model_type", "marian") != "marian") fail(config_path, "model_type is not marian");
    if (config.value("normalize_before", false)) fail(config_path, "pre-norm layers are not supported");
    if (!config.value("share_encoder_decoder_embeddings", true))
        fail(config_path, "separate source and target embeddings are not supported");
    const std::size_t d = number("d_model"), encoder_layers = number("encoder_layers"), decoder_layers = number("decoder_layers"),
                      encoder_heads = number("encoder_attention_heads"), decoder_heads = number("decoder_attention_heads"),
                      positions = number("max_position_embeddings");
    if (d % encoder_heads || d % decoder_heads) fail(config_path, "the attention heads do not divide d_model");
    const int activation = activation_id(config.value("activation_function", "swish"), config_path);
    const float embedding_scale = config.value("scale_embedding", false) ? std::sqrt(static_cast<float>(d)) : 1.f;

    // Tokens in id order; a trailing "<pad>" is left out with its rows.
    const auto vocab_path = checkpoint / "vocab.json";
    const auto vocab = read_json_object(vocab_path);
    std::vector<std::string> tokens(vocab.size());
    for (auto& [token, id] : vocab.items()) {
        if (!id.is_number_unsigned() || id.get<std::size_t>() >= tokens.size() || !tokens[id.get<std::size_t>()].empty())
            fail(vocab_path, "ids are not 0 to " + std::to_string(tokens.size() - 1) + ", each once");
        tokens[id.get<std::size_t>()] = token;
    }
    if (tokens.empty()) fail(vocab_path, "holds no tokens");
    const std::size_t full = tokens.size();
    if (tokens.back() == "<pad>") tokens.pop_back();
    const std::size_t v = tokens.size();

    std::string eos = "</s>", unk = "<unk>";
    if (fs::exists(checkpoint / "tokenizer_config.json")) {
        const auto tokenizer = read_json_object(checkpoint / "tokenizer_config.json");
        for (auto [key, value] : {std::pair{"eos_token", &eos}, std::pair{"unk_token", &unk}})
            if (tokenizer.contains(key) && tokenizer[key].is_string()) *value = tokenizer[key].get<std::string>();
    }

    fs::path weights_path = checkpoint / "model.safetensors";
    Tensors tensors;
    if (fs::exists(weights_path)) {
        tensors = read_safetensors(weights_path);
    } else {
        weights_path = checkpoint / "pytorch_model.bin";
        if (!fs::exists(weights_path)) fail(checkpoint, "holds neither model.safetensors nor pytorch_model.bin");
        tensors = read_torch_checkpoint(weights_path);
    }
    const Weights w(std::move(tensors), weights_path);

    ModelFile file{"TransformerSpec", 7, {}, {}};
    auto& vars = file.variables;
    const auto u32 = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
    auto copy = [&](const std::string& to, const std::string& from, std::vector<std::size_t> shape) {
        std::vector<std::uint32_t> dims;
        for (auto n : shape) dims.push_back(u32(n));
        vars[to] = floats(dims, w.get(from, shape).values.data());
    };
    // Rows of several tensors one after the other: the fused projections.
    auto stack = [&](const std::string& to, const std::vector<std::string>& from, std::vector<std::size_t> shape) {
        std::vector<float> values;
        for (const auto& name : from) {
            const auto& t = w.get(name, shape);
            values.insert(values.end(), t.values.begin(), t.values.end());
        }
        std::vector<std::uint32_t> dims{u32(shape[0] * from.size())};
        if (shape.size() == 2) dims.push_back(u32(shape[1]));
        vars[to] = floats(dims, values.data());
    };
    auto linear = [&](const std::string& to, const std::vector<std::string>& from, std::size_t rows, std::size_t cols) {
        std::vector<std::string> weights, biases;
        for (const auto& f : from) {
            weights.push_back(f + ".weight");
            biases.push_back(f + ".bias");
        }
        stack(to + "/weight", weights, {rows, cols});
        stack(to + "/bias", biases, {rows});
    };
    auto norm = [&](const std::string& to, const std::string& from) {
        copy(to + "/gamma", from + ".weight", {d});
        copy(to + "/beta", from + ".bias", {d});
    };

    const std::string shared = w.has("model.shared.weight") ? "model.shared.weight" : "model.encoder.embed_tokens.weight";
    const auto& embedding = w.get(shared, {full, d});
    const auto table = floats({u32(v), u32(d)}, embedding.values.data());
    vars["encoder/embeddings_0/weight"] = table;
    vars["decoder/embeddings/weight"] = table;
    vars["decoder/projection/weight"] = w.has("lm_head.weight")
                                            ? floats({u32(v), u32(d)}, w.get("lm_head.weight", {full, d}).values.data())
                                            : table;
    if (w.has("final_logits_bias")) {
        const auto& bias = w.get("final_logits_bias", {1, full});
        bool nonzero = false;
        for (float b : bias.values) nonzero = nonzero || b != 0.f;
        if (nonzero) vars["decoder/projection/bias"] = floats({u32(v)}, bias.values.data());
    }
    for (const char* side : {"encoder", "decoder"}) {
        const std::string s = side, hf = "model." + s;
        const auto heads = s == "encoder" ? encoder_heads : decoder_heads;
        // The checkpoint's own table when it has one, else the same table computed.
        const auto table_name = hf + ".embed_positions.weight";
        vars[s + "/position_encodings/encodings"] = w.has(table_name)
                                                        ? floats({u32(positions), u32(d)},
                                                                 w.get(table_name, {positions, d}).values.data())
                                                        : floats({u32(positions), u32(d)}, sinusoids(positions, d).data());
        vars[s + "/scale_embeddings"] = scalar(DType::F32, embedding_scale);
        vars[s + "/num_heads"] = scalar(DType::I16, static_cast<std::int16_t>(heads));
        vars[s + "/pre_norm"] = scalar(DType::I8, std::int8_t{0});
        vars[s + "/activation"] = scalar(DType::I8, static_cast<std::int8_t>(activation));
        const auto layers = s == "encoder" ? encoder_layers : decoder_layers;
        const auto ffn =
            w.get(hf + ".layers.0.fc1.weight", {number(s == "encoder" ? "encoder_ffn_dim" : "decoder_ffn_dim"), d}).shape[0];
        for (std::size_t i = 0; i < layers; ++i) {
            const auto to = s + "/layer_" + std::to_string(i), from = hf + ".layers." + std::to_string(i);
            linear(to + "/self_attention/linear_0",
                   {from + ".self_attn.q_proj", from + ".self_attn.k_proj", from + ".self_attn.v_proj"}, d, d);
            linear(to + "/self_attention/linear_1", {from + ".self_attn.out_proj"}, d, d);
            norm(to + "/self_attention/layer_norm", from + ".self_attn_layer_norm");
            if (s == "decoder") {
                linear(to + "/attention/linear_0", {from + ".encoder_attn.q_proj"}, d, d);
                linear(to + "/attention/linear_1", {from + ".encoder_attn.k_proj", from + ".encoder_attn.v_proj"}, d, d);
                linear(to + "/attention/linear_2", {from + ".encoder_attn.out_proj"}, d, d);
                norm(to + "/attention/layer_norm", from + ".encoder_attn_layer_norm");
            }
            linear(to + "/ffn/linear_0", {from + ".fc1"}, ffn, d);
            linear(to + "/ffn/linear_1", {from + ".fc2"}, d, ffn);
            norm(to + "/ffn/layer_norm", from + ".final_layer_norm");
        }
    }
    // Options of the reference's specification, at the values of a Marian model.
    vars["encoder/embeddings_merge"] = scalar(DType::I8, std::int8_t{0});
    vars["encoder/multi_query_attention"] = scalar(DType::I8, std::int8_t{0});
    for (const char* off : {"decoder/alibi", "decoder/alibi_use_positive_positions", "decoder/scale_alibi"})
        vars[off] = scalar(DType::I8, std::int8_t{0});
    vars["decoder/alignment_heads"] = scalar(DType::I16, std::int16_t{1});
    vars["decoder/alignment_layer"] = scalar(DType::I16, std::int16_t{-1});
    vars["decoder/start_from_zero_embedding"] = scalar(DType::I8, std::int8_t{1});

    alias_duplicates(file);
    quantize_weights(file);

    fs::create_directories(out);
    write_model_file(out / "model.bin", file);
    const Json converted = {{"add_source_bos", false},        {"add_source_eos", false}, {"bos_token", "<s>"},
                            {"decoder_start_token", eos},     {"eos_token", eos},        {"layer_norm_epsilon", nullptr},
                            {"multi_query_attention", false}, {"unk_token", unk}};
    // Written as the reference's converter writes them.
    for (auto [name, content] : {std::pair{"config.json", converted.dump(2) + "\n"},
                                 std::pair{"shared_vocabulary.json", Json(tokens).dump(2, ' ', true)}}) {
        std::ofstream f(out / name, std::ios::binary);
        f << content;
        if (!f.flush()) fail(out / name, "cannot be written");
    }
}

}  // namespace tirven::nmt
