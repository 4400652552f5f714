// Translates piece lists with the runner, one line (one sentence) per call:
//   translate_pieces MODEL_DIR THREADS BEAM < pieces.txt
// Input: the pieces of a sentence per line, space-separated. Output: one JSON object per line,
// each written at once, so that a benchmark can take turns with another engine: when the model
// is loaded {"load_ms", "base_rss_kb" (before the load), "loaded_rss_kb"}; per sentence
// {"pieces": [...], "ms": latency}; at the end of the input {"peak_rss_kb": ...}.

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "nmt/runner.h"

namespace {

long status_kb(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: translate_pieces MODEL_DIR THREADS BEAM < pieces.txt\n";
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    const long base_kb = status_kb("VmRSS");
    const auto t0 = Clock::now();
    tirven::nmt::Runner runner(argv[1], std::stoi(argv[2]));
    const double load_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::cout << nlohmann::json{{"load_ms", load_ms}, {"base_rss_kb", base_kb}, {"loaded_rss_kb", status_kb("VmRSS")}}.dump()
              << std::endl;
    tirven::nmt::SearchOptions opts;
    opts.beam = std::stoi(argv[3]);
    for (std::string line; std::getline(std::cin, line);) {
        std::vector<std::string> pieces;
        std::istringstream words(line);
        for (std::string w; words >> w;) pieces.push_back(w);
        const auto start = Clock::now();
        auto out = runner.translate_batch({pieces}, opts);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::cout << nlohmann::json{{"pieces", out[0]}, {"ms", ms}}.dump() << std::endl;
    }
    std::cout << nlohmann::json{{"peak_rss_kb", status_kb("VmHWM")}}.dump() << std::endl;
}
