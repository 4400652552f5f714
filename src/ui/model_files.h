#pragma once
// Which of the model files that the program needs are missing, and what the user is told to do.
#include <QString>
#include <QStringList>

#include <filesystem>

namespace tirven::ui {

struct ModelFolders {
    std::filesystem::path model_dir;  // the converted translation model ("model.bin")
    std::filesystem::path tok_dir;    // its tokenizers
    std::filesystem::path ocr_dir;    // the text detection and recognition models
    static ModelFolders program();    // the install's folders
};

// Whether something is at `p`; false also where that cannot be told.
bool present(const std::filesystem::path& p);

// The names of the missing models, in the order the program needs them: "çeviri modeli",
// "yazı tanıma (OCR) modeli". Empty when everything is there.
QStringList missing_models(const ModelFolders& folders);

// What to tell the user about `missing` (not empty): the models by name and the command that
// fetches them.
QString missing_models_text(const QStringList& missing);

}  // namespace tirven::ui
