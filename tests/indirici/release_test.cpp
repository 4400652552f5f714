// The server archive in a canned release list, and its lookup over a loopback HTTPS server.
#include "indirici/release.h"
#include "https_server.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tirven::indirici::archive_suffix;
using tirven::indirici::find_server_archive;
using tirven::indirici::LINUX_ASSET;
using tirven::indirici::llama_zip_url;
using tirven::indirici::Net;
using tirven::indirici::WINDOWS_ASSET;
using namespace tirven::testing;
using nlohmann::json;

TEST(Release, AssetNamesOfTheVulkanX64Server) {
    using S = std::optional<std::string>;
    const struct {
        const char* name;
        S windows, ubuntu;
    } cases[] = {
        {"llama-b7100-bin-win-vulkan-x64.zip", ".zip", S()},
        {"LLAMA-B7100-BIN-WIN-VULKAN-X64.ZIP", ".zip", S()},
        {"llama-b7100-bin-ubuntu-vulkan-x64.tar.gz", S(), ".tar.gz"},
        {"llama-b4500-bin-ubuntu-vulkan-x64.zip", S(), ".zip"},
        {"llama-b7100-bin-win-vulkan-arm64.zip", S(), S()},
        {"llama-b7100-bin-ubuntu-vulkan-arm64.tar.gz", S(), S()},
        {"llama-b7100-bin-win-cpu-x64.zip", S(), S()},
        {"llama-b7100-bin-ubuntu-x64.tar.gz", S(), S()},
        {"cudart-llama-bin-win-vulkan-x64.zip", S(), S()},
        {"llama-b7100-bin-win-vulkan-x64.zip.sha256", S(), S()},
        {"llama-b7100-bin-ubuntu-vulkan-x64.tar.xz", S(), S()},
        {"llama-b7100-bin-macos-arm64.tar.gz", S(), S()},
        {"llama-b7100-xcframework.zip", S(), S()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archive_suffix(WINDOWS_ASSET, c.name), c.windows);
        EXPECT_EQ(archive_suffix(LINUX_ASSET, c.name), c.ubuntu);
    }
}

namespace {

const std::string DIGEST = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

json asset(const std::string& name, const std::string& url, std::int64_t size, std::optional<std::string> digest = {}) {
    json a = {{"name", name}, {"browser_download_url", url}, {"size", size}};
    if (digest) a["digest"] = *digest;
    return a;
}

// Newest first: a release without assets, one with other builds only, one with both Vulkan
// builds, and an older one.
json canned_releases(std::optional<std::string> digest = "sha256:" + DIGEST) {
    return json::array({
        {{"tag_name", "b7103"}},
        {{"tag_name", "b7102"},
         {"assets", json::array({asset("llama-b7102-bin-win-cpu-x64.zip", "https://h/cpu", 1),
                                 asset("llama-b7102-bin-ubuntu-vulkan-arm64.tar.gz", "https://h/arm", 2)})}},
        {{"tag_name", "b7101"},
         {"assets", json::array({asset("cudart-llama-bin-win-vulkan-x64.zip", "https://h/cudart", 3),
                                 asset("llama-b7101-bin-Ubuntu-Vulkan-x64.tar.gz", "https://h/Linux-101", 4, digest),
                                 asset("llama-b7101-bin-win-vulkan-x64.zip", "https://h/Win-101", 5, digest)})}},
        {{"tag_name", "b7100"},
         {"assets", json::array({asset("llama-b7100-bin-ubuntu-vulkan-x64.zip", "https://h/linux-100", 6),
                                 asset("llama-b7100-bin-win-vulkan-x64.zip", "https://h/win-100", 7)})}},
    });
}

}  // namespace

