#pragma once
// The server archive in the release list of llama.cpp.
#include "indirici/download.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirven::indirici {

inline constexpr const char* RELEASES_URL = "https://api.github.com/repos/ggml-org/llama.cpp/releases?per_page=30";

// The asset name tests of the Vulkan x64 build of the server, on its lower-cased name: it ends
// with one of `suffixes`, holds every part of `contains` and not `excluded`.
struct AssetFilter {
    std::vector<std::string> suffixes;
    std::vector<std::string> contains;
    std::string excluded;
};
inline const AssetFilter WINDOWS_ASSET{{".zip"}, {"win", "vulkan", "x64"}, "cudart"};
// Linux builds came as ".zip" and later as ".tar.gz".
inline const AssetFilter LINUX_ASSET{{".tar.gz", ".zip"}, {"ubuntu", "vulkan", "x64"}, "cudart"};
#ifdef _WIN32
inline const AssetFilter& SERVER_ASSET = WINDOWS_ASSET;
#else
inline const AssetFilter& SERVER_ASSET = LINUX_ASSET;
#endif

// The suffix that a matching asset name ends with (lower case); none when the name does not match.
std::optional<std::string> archive_suffix(const AssetFilter& filter, std::string_view asset_name);

struct ServerArchive {
    std::string url;
    std::int64_t size = 0;
    std::string suffix;                 // ".zip" or ".tar.gz"
    std::optional<std::string> sha256;  // lower-case hex; none when the list publishes no SHA-256 digest
};

// The first matching asset of the releases in list order; throws std::runtime_error
// "llama.cpp Vulkan sürümü bulunamadı" when none matches, or for a list of another shape.
ServerArchive find_server_archive(const nlohmann::json& releases, const AssetFilter& filter = SERVER_ASSET);

// Fetches the release list at `releases_url` and finds the server archive in it.
ServerArchive llama_zip_url(const std::string& releases_url = RELEASES_URL, const Net& net = {});

}  // namespace tirven::indirici
