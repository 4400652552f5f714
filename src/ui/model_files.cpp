/*
 * Looks for the model files by name and turns what is missing into the Turkish text for the user.
 * Only existence is tested, so a truncated or wrong file counts as present.
 */
#include "ui/model_files.h"

#include "config/constants.h"
#include "engine/ocr_engine.h"

namespace tirven::ui {
namespace {

bool all_present(const std::filesystem::path& dir, std::initializer_list<const char*> files) {
    for (const char* f : files)
        if (!present(dir / f)) return false;
    return true;
}

}  // namespace

bool present(const std::filesystem::path& p) {
    // With an error code, exists() reports a failure such as a denied folder as false instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

ModelFolders ModelFolders::program() {
    return {config::paths().model_dir, config::paths().tok_dir, engine::ocr_model_dir()};
}

QStringList missing_models(const ModelFolders& folders) {
    QStringList out;
    // The model and its tokenizers make one entry: if only vocab.json is missing, the whole
    // translation model is named, once.
    if (!all_present(folders.model_dir, {"model.bin"}) ||
        !all_present(folders.tok_dir, {"source.spm", "target.spm", "vocab.json"}))
        out << QStringLiteral("çeviri modeli");
    if (!all_present(folders.ocr_dir, {engine::DET_MODEL_FILE, engine::REC_MODEL_FILE}))
        out << QStringLiteral("yazı tanıma (OCR) modeli");
    return out;
}

QString missing_models_text(const QStringList& missing) {
    return QStringLiteral("Eksik: ") + missing.join(QStringLiteral(", ")) +
           QStringLiteral(
               ". Program klasöründe scripts/fetch-models komutunu çalıştır; dosyaları elle indirdiysen "
               "scripts/fetch-models --from KLASÖR ile kur.");
}

}  // namespace tirven::ui
