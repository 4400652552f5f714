/*
 * Loads a converted model folder into a Model and rejects options and arrays that the runner does
 * not support. Model::load reads the configuration and the vocabularies first, then takes the
 * arrays out of model.bin through a Variables object, which is passed from step to step and
 * remembers the names taken. The vocabulary lengths are checked against the embedding matrices,
 * whose width then fixes the shapes expected of the layers. The check for names left over must
 * come after all other steps.
 */
#include "nmt/model.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "nmt/files.h"

namespace tirven::nmt {

int Vocabulary::id(std::string_view token, int unknown) const {
    auto it = ids.find(std::string(token));
    return it == ids.end() ? unknown : it->second;
}

namespace {

namespace fs = std::filesystem;

// A token's id is its position in the file: its index in the JSON list, or its line number counted
// from zero.
Vocabulary read_vocabulary(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) fail(file, "cannot be opened");
    Vocabulary v;
    if (file.extension() == ".json") {
        // With exceptions switched off, a syntax error gives a discarded value, which is not an
        // array and so fails the next check.
        auto j = nlohmann::json::parse(in, nullptr, false);
        if (!j.is_array()) fail(file, "is not a JSON list of tokens");
        for (auto& t : j) {
            if (!t.is_string()) fail(file, "holds a token that is not a string");
            v.tokens.push_back(t.get<std::string>());
        }
    } else {
        for (std::string line; std::getline(in, line);) {
            // The file is open in binary mode, so a CRLF line keeps its CR here. Empty lines still
            // count as tokens: dropping one would shift the ids after it.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            v.tokens.push_back(line);
        }
    }
    if (v.tokens.empty()) fail(file, "holds no tokens");
    // emplace keeps an existing entry, so of two equal tokens the lower id is found by text. Both
    // stay in tokens, whose size must equal the number of embedding rows.
    for (std::size_t i = 0; i < v.tokens.size(); ++i) v.ids.emplace(v.tokens[i], static_cast<int>(i));
    return v;
}

fs::path vocabulary_file(const fs::path& dir, const std::string& name) {
    for (const char* ext : {".json", ".txt"}) {
        auto p = dir / (name + "_vocabulary" + ext);
        if (fs::exists(p)) return p;
    }
    return {};
}

// Takes variables out of model.bin, checking types and shapes; what is left at the end
// is a feature that the runner does not have.
class Variables {
public:
    Variables(ModelFile file, fs::path path) : file_(std::move(file)), path_(std::move(path)) {}

    [[noreturn]] void fail(const std::string& what) const { nmt::fail(path_, what); }

    bool has(const std::string& name) const { return file_.variables.count(name) != 0; }

    // Looks at a variable without marking it as used, for shapes that are needed before the full
    // check. The name must still be taken later, or finish reports it.
    const Variable& peek(const std::string& name) const {
        auto it = file_.variables.find(name);
        if (it == file_.variables.end()) fail("variable " + name + " is missing");
        return it->second;
    }

    // The result is a copy of the descriptor that shares the bytes, so it can outlive this object,
    // and one name can be taken more than once.
    Variable take(const std::string& name) {
        used_.insert(name);
        return peek(name);
    }

    // The shape must match exactly, rank included: [1, 512] does not pass for [512].
    Variable take(const std::string& name, DType type, std::vector<std::uint32_t> shape) {
        auto v = take(name);
        if (v.type != type) fail("variable " + name + " is " + dtype_name(v.type) + ", expected " + dtype_name(type));
        if (v.shape != shape) fail("variable " + name + " has shape " + shape_text(v.shape) + ", expected " + shape_text(shape));
        return v;
    }

    std::vector<float> floats(const std::string& name, std::uint32_t n) {
        auto v = take(name, DType::F32, {n});
        auto s = v.as<float>();
        return {s.begin(), s.end()};
    }

    // A scalar flag or number stored with any integer type.
    long integer(const std::string& name, long fallback) {
        if (!has(name)) return fallback;
        auto v = take(name);
        if (!v.is_scalar()) fail("variable " + name + " is not a scalar");
        switch (v.type) {
        case DType::I8: return v.as<std::int8_t>()[0];
        case DType::I16: return v.as<std::int16_t>()[0];
        case DType::I32: return v.as<std::int32_t>()[0];
        default: fail("variable " + name + " is " + dtype_name(v.type) + ", expected an integer");
        }
    }

