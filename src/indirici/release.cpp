/*
 * Finds the server archive in a JSON release list. llama_zip_url() fetches and parses the text,
 * then find_server_archive() walks releases and assets until archive_suffix() accepts a name, and
 * attaches the digest that sha256_of() reads. Exceptions of the JSON library are rethrown as
 * std::runtime_error with a Turkish text.
 */
#include "indirici/release.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tirven::indirici {
namespace {

// The lambda takes unsigned char because tolower is undefined for negative char values.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// "sha256:" and 64 hexadecimal digits, as the release service writes an asset's digest.
std::optional<std::string> sha256_of(const nlohmann::json& asset) {
    const auto it = asset.find("digest");
    if (it == asset.end() || !it->is_string()) return std::nullopt;
    const std::string digest = lower(it->get<std::string>());
    constexpr std::string_view prefix = "sha256:";
    // The whole length must be 7 + 64 = 71, so a digest that is cut short or of another kind
    // counts as none.
    if (digest.size() != prefix.size() + 64 || digest.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string hex = digest.substr(prefix.size());
    if (!std::all_of(hex.begin(), hex.end(), [](unsigned char c) { return std::isxdigit(c); })) return std::nullopt;
    return hex;
}

}  // namespace

std::optional<std::string> archive_suffix(const AssetFilter& filter, std::string_view asset_name) {
    // Only the asset name is lower-cased; the filter's own strings must already be lower case.
    const std::string n = lower(asset_name);
    const auto suffix = std::find_if(filter.suffixes.begin(), filter.suffixes.end(),
                                     [&](const std::string& s) { return n.ends_with(s); });
    if (suffix == filter.suffixes.end()) return std::nullopt;
    for (const auto& part : filter.contains)
        if (n.find(part) == std::string::npos) return std::nullopt;
    // `excluded` must not be empty: an empty string is found in every name, and no asset would
    // match.
    if (n.find(filter.excluded) != std::string::npos) return std::nullopt;
    return *suffix;
}

ServerArchive find_server_archive(const nlohmann::json& releases, const AssetFilter& filter) {
    const std::runtime_error not_found("llama.cpp Vulkan sürümü bulunamadı");
    // An empty list or object means that nothing was found; null is also empty(), but goes on to
    // the format error.
    if (releases.empty() && (releases.is_array() || releases.is_object())) throw not_found;
    if (!releases.is_array()) throw std::runtime_error("sürüm listesi beklenmeyen biçimde");
    try {
        for (const auto& release : releases) {
            if (!release.is_object()) throw std::runtime_error("sürüm listesi beklenmeyen biçimde");
            if (!release.contains("assets")) continue;
            for (const auto& asset : release.at("assets")) {
                // A missing or wrongly typed field throws here and ends the search with the error
                // below, whereas a release without "assets" is merely skipped.
                const auto suffix = archive_suffix(filter, asset.at("name").get<std::string>());
                if (!suffix) continue;
                // A missing digest does not make the search go on to another asset;
                // install_server() refuses such a result.
                return {asset.at("browser_download_url").get<std::string>(), asset.at("size").get<std::int64_t>(), *suffix,
                        sha256_of(asset)};
            }
        }
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("sürüm listesi okunamadı: ") + e.what());
    }
    throw not_found;
}

ServerArchive llama_zip_url(const std::string& releases_url, const Net& net) {
    nlohmann::json releases;
    try {
        releases = nlohmann::json::parse(fetch_text(releases_url, net));
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("sürüm listesi okunamadı: ") + e.what());
    }
    return find_server_archive(releases, SERVER_ASSET);
}

}  // namespace tirven::indirici
