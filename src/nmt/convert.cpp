/*
 * Builds the converted model in memory and writes it out only at the end, so a fault in the
 * checkpoint throws before the output folder is touched. The readers check the configuration,
 * vocabulary, special tokens and weights; SpecWriter then fills the variable map of one ModelFile
 * by reference, looking up each tensor under its expected shape. Two passes over that map follow,
 * in a fixed order: equal variables become aliases while they are still floats, then the remaining
 * weight matrices turn into int8. Copies of a Variable share one byte buffer through a shared
 * pointer, so a pass must replace a buffer and not change it in place.
 */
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
    // The empty shape marks a single value.
    Variable v{type, {}, std::make_shared<std::vector<std::byte>>(sizeof(T))};
    std::memcpy(v.bytes->data(), &value, sizeof(T));
    return v;
}

// Copies as many floats as the shape counts, from the start of values. A smaller first dimension
// than the source has therefore cuts off its last rows, which is how embeddings() drops the
// "<pad>" row.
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

    // The shape must match exactly, so callers can copy by their own sizes without reading past
    // the values. The reference points into this object and is valid only while it lives.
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
        // The exact name is tried first, then the other form: "model.shared.weight" is also looked
        // up as "shared.weight", and "lm_head.weight" as "model.lm_head.weight".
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
    // An odd dim gives the extra column to the sines: dim 5 has sines in columns 0 to 2 and
    // cosines in 3 and 4.
    const std::size_t half = dim / 2 + dim % 2;
    for (std::size_t pos = 0; pos < positions; ++pos)
        for (std::size_t j = 0; j < dim; ++j) {
            // The integer division j / 2 gives a sine and its cosine the same frequency. With dim
            // 4, j = 2 and j = 3 both divide pos by 10000^(2/4) = 100.
            const double angle = static_cast<double>(pos) /
                                 std::pow(10000.0, 2.0 * static_cast<double>(j / 2) / static_cast<double>(dim));
            // With dim 4, j = 0, 1, 2, 3 go to columns 0, 2, 1, 3.
            const std::size_t column = j % 2 == 0 ? j / 2 : half + j / 2;
            out[pos * dim + column] = static_cast<float>(j % 2 == 0 ? std::sin(angle) : std::cos(angle));
        }
    return out;
}