    // 8-bit matrix with its row scales; a float32 matrix is quantised here.
    std::pair<Variable, Variable> int8_matrix(const std::string& name, std::uint32_t rows, std::uint32_t cols) {
        auto w = take(name);
        if (w.shape != std::vector<std::uint32_t>{rows, cols})
            fail("variable " + name + " has shape " + shape_text(w.shape) + ", expected " +
                 shape_text(std::vector<std::uint32_t>{rows, cols}));
        // The address of the buffer identifies the data, since an alias holds the same pointer as
        // its target. file_ keeps the buffers alive, so an address is not reused for another array
        // meanwhile.
        const auto key = w.bytes.get();
        auto cached = quantized_.find(key);
        if (w.type == DType::I8) {
            // An aliased weight shares its target's scale.
            auto alias = file_.aliases.find(name);
            // If X/weight is an alias of Y/weight and has no X/weight_scale of its own, the scale
            // is Y/weight_scale.
            auto scale = alias != file_.aliases.end() && !has(name + "_scale") ? alias->second + "_scale" : name + "_scale";
            return {w, take(scale, DType::F32, {rows})};
        }
        if (w.type != DType::F32) fail("variable " + name + " is " + dtype_name(w.type) + ", which is not supported");
        if (has(name + "_scale")) fail("variable " + name + " is float32 but has a scale");
        // An alias has its target's shape, so the cached pair also fits the rows and cols checked
        // above. The matrix is quantised once and its bytes are shared.
        if (cached != quantized_.end()) return cached->second;
        Variable q{DType::I8, w.shape, std::make_shared<std::vector<std::byte>>(w.count())};
        Variable s{DType::F32, {rows}, std::make_shared<std::vector<std::byte>>(rows * sizeof(float))};
        quantize_rows(w.as<float>().data(), rows, cols, reinterpret_cast<std::int8_t*>(q.bytes->data()),
                      reinterpret_cast<float*>(s.bytes->data()));
        return quantized_[key] = {q, s};
    }

    // A missing bias that is not required leaves the vector empty, which apply hands on as a null
    // bias. Each row of the weight makes one output, so scale and bias have out entries.
    Linear linear(const std::string& scope, std::uint32_t out, std::uint32_t in, bool bias_required) {
        auto [w, s] = int8_matrix(scope + "/weight", out, in);
        std::vector<float> b;
        if (bias_required || has(scope + "/bias")) b = floats(scope + "/bias", out);
        return Linear(std::move(w), std::move(s), std::move(b));
    }

    LayerNorm norm(const std::string& scope, std::uint32_t d) {
        return {floats(scope + "/gamma", d), floats(scope + "/beta", d)};
    }

    // Compares the names in the file with those taken, so a variable that nothing reads stops the
    // load instead of being ignored. An alias is a name of its own here and must be taken too.
    void finish() const {
        for (auto& [name, v] : file_.variables)
            if (!used_.count(name)) fail("variable " + name + " belongs to a model feature that is not supported");
    }

private:
    ModelFile file_;
    fs::path path_;
    std::set<std::string> used_;
    std::map<const void*, std::pair<Variable, Variable>> quantized_;
};

// The ids are the model file's numbering, not the order of the Activation enumerators: 1 is
// GeluTanh here but Relu there, so a plain cast would be wrong.
Activation activation_of(long id, Variables& vars) {
    switch (id) {
    case 0: return Activation::Relu;
    case 1: return Activation::GeluTanh;
    case 2: return Activation::Swish;
    case 3: return Activation::Gelu;
    default: vars.fail("activation " + std::to_string(id) + " is not supported");
    }
}

Embeddings embeddings(Variables& vars, const std::string& scope, std::uint32_t rows, std::uint32_t d) {
    Embeddings e;
    std::tie(e.weight, e.scale) = vars.int8_matrix(scope + "/weight", rows, d);
    return e;
}

// A float32 is the multiplier itself, an int8 is a flag for the square root of the width. With d =
// 512, flag 1 gives about 22.63 and flag 0 gives 1, the same as no variable at all.
float embedding_multiplier(Variables& vars, const std::string& name, int d) {
    if (!vars.has(name)) return 1.f;
    auto v = vars.take(name);
    if (!v.is_scalar()) vars.fail("variable " + name + " is not a scalar");
    if (v.type == DType::F32) return v.as<float>()[0];
    if (v.type == DType::I8) return v.as<std::int8_t>()[0] ? std::sqrt(static_cast<float>(d)) : 1.f;
    vars.fail("variable " + name + " has type " + dtype_name(v.type));
}

// config.json of the folder; a folder without one takes the defaults.
class FolderConfig {
public:
    // path_ is declared before json_ and so is initialised first; json_ has to read path_, as the
    // parameter has been moved from by then.
    explicit FolderConfig(fs::path path)
        : path_(std::move(path)), json_(fs::exists(path_) ? read_json_object(path_) : nlohmann::json::object()) {}

