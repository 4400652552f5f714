#include "worker/program_engines.h"

#include "engine/llm_config.h"
#include "engine/llm_translator.h"
#include "engine/translator.h"

namespace tirven::worker {

Engines screen_engines(std::function<std::shared_ptr<LineTranslator>()> make_fast) {
    Engines e;
    e.make_grabber = [](const Rect& rect) { return std::make_unique<ScreenSource>(rect); };
    e.make_reader = [](std::optional<int> threads, bool use_gpu) {
        return std::make_shared<OcrTextReader>(threads, use_gpu);
    };
    e.make_fast = std::move(make_fast);
    e.make_quality = [](std::shared_ptr<LineTranslator> fallback) -> std::shared_ptr<LineTranslator> {
        auto quality = std::make_shared<engine::LLMTranslator>();
        quality->set_fallback(std::move(fallback));
        return quality;
    };
    e.quality_installed = [] { return engine::llm_config().llm_installed(); };
    e.quality_model_name = [] { return QString::fromStdString(engine::llm_config().llm_model_name()); };
    return e;
}

Engines program_engines() {
    return screen_engines([] { return std::make_shared<engine::Translator>(); });
}

}  // namespace tirven::worker
