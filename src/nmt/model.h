#pragma once
// A converted sequence-to-sequence transformer folder: config.json, the vocabulary
// and model.bin, checked and laid out for the runner (8-bit linear weights).

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nmt/linear.h"

namespace tirven::nmt {

struct LayerNorm {
    std::vector<float> gamma;
    std::vector<float> beta;
};

struct SelfAttention {
    LayerNorm norm;
    Linear qkv;  // fused query, key and value
    Linear out;
};

struct CrossAttention {
    LayerNorm norm;
    Linear query;
    Linear kv;  // fused key and value, applied to the encoder output
    Linear out;
};

struct FeedForward {
    LayerNorm norm;
    Linear inner;
    Linear outer;
};

struct EncoderLayer {
    SelfAttention self;
    FeedForward ffn;
};

struct DecoderLayer {
    SelfAttention self;
    CrossAttention cross;
    FeedForward ffn;
};

// 8-bit embedding rows with their scales.
struct Embeddings {
    Variable weight;  // int8 [vocabulary, d]
    Variable scale;   // float32 [vocabulary]
    float multiplier = 1.f;
};

struct Vocabulary {
    std::vector<std::string> tokens;
    std::unordered_map<std::string, int> ids;
    int id(std::string_view token, int unknown) const;
};

struct Model {
    int d_model = 0;
    int encoder_heads = 0;
    int decoder_heads = 0;
    float epsilon = 1e-5f;
    Activation activation = Activation::Relu;
    Embeddings source_embeddings;
    Embeddings target_embeddings;
    Variable encoder_positions;  // float32 [positions, d]
    Variable decoder_positions;
    std::vector<EncoderLayer> encoder;
    std::vector<DecoderLayer> decoder;
    Linear projection;
    bool zero_start = false;
    Vocabulary source;
    Vocabulary target;
    int unk = 0;  // source id of the unknown token
    int eos = 0;  // target id of the end token
    int start = 0;

    // Throws std::runtime_error naming the file and the fault.
    static Model load(const std::filesystem::path& dir);
};

}  // namespace tirven::nmt