    std::string text(const char* key, const char* fallback) const {
        auto it = json_.find(key);
        if (it == json_.end() || it->is_null()) return fallback;
        if (!it->is_string()) fail(path_, std::string(key) + " is not a string");
        return it->get<std::string>();
    }

    // The runner adds no begin or end token to the source.
    void check_source_tokens() const {
        for (const char* key : {"add_source_bos", "add_source_eos"}) {
            auto it = json_.find(key);
            if (it == json_.end() || it->is_null()) continue;
            if (!it->is_boolean()) fail(path_, std::string(key) + " is not a boolean");
            if (it->get<bool>()) fail(path_, std::string(key) + " is not supported");
        }
    }

    float epsilon(float fallback) const {
        auto it = json_.find("layer_norm_epsilon");
        if (it == json_.end() || it->is_null()) return fallback;
        if (!it->is_number()) fail(path_, "layer_norm_epsilon is not a number");
        return it->get<float>();
    }

private:
    fs::path path_;
    nlohmann::json json_;
};

// A shared vocabulary takes precedence over a source and target pair and is copied to both sides.
// Without it both files are needed, though one may be .json and the other .txt.
void read_vocabularies(const fs::path& dir, Model& m) {
    if (auto shared = vocabulary_file(dir, "shared"); !shared.empty()) {
        m.source = read_vocabulary(shared);
        m.target = m.source;
    } else {
        auto source = vocabulary_file(dir, "source"), target = vocabulary_file(dir, "target");
        if (source.empty() || target.empty())
            fail(dir, "holds no vocabulary file (shared_vocabulary.json, or source_ and target_vocabulary.json)");
        m.source = read_vocabulary(source);
        m.target = read_vocabulary(target);
    }
}

int token_id(const fs::path& dir, const Vocabulary& v, const std::string& token, const char* side) {
    auto it = v.ids.find(token);
    if (it == v.ids.end()) fail(dir, std::string("the ") + side + " vocabulary has no token " + token);
    return it->second;
}

// The unknown, end and start tokens named by config.json, as ids of the vocabularies.
void read_special_ids(const fs::path& dir, const FolderConfig& config, Model& m) {
    const auto unk = config.text("unk_token", "<unk>"), eos = config.text("eos_token", "</s>");
    const auto start = config.text("decoder_start_token", "<s>");
    m.unk = token_id(dir, m.source, unk, "source");
    m.eos = token_id(dir, m.target, eos, "target");
    m.start = token_id(dir, m.target, start, "target");
}

Variables open_model_bin(const fs::path& bin) {
    auto file = read_model_file(bin);
    if (file.spec != "TransformerSpec") fail(bin, "specification " + file.spec + " is not supported");
    if (file.revision != 7) fail(bin, "TransformerSpec revision " + std::to_string(file.revision) + " is not supported");
    return Variables(std::move(file), bin);
}

struct ModelSizes {
    std::uint32_t d = 0;       // the width
    std::uint32_t source = 0;  // rows of the source and target embeddings
    std::uint32_t target = 0;
};

// The sizes that the embeddings give, checked against the vocabularies.
ModelSizes embedding_sizes(const Variables& vars, const fs::path& dir, const Model& m) {
    // The sizes are not known yet, so these two are only peeked at; read_embeddings takes them
    // later with the full shape check, which also compares the encoder's width with the decoder's.
    const auto& dec_emb = vars.peek("decoder/embeddings/weight");
    const auto& enc_emb = vars.peek("encoder/embeddings_0/weight");
    if (dec_emb.shape.size() != 2 || enc_emb.shape.size() != 2) vars.fail("embeddings are not matrices");
    const ModelSizes sizes{dec_emb.shape[1], enc_emb.shape[0], dec_emb.shape[0]};
    // Token ids are row numbers of the embeddings, so a longer vocabulary would yield ids past the
    // last row and a shorter one would leave rows without a token.
    if (sizes.target != m.target.tokens.size())
        fail(dir, "target vocabulary has " + std::to_string(m.target.tokens.size()) + " tokens, the model " +
                      std::to_string(sizes.target));
    if (sizes.source != m.source.tokens.size())
        fail(dir, "source vocabulary has " + std::to_string(m.source.tokens.size()) + " tokens, the model " +
                      std::to_string(sizes.source));
    return sizes;
}

// The heads, the activation and the options of the encoder and the decoder; options that the
// runner does not have must be off.
void read_side_options(Variables& vars, std::uint32_t d, Model& m) {
    // The encoder has to come first: its activation is the one the decoder is compared with.
    for (const char* side : {"encoder", "decoder"}) {
        const std::string s = side;
        // The fallback is 1, so a model that does not state pre_norm is rejected like one that
        // sets it.
        if (vars.integer(s + "/pre_norm", 1) != 0) vars.fail(s + " is pre-norm, which is not supported");
        auto heads = vars.integer(s + "/num_heads", 0);
        // Testing for zero or less first keeps the remainder from dividing by zero, also when the
        // count is missing. A width of 512 passes with 8 heads of 64, but not with 6, which leave
        // 2 over.
        if (heads <= 0 || d % static_cast<std::uint32_t>(heads) != 0)
            vars.fail(s + "/num_heads " + std::to_string(heads) + " does not divide the width " + std::to_string(d));
        (s == "encoder" ? m.encoder_heads : m.decoder_heads) = static_cast<int>(heads);
        auto act = activation_of(vars.integer(s + "/activation", 0), vars);
        if (s == "decoder" && act != m.activation) vars.fail("encoder and decoder activations differ");
        m.activation = act;
        // Reading an option also marks it as used, so one that is present but 0 passes finish.
        for (const char* off :
             {"/alibi", "/alibi_use_positive_positions", "/scale_alibi", "/multi_query_attention", "/embeddings_merge"})
            if (vars.integer(s + off, 0) != 0) vars.fail(s + off + " is not supported");
    }
    // The values are dropped; the calls mark the names as used, or finish would reject a model
    // that has them.
    vars.integer("decoder/alignment_layer", 0);
    vars.integer("decoder/alignment_heads", 0);
    m.zero_start = vars.integer("decoder/start_from_zero_embedding", 0) != 0;
}

// The token embeddings with their multipliers, and the position tables.
void read_embeddings(Variables& vars, const ModelSizes& sizes, Model& m) {
    m.source_embeddings = embeddings(vars, "encoder/embeddings_0", sizes.source, sizes.d);
    // Uses m.d_model, so load has to set it before this step.
    m.source_embeddings.multiplier = embedding_multiplier(vars, "encoder/scale_embeddings", m.d_model);
    m.target_embeddings = embeddings(vars, "decoder/embeddings", sizes.target, sizes.d);
    m.target_embeddings.multiplier = embedding_multiplier(vars, "decoder/scale_embeddings", m.d_model);
    for (auto [name, table] : {std::pair{"encoder/position_encodings/encodings", &m.encoder_positions},
                               std::pair{"decoder/position_encodings/encodings", &m.decoder_positions}}) {
        // The number of positions is free, so the take with a fixed shape does not fit, and type,
        // rank and width are checked here.
        const auto& p = vars.peek(name);
        if (p.type != DType::F32 || p.shape.size() != 2 || p.shape[1] != sizes.d)
            vars.fail(std::string("variable ") + name + " is not a float32 [positions, " + std::to_string(sizes.d) + "] table");
        *table = vars.take(name);
    }
}

// The parts of the layers, of width d and the feed-forward width of the first encoder layer.
class LayerReader {
public:
    LayerReader(Variables& vars, std::uint32_t d) : vars_(vars), d_(d), ffn_width_(ffn_width(vars)) {}

