#pragma once
// The checkout's artwork folder (TIRVEN_SOURCE_DIR/assets) when it is there, else an empty folder
// (the images are then blank).
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>

namespace tirven::testing {

inline const std::filesystem::path& checkout_assets() {
    static TempDir empty;
    static const std::filesystem::path dir = [] {
        const char* src = std::getenv("TIRVEN_SOURCE_DIR");
        const std::filesystem::path own = std::filesystem::path(src ? src : ".") / "assets";
        return std::filesystem::is_directory(own) ? own : empty.path();
    }();
    return dir;
}

}  // namespace tirven::testing
