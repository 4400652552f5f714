#pragma once
// The engine module's logger.
#include "config/log.h"

namespace tirven::engine {

inline const log::Logger& engine_log() {
    return log::get("engine");
}

}  // namespace tirven::engine
