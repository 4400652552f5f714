#pragma once
// Resumable HTTPS downloads into a part file beside the destination.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace tirven::indirici {

// The request headers of the release lookup and of every download.
inline const std::map<std::string, std::string> UA = {{"User-Agent", "Tirven"}};

inline constexpr std::int64_t PIECE_BYTES = 1048576;
inline constexpr double REPORT_EVERY_S = 0.5;

// Progress of one file: its name, the bytes in its part file, the expected size (0: unknown) and
// the speed of this attempt in MB/s of 1048576 bytes. Called on the download thread.
using Progress = std::function<void(const std::string& label, std::int64_t done, std::int64_t total, double speed)>;
// Answers true when the user has asked to stop; read before each piece.
using Cancel = std::function<bool()>;

// The user stopped the download; the part file stays for a later resume.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("iptal edildi") {}
};

// How requests reach their servers: HTTPS only, certificates checked against `ca_file` (empty:
// the system's trusted roots), each wait for a connection or for data bounded by a time-out.
struct Net {
    std::string ca_file;
    std::chrono::seconds download_timeout{30};
    std::chrono::seconds lookup_timeout{20};
};

// Copies `url` to `dest` through the part file `dest` + ".part", continuing a part file that an
// earlier attempt left; `dest` comes into being complete, in one rename. Throws Cancelled,
// or std::runtime_error with a Turkish text.
void download(const std::string& url, const std::filesystem::path& dest, const Progress& progress, const std::string& label,
              const Cancel& cancel, const Net& net = {});

// The longest body fetch_text takes: the release list of 30 releases with their many assets is a few MiB.
inline constexpr std::size_t MAX_TEXT_BYTES = 16 << 20;

// The whole body of a GET request for `url` (status 200 to 299), with the headers `UA`; a body longer
// than MAX_TEXT_BYTES fails.
std::string fetch_text(const std::string& url, const Net& net);

}  // namespace tirven::indirici