    // Counts up to the first missing number: with layers 0, 1 and 3 the result is 2, and the
    // variables of layer 3 are then caught by finish.
    std::size_t count(const std::string& side) const {
        std::size_t n = 0;
        while (vars_.has(side + "/layer_" + std::to_string(n) + "/ffn/linear_0/weight")) ++n;
        if (n == 0) vars_.fail(side + " has no layers");
        return n;
    }

    // Query, key and value are fused into three outputs of width d each: with d = 512, linear_0
    // has 1536 rows.
    SelfAttention self_attention(const std::string& p) {
        return SelfAttention{vars_.norm(p + "/layer_norm", d_), vars_.linear(p + "/linear_0", 3 * d_, d_, false),
                             vars_.linear(p + "/linear_1", d_, d_, false)};
    }

    CrossAttention cross_attention(const std::string& p) {
        return CrossAttention{vars_.norm(p + "/layer_norm", d_), vars_.linear(p + "/linear_0", d_, d_, false),
                              vars_.linear(p + "/linear_1", 2 * d_, d_, false), vars_.linear(p + "/linear_2", d_, d_, false)};
    }

    FeedForward ffn(const std::string& p) {
        return FeedForward{vars_.norm(p + "/layer_norm", d_), vars_.linear(p + "/linear_0", ffn_width_, d_, false),
                           vars_.linear(p + "/linear_1", d_, ffn_width_, false)};
    }

private:
    // Static because it runs while the constructor is still initialising members. The width found
    // in the first encoder layer is then demanded of all encoder and decoder layers, and one that
    // differs fails the shape check.
    static std::uint32_t ffn_width(const Variables& vars) {
        const auto& ffn_weight = vars.peek("encoder/layer_0/ffn/linear_0/weight");
        if (ffn_weight.shape.size() != 2) vars.fail("variable encoder/layer_0/ffn/linear_0/weight is not a matrix");
        return ffn_weight.shape[0];
    }

