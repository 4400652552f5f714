/*
 * Splits one failure into two messages: the technical detail for the log, and a returned sentence
 * that tells the user what to do.
 */
#include "engine/model_error.h"

#include "engine/engine_log.h"

namespace tirven::engine {

std::string broken_model_message(const std::filesystem::path& file, std::string_view detail) {
    engine_log().error("model dosyası okunamadı: " + file.string() + ": " + std::string(detail));
    return "model dosyası bozuk: " + file.string() +
           ". Program klasöründe scripts/fetch-models komutunu çalıştır; dosyayı yeniden indirir.";
}

}  // namespace tirven::engine
