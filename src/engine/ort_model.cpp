/*
 * Wraps one ONNX Runtime session: the constructor checks the file, sets the options, loads the
 * model and remembers the names of its first input and output, which run() then uses for each
 * inference. The runtime's own exceptions from loading and running are turned into OcrError, so
 * callers handle one type.
 */
#include "engine/ort_model.h"

#include "engine/model_error.h"

namespace tirven::engine {
namespace {

// The process's ONNX Runtime environment; its own warnings are not shown.
Ort::Env& ort_env() {
    // Built on the first call and shared by the sessions made here; being static, it stays alive
    // after the call that created it.
    static Ort::Env env(ORT_LOGGING_LEVEL_ERROR, "tirven-ocr");
    return env;
}

}  // namespace

OrtModel::OrtModel(const std::filesystem::path& path, int intra_op_threads, bool use_dml) {
    std::error_code ec;
    // With the error_code overload, a path that cannot be examined counts as missing instead of
    // throwing a filesystem error.
    if (!std::filesystem::is_regular_file(path, ec)) throw OcrError("OCR modeli bulunamadı: " + path.string());
    Ort::SessionOptions options;
    try {
        options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
        options.SetIntraOpNumThreads(intra_op_threads);
        options.SetInterOpNumThreads(1);
        if (use_dml) options.AppendExecutionProvider("DML");
    } catch (const Ort::Exception& e) {
        throw OcrError("OCR modeli yüklenemedi (" + path.string() + "): " + e.what());
    }
    try {
        session_ = Ort::Session(ort_env(), path.c_str(), options);
        Ort::AllocatorWithDefaultOptions allocator;
        // The returned name is freed at the end of this statement, so it has to be copied into the
        // string member.
        input_name_ = session_.GetInputNameAllocated(0, allocator).get();
        output_name_ = session_.GetOutputNameAllocated(0, allocator).get();
    } catch (const Ort::Exception& e) {
        throw OcrError(broken_model_message(path, e.what()));
    }
}

Ort::Value OrtModel::run(std::vector<float>& input, const std::array<int64_t, 4>& shape) {
    const auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    // The tensor borrows the caller's buffer without copying it, so input must stay alive and
    // unresized until Run returns.
    Ort::Value tensor = Ort::Value::CreateTensor<float>(memory, input.data(), input.size(), shape.data(), shape.size());
    const char* in = input_name_.c_str();
    const char* out = output_name_.c_str();
    try {
        auto outputs = session_.Run(Ort::RunOptions{nullptr}, &in, &tensor, 1, &out, 1);
        return std::move(outputs.front());
    } catch (const Ort::Exception& e) {
        throw OcrError(std::string("OCR modeli çalıştırılamadı: ") + e.what());
    }
}

std::optional<std::string> OrtModel::metadata(const char* key) const {
    Ort::AllocatorWithDefaultOptions allocator;
    auto value = session_.GetModelMetadata().LookupCustomMetadataMapAllocated(key, allocator);
    if (!value) return std::nullopt;
    return std::string(value.get());
}

}  // namespace tirven::engine
