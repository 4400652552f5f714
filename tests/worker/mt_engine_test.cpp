/*
 * Checks how the stored mt_engine setting becomes an engine: exactly "quality" selects Quality,
 * while the other texts tried here, values of other types and the untouched defaults give Fast.
 */
#include "worker/mt_engine.h"

#include <gtest/gtest.h>

using namespace tirven;
using worker::MtEngine;

TEST(MtEngine, StoredTextsReadExactly) {
    const struct {
        const char* stored;
        MtEngine engine;
    } rows[] = {
        {"fast", MtEngine::Fast},     {"quality", MtEngine::Quality}, {"Quality", MtEngine::Fast}, {"QUALITY", MtEngine::Fast},
        {" quality", MtEngine::Fast}, {"quality ", MtEngine::Fast},   {"", MtEngine::Fast},        {"gpu", MtEngine::Fast},
    };
    for (const auto& r : rows) EXPECT_EQ(worker::mt_engine_of(r.stored), r.engine) << '"' << r.stored << '"';
}

TEST(MtEngine, EachEngineReadsBackFromItsOwnText) {
    for (const worker::MtEngineEntry& e : worker::mt_engines()) {
        EXPECT_EQ(worker::mt_engine_of(e.setting), e.engine) << e.setting;
        // Compares addresses: the lookup must return the table's own entry, not an equal copy, and
        // a second entry for the same engine would fail here.
        EXPECT_EQ(&worker::mt_engine_entry(e.engine), &e) << e.setting;
    }
}

TEST(MtEngine, SettingsValuesThatAreNoTextReadAsTheDefault) {
    const config::Json values[] = {config::Json(1), config::Json(true), config::Json::array({"quality"}), nullptr};
    for (const auto& v : values) {
        config::Json doc = config::defaults();
        doc["mt_engine"] = v;
        EXPECT_EQ(worker::read_mt_engine(config::Settings(doc).top()), MtEngine::Fast) << v.dump();
    }
    config::Json doc = config::defaults();
    EXPECT_EQ(worker::read_mt_engine(config::Settings(doc).top()), MtEngine::Fast);
    // Shows that the reader does look at this key; without it, a reader that returned Fast for
    // everything would pass.
    doc["mt_engine"] = "quality";
    EXPECT_EQ(worker::read_mt_engine(config::Settings(doc).top()), MtEngine::Quality);
}
