#pragma once
// The test copies of the OCR models (scripts/models.d/50-ocr.sh puts them in models/ocr-test).
#include <cstdlib>
#include <filesystem>

#include "engine/ocr_engine.h"

namespace tirven::testing {

inline std::filesystem::path ocr_test_models() {
    const char* src = std::getenv("TIRVEN_SOURCE_DIR");
    return std::filesystem::path(src ? src : ".") / "models" / "ocr-test";
}

// Points the engine at the test models; false when they are missing.
inline bool use_test_models() {
    const auto dir = ocr_test_models();
    engine::set_ocr_model_dir(dir);
    return std::filesystem::exists(dir / engine::DET_MODEL_FILE) && std::filesystem::exists(dir / engine::REC_MODEL_FILE);
}

}  // namespace tirven::testing

#define REQUIRE_OCR_MODELS() \
    if (!::tirven::testing::use_test_models()) GTEST_SKIP() << "OCR test models missing; run scripts/fetch-models"
