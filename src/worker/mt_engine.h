#pragma once
// The translation engines a worker can load, in one table: the text each is stored as under the
// "mt_engine" setting, its entry in the dashboard, and what the worker makes of it. Adding an
// engine is a value here and a row in mt_engine.cpp.
#include "config/settings.h"
#include "worker/ports.h"

#include <QString>

#include <memory>
#include <span>
#include <string_view>

namespace tirven::worker {

enum class MtEngine { Fast, Quality };  // in the table's order

inline constexpr std::string_view MT_ENGINE_KEY = "mt_engine";

// What a worker loads for an engine: the translator its lines go through and the engine's text
// in the ready report.
struct LoadedTranslator {
    std::shared_ptr<engine::TranslatorApi> translator;
    QString mt;
};

struct MtEngineEntry {
    MtEngine engine;
    std::string_view setting;  // stored under MT_ENGINE_KEY: the one place of these texts
    const char* label;         // the dashboard's entry, UTF-8
    // Makes the engine from `engines` beside `fast`, the fast translator, which every worker loads;
    // throws only what `engines` throws outside the engine's own start.
    LoadedTranslator (*load)(const StripEngines& engines, const std::shared_ptr<engine::TranslatorApi>& fast);
};

std::span<const MtEngineEntry> mt_engines();
const MtEngineEntry& mt_engine_entry(MtEngine engine);

// The settings edge: any text but an engine's own (compared exactly, case and all) is the fast
// engine, so a stored value that no engine knows is read as the default.
MtEngine mt_engine_of(std::string_view setting);
MtEngine read_mt_engine(const config::SettingsSection& top);

}  // namespace tirven::worker