// Several checkpoint spellings share one number: the tanh approximations of GELU are 1, the exact
// form is 3. A name outside the table stops the conversion.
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
    // Names of the variables that stay stored. Comparing only with these means that an alias
    // always points at a stored variable and never at another alias.
    std::vector<std::string> kept;
    for (auto& [name, v] : file.variables) {
        if (v.is_scalar()) continue;
        bool aliased = false;
        for (const auto& other : kept) {
            const auto& o = file.variables.at(other);
            // The cheap tests come first, and the bytes are compared only for equal types and
            // shapes. With a tied projection, "decoder/embeddings/weight" comes first in name
            // order, and "decoder/projection/weight" and "encoder/embeddings_0/weight" become its
            // aliases.
            if (o.type == v.type && o.shape == v.shape && *o.bytes == *v.bytes) {
                file.aliases[name] = other;
                // The entry stays in the map but now shares the kept variable's buffer, which lets
                // go of its own copy.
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
    // Gathered apart and merged after the loop, so that the loop does not walk over its own
    // additions.
    std::map<std::string, Variable> scales;
    for (auto& [name, v] : file.variables) {
        // Biases and layer norms have one dimension and stay float. The position table has two,
        // but its name ends in "/encodings", so it stays float as well.
        if (file.aliases.count(name) || v.shape.size() != 2 || !name.ends_with("/weight")) continue;
        const auto rows = v.shape[0], cols = v.shape[1];
        // A fresh buffer is needed because an alias may share the bytes of v, and because the
        // floats are still read while the int8 values are written.
        Variable q{DType::I8, v.shape, std::make_shared<std::vector<std::byte>>(v.count())};
        std::vector<float> s(rows);
        quantize_rows(v.as<float>().data(), rows, cols, reinterpret_cast<std::int8_t*>(q.bytes->data()), s.data());
        v = q;
        scales.emplace(name + "_scale", floats({rows}, s.data()));
    }
    file.variables.merge(scales);
}

std::uint32_t u32(std::size_t n) {
    return static_cast<std::uint32_t>(n);
}

// config.json, checked: the sizes and options of a Marian model that the conversion supports.
struct MarianConfig {
    // Kept after read_config, because SpecWriter still asks number() for the feed-forward sizes.
    Json json;
    fs::path path;
    std::size_t d = 0, encoder_layers = 0, decoder_layers = 0, encoder_heads = 0, decoder_heads = 0, positions = 0;
    int activation = 0;
    // Factor for the embeddings: 1, or the square root of d_model when the configuration asks for
    // scaling.
    float embedding_scale = 1.f;

    // Refuses negative numbers, zero and fractions; 512.0 is also refused, since the JSON parser
    // takes it for a floating-point number. Callers can thus divide by the result and count on at
    // least one layer.
    std::size_t number(const char* key) const {
        auto it = json.find(key);
        if (it == json.end() || !it->is_number_unsigned() || it->get<std::size_t>() == 0)
            fail(path, std::string(key) + " is missing or not a positive integer");
        return it->get<std::size_t>();
    }
};

MarianConfig read_config(const fs::path& path) {
    MarianConfig c{read_json_object(path), path};
    // Here and in the next checks a missing key counts as the supported setting; only a key that
    // says otherwise stops the conversion.
    if (c.json.value("model_type", "marian") != "marian") fail(path, "model_type is not marian");
    if (c.json.value("normalize_before", false)) fail(path, "pre-norm layers are not supported");
    if (!c.json.value("share_encoder_decoder_embeddings", true))
        fail(path, "separate source and target embeddings are not supported");
    c.d = c.number("d_model");
    c.encoder_layers = c.number("encoder_layers");
    c.decoder_layers = c.number("decoder_layers");
    c.encoder_heads = c.number("encoder_attention_heads");
    c.decoder_heads = c.number("decoder_attention_heads");
    c.positions = c.number("max_position_embeddings");
    // Each head takes an equal slice of d_model, such as 64 of 512 with 8 heads.
    if (c.d % c.encoder_heads || c.d % c.decoder_heads) fail(path, "the attention heads do not divide d_model");
    c.activation = activation_id(c.json.value("activation_function", "swish"), path);
    c.embedding_scale = c.json.value("scale_embedding", false) ? std::sqrt(static_cast<float>(c.d)) : 1.f;
    return c;
}

struct MarianVocabulary {
    std::vector<std::string> tokens;  // in id order, without a trailing "<pad>"
    std::size_t full = 0;             // rows of the checkpoint's vocabulary-sized weights
};

// Turns the token-to-id object into a list indexed by id. There are as many slots as entries, so
// when no id is out of range or meets a filled slot, none can be missing: ids 0 and 2 for two
// tokens fail because 2 is not below 2.
MarianVocabulary read_vocab_json(const fs::path& path) {
    const auto vocab = read_json_object(path);
    MarianVocabulary v{std::vector<std::string>(vocab.size()), 0};
    auto& tokens = v.tokens;
    for (auto& [token, id] : vocab.items()) {
        if (!id.is_number_unsigned() || id.get<std::size_t>() >= tokens.size() || !tokens[id.get<std::size_t>()].empty())
            fail(path, "ids are not 0 to " + std::to_string(tokens.size() - 1) + ", each once");
        tokens[id.get<std::size_t>()] = token;
    }
    if (tokens.empty()) fail(path, "holds no tokens");
    // Taken before "<pad>" is removed, because the checkpoint's matrices still have its row. With
    // 5 tokens ending in "<pad>", full is 5 and tokens keeps 4. Only a last "<pad>" is dropped, so
    // no other id moves.
    v.full = tokens.size();
    if (tokens.back() == "<pad>") tokens.pop_back();
    return v;
}

struct SpecialTokens {
    std::string eos = "</s>", unk = "<unk>";
};

// The end and unknown tokens of tokenizer_config.json, when the checkpoint has one.
SpecialTokens read_special_tokens(const fs::path& checkpoint) {
    SpecialTokens s;
    if (fs::exists(checkpoint / "tokenizer_config.json")) {
        const auto tokenizer = read_json_object(checkpoint / "tokenizer_config.json");
        // Each key is paired with the field it overwrites. A value that is not a string, such as
        // an object describing the token, leaves the default in place.
        for (auto [key, value] : {std::pair{"eos_token", &s.eos}, std::pair{"unk_token", &s.unk}})
            if (tokenizer.contains(key) && tokenizer[key].is_string()) *value = tokenizer[key].get<std::string>();
    }
    return s;
}

// Prefers model.safetensors when both files exist. The chosen path goes into Weights so that later
// tensor errors name the right file.
Weights read_weights(const fs::path& checkpoint) {
    fs::path weights_path = checkpoint / "model.safetensors";
    Tensors tensors;
    if (fs::exists(weights_path)) {
        tensors = read_safetensors(weights_path);
    } else {
        weights_path = checkpoint / "pytorch_model.bin";
        if (!fs::exists(weights_path)) fail(checkpoint, "holds neither model.safetensors nor pytorch_model.bin");
        tensors = read_torch_checkpoint(weights_path);
    }
    return Weights(std::move(tensors), weights_path);
}

// Writes the variables of the converted model from the checkpoint's weights.
class SpecWriter {
public:
    // Keeps references to all three arguments, which must outlive the writer.
    SpecWriter(const Weights& w, const MarianConfig& config, std::map<std::string, Variable>& vars)
        : w_(w), config_(config), vars_(vars), d_(config.d) {}

    // The embedding table of both sides, the output projection and its bias, without "<pad>"'s rows.
    void embeddings(const MarianVocabulary& vocabulary) {
        // Shapes are checked against all the checkpoint's rows, but only the first v rows are
        // copied. This works because the values are row-major and the dropped token has the last
        // id.
        const auto v = vocabulary.tokens.size(), full = vocabulary.full;
        const std::string shared = w_.has("model.shared.weight") ? "model.shared.weight" : "model.encoder.embed_tokens.weight";
        const auto& embedding = w_.get(shared, {full, d_});
        const auto table = floats({u32(v), u32(d_)}, embedding.values.data());
        vars_["encoder/embeddings_0/weight"] = table;
        vars_["decoder/embeddings/weight"] = table;
        // A checkpoint without its own output matrix ties the projection to the embedding table.
        vars_["decoder/projection/weight"] = w_.has("lm_head.weight")
                                                 ? floats({u32(v), u32(d_)}, w_.get("lm_head.weight", {full, d_}).values.data())
                                                 : table;
        if (w_.has("final_logits_bias")) {
            const auto& bias = w_.get("final_logits_bias", {1, full});
            // A bias of zeros changes nothing and is left out. The checkpoint holds it as one row,
            // while the model stores a plain vector of v values.
            bool nonzero = false;
            for (float b : bias.values) nonzero = nonzero || b != 0.f;
            if (nonzero) vars_["decoder/projection/bias"] = floats({u32(v)}, bias.values.data());
        }
    }

    // The positions, options and layers of the encoder or the decoder.
    void side(const std::string& s) {
        const std::string hf = "model." + s;
        const bool encoder = s == "encoder";
        const auto positions = config_.positions;
        // The checkpoint's own table when it has one, else the same table computed.
        const auto table_name = hf + ".embed_positions.weight";
        // The computed table is a temporary that lives until the end of this statement, which is
        // enough because floats() copies it.
        vars_[s + "/position_encodings/encodings"] = w_.has(table_name)
                                                         ? floats({u32(positions), u32(d_)},
                                                                  w_.get(table_name, {positions, d_}).values.data())
                                                         : floats({u32(positions), u32(d_)}, sinusoids(positions, d_).data());
        vars_[s + "/scale_embeddings"] = scalar(DType::F32, config_.embedding_scale);
        vars_[s + "/num_heads"] = scalar(DType::I16,
                                         static_cast<std::int16_t>(encoder ? config_.encoder_heads : config_.decoder_heads));
        // Always 0, since read_config refuses models with normalize_before set.
        vars_[s + "/pre_norm"] = scalar(DType::I8, std::int8_t{0});
        vars_[s + "/activation"] = scalar(DType::I8, static_cast<std::int8_t>(config_.activation));
        const auto layers = encoder ? config_.encoder_layers : config_.decoder_layers;
        // The lookup compares the configured feed-forward size with layer 0, which exists because
        // the layer count is at least 1. The same size is then demanded of each layer of this
        // side.
        const auto ffn =
            w_.get(hf + ".layers.0.fc1.weight", {config_.number(encoder ? "encoder_ffn_dim" : "decoder_ffn_dim"), d_}).shape[0];
        for (std::size_t i = 0; i < layers; ++i)
            layer(s + "/layer_" + std::to_string(i), hf + ".layers." + std::to_string(i), !encoder, ffn);
    }

    // Options of the reference's specification, at the values of a Marian model.
    void options() {
        vars_["encoder/embeddings_merge"] = scalar(DType::I8, std::int8_t{0});
        vars_["encoder/multi_query_attention"] = scalar(DType::I8, std::int8_t{0});
        for (const char* off : {"decoder/alibi", "decoder/alibi_use_positive_positions", "decoder/scale_alibi"})
            vars_[off] = scalar(DType::I8, std::int8_t{0});
        vars_["decoder/alignment_heads"] = scalar(DType::I16, std::int16_t{1});
        vars_["decoder/alignment_layer"] = scalar(DType::I16, std::int16_t{-1});
        vars_["decoder/start_from_zero_embedding"] = scalar(DType::I8, std::int8_t{1});
    }

private:
    // Maps one layer, such as "model.encoder.layers.0" to "encoder/layer_0". Self-attention takes
    // query, key and value from the same input, so its three projections fuse into one. In the
    // decoder's attention over the encoder the query has another input than key and value, so it
    // stays apart and only those two are fused.
    void layer(const std::string& to, const std::string& from, bool decoder, std::size_t ffn) {
        linear(to + "/self_attention/linear_0",
               {from + ".self_attn.q_proj", from + ".self_attn.k_proj", from + ".self_attn.v_proj"}, d_, d_);
        linear(to + "/self_attention/linear_1", {from + ".self_attn.out_proj"}, d_, d_);
        norm(to + "/self_attention/layer_norm", from + ".self_attn_layer_norm");
        if (decoder) {
            linear(to + "/attention/linear_0", {from + ".encoder_attn.q_proj"}, d_, d_);
            linear(to + "/attention/linear_1", {from + ".encoder_attn.k_proj", from + ".encoder_attn.v_proj"}, d_, d_);
            linear(to + "/attention/linear_2", {from + ".encoder_attn.out_proj"}, d_, d_);
            norm(to + "/attention/layer_norm", from + ".encoder_attn_layer_norm");
        }
        // Matrices are stored with outputs as rows and inputs as columns, so fc1 is ffn by d_ and
        // fc2 the reverse.
        linear(to + "/ffn/linear_0", {from + ".fc1"}, ffn, d_);
        linear(to + "/ffn/linear_1", {from + ".fc2"}, d_, ffn);
        norm(to + "/ffn/layer_norm", from + ".final_layer_norm");
    }

    void copy(const std::string& to, const std::string& from, std::vector<std::size_t> shape) {
        std::vector<std::uint32_t> dims;
        for (auto n : shape) dims.push_back(u32(n));
        vars_[to] = floats(dims, w_.get(from, shape).values.data());
    }

    // Rows of several tensors one after the other: the fused projections.
    void stack(const std::string& to, const std::vector<std::string>& from, std::vector<std::size_t> shape) {
        std::vector<float> values;
        for (const auto& name : from) {
            const auto& t = w_.get(name, shape);
            // Appending row-major matrices of equal width stacks their rows. The order of the
            // names is the order of the rows, so query, key and value must be listed in that
            // order.
            values.insert(values.end(), t.values.begin(), t.values.end());
        }
        // Three 512 by 512 weights give 1536 by 512, and their biases a vector of 1536. A single
        // name amounts to a plain copy.
        std::vector<std::uint32_t> dims{u32(shape[0] * from.size())};
        if (shape.size() == 2) dims.push_back(u32(shape[1]));
        vars_[to] = floats(dims, values.data());
    }

    // Both the weight and the bias of each source are required; a missing one fails in the lookup.
    void linear(const std::string& to, const std::vector<std::string>& from, std::size_t rows, std::size_t cols) {
        std::vector<std::string> weights, biases;
        for (const auto& f : from) {
            weights.push_back(f + ".weight");
            biases.push_back(f + ".bias");
        }
        stack(to + "/weight", weights, {rows, cols});
        stack(to + "/bias", biases, {rows});
    }

    // Gamma multiplies the normalised values and beta is added to them, as layer_norm_rows does.
    void norm(const std::string& to, const std::string& from) {
        copy(to + "/gamma", from + ".weight", {d_});
        copy(to + "/beta", from + ".bias", {d_});
    }

    const Weights& w_;
    const MarianConfig& config_;
    std::map<std::string, Variable>& vars_;
    std::size_t d_;
};

// model.bin, config.json and shared_vocabulary.json, written as the reference's converter writes them.
void write_converted(const fs::path& out, const ModelFile& file, const MarianVocabulary& vocabulary,
                     const SpecialTokens& special) {
    // Creates missing parent folders too, and accepts a folder that already exists.
    fs::create_directories(out);
    write_model_file(out / "model.bin", file);
    // A list of pairs that each start with a string becomes a JSON object. The decoder's start
    // token is the end token.
    const Json converted = {{"add_source_bos", false},
                            {"add_source_eos", false},
                            {"bos_token", "<s>"},
                            {"decoder_start_token", special.eos},
                            {"eos_token", special.eos},
                            {"layer_norm_epsilon", nullptr},
                            {"multi_query_attention", false},
                            {"unk_token", special.unk}};
    for (auto [name, content] : {std::pair{"config.json", converted.dump(2) + "\n"},
                                 std::pair{"shared_vocabulary.json", Json(vocabulary.tokens).dump(2, ' ', true)}}) {
        std::ofstream f(out / name, std::ios::binary);
        f << content;
        // The stream keeps earlier errors, so this one test also catches a file that could not be
        // opened.
        if (!f.flush()) fail(out / name, "cannot be written");
    }
}

}  // namespace

void convert_marian(const fs::path& checkpoint, const fs::path& out) {
    // The weights are quantised with the AVX2 kernels.
    if (!kernels_supported()) throw std::runtime_error("the converter needs a processor with AVX2 and FMA");
    // The small files are read and checked first, so a bad configuration or vocabulary fails
    // before the large weights are loaded.
    const auto config = read_config(checkpoint / "config.json");
    const auto vocabulary = read_vocab_json(checkpoint / "vocab.json");
    const auto special = read_special_tokens(checkpoint);
    const auto weights = read_weights(checkpoint);

    ModelFile file{"TransformerSpec", 7, {}, {}};
    SpecWriter spec(weights, config, file.variables);
    spec.embeddings(vocabulary);
    spec.side("encoder");
    spec.side("decoder");
    spec.options();
    // Must precede quantize_weights, which skips aliased names and so converts a shared matrix
    // once.
    alias_duplicates(file);
    quantize_weights(file);
    write_converted(out, file, vocabulary, special);
}

}  // namespace tirven::nmt