    Variables& vars_;
    std::uint32_t d_;
    std::uint32_t ffn_width_;
};

// The encoder's and the decoder's layers, and the output projection.
void read_layers(Variables& vars, const ModelSizes& sizes, Model& m) {
    LayerReader layers(vars, sizes.d);
    for (std::size_t i = 0, n = layers.count("encoder"); i < n; ++i) {
        const auto p = "encoder/layer_" + std::to_string(i);
        m.encoder.push_back({layers.self_attention(p + "/self_attention"), layers.ffn(p + "/ffn")});
    }
    for (std::size_t i = 0, n = layers.count("decoder"); i < n; ++i) {
        const auto p = "decoder/layer_" + std::to_string(i);
        auto self = layers.self_attention(p + "/self_attention");
        auto cross = layers.cross_attention(p + "/attention");
        m.decoder.push_back({std::move(self), std::move(cross), layers.ffn(p + "/ffn")});
    }
    // If this weight is an alias of an embedding matrix, both end up sharing one 8-bit buffer.
    m.projection = vars.linear("decoder/projection", sizes.target, sizes.d, false);
}

}  // namespace

Model Model::load(const fs::path& dir) {
    Model m;
    const FolderConfig config(dir / "config.json");
    config.check_source_tokens();
    m.epsilon = config.epsilon(m.epsilon);
    read_vocabularies(dir, m);
    read_special_ids(dir, config, m);

    auto vars = open_model_bin(dir / "model.bin");
    const auto sizes = embedding_sizes(vars, dir, m);
    m.d_model = static_cast<int>(sizes.d);
    read_side_options(vars, sizes.d, m);
    read_embeddings(vars, sizes, m);
    read_layers(vars, sizes, m);
    vars.finish();
    return m;
}

}  // namespace tirven::nmt
