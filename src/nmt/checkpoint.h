#pragma once
// The weights of a Hugging Face checkpoint: "model.safetensors", or "pytorch_model.bin" in
// the zip layout of torch.save (a pickled state dict and one file per storage), read
// without Python. Floating-point tensors of 32, 16 and bfloat16 bits come back as float.

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tirven::nmt {

struct Tensor {
    std::vector<std::size_t> shape;
    std::vector<float> values;  // row-major
};

using Tensors = std::map<std::string, Tensor>;

// Both throw std::runtime_error naming the file and the fault.
Tensors read_safetensors(const std::filesystem::path& path);
Tensors read_torch_checkpoint(const std::filesystem::path& path);

}  // namespace tirven::nmt