TEST(Release, TheFirstMatchingAssetOfTheNewestReleaseWithOne) {
    const auto ubuntu = find_server_archive(canned_releases(), LINUX_ASSET);
    EXPECT_EQ(ubuntu.url, "https://h/Linux-101");
    EXPECT_EQ(ubuntu.size, 4);
    EXPECT_EQ(ubuntu.suffix, ".tar.gz");
    EXPECT_EQ(ubuntu.sha256, DIGEST);

    const auto windows = find_server_archive(canned_releases(), WINDOWS_ASSET);
    EXPECT_EQ(windows.url, "https://h/Win-101");
    EXPECT_EQ(windows.size, 5);
    EXPECT_EQ(windows.suffix, ".zip");

    // Only the release service's own form counts as a digest.
    const struct {
        std::optional<std::string> digest;
        std::optional<std::string> sha256;
    } digests[] = {
        {std::nullopt, std::nullopt},
        {"sha256:" + DIGEST, DIGEST},
        {"SHA256:0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF", DIGEST},
        {"sha1:0123456789abcdef0123456789abcdef01234567", std::nullopt},
        {"sha256:" + DIGEST.substr(1), std::nullopt},
        {"sha256:" + DIGEST.substr(1) + "g", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& d : digests) {
        SCOPED_TRACE(d.digest.value_or("none"));
        EXPECT_EQ(find_server_archive(canned_releases(d.digest), LINUX_ASSET).sha256, d.sha256);
    }
}

TEST(Release, NotFoundAndListsOfAnotherShape) {
    json thirty_without = json::array();
    for (int i = 0; i < 30; ++i)
        thirty_without.push_back({{"assets", json::array({asset("llama-bin-win-cpu-x64.zip", "https://h/x", 1)})}});
    const struct {
        const char* name;
        json body;
        std::string message;
    } cases[] = {
        {"empty list", json::array(), "llama.cpp Vulkan sürümü bulunamadı"},
        {"empty object", json::object(), "llama.cpp Vulkan sürümü bulunamadı"},
        {"releases without assets", json::array({json::object(), {{"assets", json::array()}}}),
         "llama.cpp Vulkan sürümü bulunamadı"},
        {"a page of other builds", thirty_without, "llama.cpp Vulkan sürümü bulunamadı"},
        {"an object", {{"message", "API rate limit exceeded"}}, "sürüm listesi beklenmeyen biçimde"},
        {"a number", 42, "sürüm listesi beklenmeyen biçimde"},
        {"a list of numbers", json::array({1}), "sürüm listesi beklenmeyen biçimde"},
        {"an asset without a name", json::array({{{"assets", json::array({{{"size", 1}}})}}}), "sürüm listesi okunamadı: "},
        {"a match without its size",
         json::array({{{"assets", json::array({{{"name", "llama-bin-ubuntu-vulkan-x64.tar.gz"},
                                                {"browser_download_url", "https://h/x"}}})}}}),
         "sürüm listesi okunamadı: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            find_server_archive(c.body, LINUX_ASSET);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
    }
}

TEST(Release, LookupOverHttps) {
    const std::string path = "/repos/ggml-org/llama.cpp/releases?per_page=30";
    const struct {
        const char* name;
        std::function<void(Reply&)> answer;
        std::string message;  // empty: found
    } cases[] = {
        {"the list", [](Reply& r) { r.send(answer(200, canned_releases().dump())); }, ""},
        {"server error", [](Reply& r) { r.send(answer(503, "busy")); }, "sunucu HTTP 503 yanıtı verdi"},
        {"no JSON", [](Reply& r) { r.send(answer(200, "<html>")); }, "sürüm listesi okunamadı: "},
        {"stall", [](Reply& r) { r.stall(); }, "sunucu zamanında yanıt vermedi"},
        {"list past the cap",
         [](Reply& r) { r.send(answer(200, canned_releases().dump() + std::string(tirven::indirici::MAX_TEXT_BYTES, ' '))); },
         "sunucunun yanıtı 16 MiB sınırını aştı"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsServer server([&](const HttpRequest&, Reply& reply) { c.answer(reply); });
        Net net;
        net.ca_file = HttpsServer::ca_file();
        net.lookup_timeout = 1s;
        try {
            const auto found = llama_zip_url(server.url(path), net);
            EXPECT_EQ(c.message, "");
            EXPECT_EQ(found.url, "https://h/Linux-101");
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
            EXPECT_NE(c.message, "") << e.what();
        }
        ASSERT_EQ(server.requests().size(), 1u);
        const auto request = server.requests()[0];
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, path);
        EXPECT_EQ(request.header("user-agent"), "Tirven");
    }
}
