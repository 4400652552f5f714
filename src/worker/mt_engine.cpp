/*
 * Maps a stored setting to an engine through one constant table, whose load functions give a
 * worker its translator and the text for its report. Quality loading degrades to the fast
 * translator when the start throws a standard exception, and puts the reason in the report text.
 * Lookup by enum indexes the table directly, while lookup by setting scans it and ends at Fast.
 */
#include "worker/mt_engine.h"

#include "config/log.h"

#include <array>
#include <cassert>

namespace tirven::worker {
namespace {

LoadedTranslator load_fast(const StripEngines&, const std::shared_ptr<engine::TranslatorApi>& fast) {
    return {fast, QStringLiteral("OPUS-MT (işlemci)")};
}

// The quality translator with the fast one as its fallback; the fast one alone when the quality
// files are missing or its server does not start.
LoadedTranslator load_quality(const StripEngines& engines, const std::shared_ptr<engine::TranslatorApi>& fast) {
    if (!engines.quality_installed()) return {fast, QStringLiteral("OPUS-MT (kaliteli mod kurulu değil)")};
    try {
        // Passes a copy of the pointer, so fast is still there for the catch branch. An exception
        // from the model name call below ends there too.
        auto quality = engines.make_quality(fast);
        return {quality, engines.quality_model_name() + QStringLiteral(" (ekran kartı)")};
    } catch (const std::exception& e) {
        log::get("worker").exception("kaliteli mod açılamadı, hızlı moda dönülüyor");
        return {fast, QStringLiteral("OPUS-MT (kaliteli mod açılamadı: ") + QString::fromUtf8(e.what()) + u')'};
    }
}

constexpr std::array<MtEngineEntry, 2> ENGINES{{
    {MtEngine::Fast, "fast", "Hızlı (her bilgisayar)", load_fast},
    {MtEngine::Quality, "quality", "Kaliteli (ekran kartı)", load_quality},
}};

constexpr bool in_enum_order() {
    for (std::size_t i = 0; i < ENGINES.size(); ++i)
        if (ENGINES[i].engine != static_cast<MtEngine>(i)) return false;
    return true;
}
// mt_engine_entry uses the enum value as the row index, so swapped rows must stop the build here.
static_assert(in_enum_order(), "a row per engine, in the enum's order");

}  // namespace

std::span<const MtEngineEntry> mt_engines() {
    return ENGINES;
}

const MtEngineEntry& mt_engine_entry(MtEngine engine) {
    const auto row = static_cast<std::size_t>(engine);
    assert(row < ENGINES.size());
    return ENGINES[row];
}

MtEngine mt_engine_of(std::string_view setting) {
    for (const MtEngineEntry& e : ENGINES)
        if (e.setting == setting) return e.engine;
    return MtEngine::Fast;
}

MtEngine read_mt_engine(const config::SettingsSection& top) {
    return mt_engine_of(top.get_text(MT_ENGINE_KEY));
}

}  // namespace tirven::worker
