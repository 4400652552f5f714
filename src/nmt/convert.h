#pragma once
// Conversion of a Hugging Face Marian checkpoint (config.json, vocab.json, the weights in
// model.safetensors or pytorch_model.bin, optionally tokenizer_config.json) to the
// converted folder that the runner and the reference translator load: model.bin with
// 8-bit weights, config.json and shared_vocabulary.json. The layout is the reference
// converter's for Marian: post-norm layers, fused query-key-value and key-value
// projections, the decoder starting from a zero embedding, "<pad>" left out of the
// vocabulary and of the vocabulary-sized weights.

#include <filesystem>

namespace tirven::nmt {

// Throws std::runtime_error naming the file and the fault.
void convert_marian(const std::filesystem::path& checkpoint, const std::filesystem::path& out);

}  // namespace tirven::nmt
