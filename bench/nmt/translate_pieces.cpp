// Translates piece lists with the runner, one line (one sentence) per call:
//   translate_pieces MODEL_DIR THREADS BEAM < pieces.txt
// Input: the pieces of a sentence per line, space-separated. Output: per line a JSON
// object {"pieces": [...], "ms": latency}; then {"load_ms": ..., "peak_rss_kb": ...}.

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "nmt/runner.h"

namespace {

long peak_rss_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: translate_pieces MODEL_DIR THREADS BEAM < pieces.txt\n";
        return 2;
    }
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    tirven::nmt::Runner runner(argv[1], std::stoi(argv[2]));
    const double load_ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    tirven::nmt::SearchOptions opts;
    opts.beam = std::stoi(argv[3]);
    for (std::string line; std::getline(std::cin, line);) {
        std::vector<std::string> pieces;
        std::istringstream words(line);
        for (std::string w; words >> w;) pieces.push_back(w);
        const auto start = clock::now();
        auto out = runner.translate_batch({pieces}, opts);
        const double ms = std::chrono::duration<double, std::milli>(clock::now() - start).count();
        std::cout << nlohmann::json{{"pieces", out[0]}, {"ms", ms}}.dump() << '\n';
    }
    std::cout << nlohmann::json{{"load_ms", load_ms}, {"peak_rss_kb", peak_rss_kb()}}.dump() << '\n';
}
