#pragma once
// One ONNX Runtime inference session of an OCR model: one float image tensor in, one tensor out.
#include <onnxruntime_cxx_api.h>

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tirven::engine {

// An error of the OCR pipeline: a model that cannot be loaded or run, a reader without engine.
class OcrError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class OrtModel {
public:
    // Throws OcrError when the file is missing or not a model that ONNX Runtime can load, and when
    // the DirectML provider is asked for but not available.
    OrtModel(const std::filesystem::path& path, int intra_op_threads, bool use_dml);

    // Runs the model on `input` of shape (n, c, h, w); returns the first output.
    Ort::Value run(std::vector<float>& input, const std::array<int64_t, 4>& shape);

    std::optional<std::string> metadata(const char* key) const;

private:
    Ort::Session session_{nullptr};
    std::string input_name_;
    std::string output_name_;
};

}  // namespace tirven::engine
