/*
 * Binds a worker's engine hooks to the concrete grabber, OCR reader and translators, leaving the
 * fast translator's factory and the language-model configuration to the caller.
 */
#include "worker/program_engines.h"

#include "engine/llm_config.h"
#include "engine/llm_translator.h"
#include "engine/ocr_text_reader.h"
#include "engine/translator.h"

namespace tirven::worker {

StripEngines strip_engines(std::function<std::shared_ptr<engine::TranslatorApi>()> make_fast, engine::LlmConfig& llm) {
    StripEngines e;
    e.make_grabber = [](const loop::Rect& rect) { return std::make_unique<ScreenSource>(rect); };
    e.make_reader = engine::make_ocr_text_reader;
    e.make_fast = std::move(make_fast);
    // This hook and the two below capture llm by reference, so it must outlive every copy of the
    // returned engines that may still call them.
    e.make_quality = [&llm](std::shared_ptr<engine::TranslatorApi> fallback) -> std::shared_ptr<engine::TranslatorApi> {
        auto quality = std::make_shared<engine::LlmTranslator>(llm);
        quality->set_fallback(std::move(fallback));
        return quality;
    };
    e.quality_installed = [&llm] { return llm.llm_installed(); };
    e.quality_model_name = [&llm] { return QString::fromStdString(llm.llm_model_name()); };
    return e;
}

StripEngines program_strip_engines() {
    return strip_engines([] { return std::make_shared<engine::Translator>(); });
}

}  // namespace tirven::worker
