#pragma once
// Running the project's Python reference tools from tests.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace tirven::nmt::testing {

inline std::filesystem::path source_dir() {
    const char* dir = std::getenv("TIRVEN_SOURCE_DIR");
    return dir ? dir : TIRVEN_SOURCE_DIR_DEFAULT;
}

inline std::string quote(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

inline std::string python() {
    auto py = source_dir() / ".venv" / "bin" / "python";
    if (!std::filesystem::exists(py)) throw std::runtime_error(py.string() + " is missing: run scripts/setup");
    return quote(py);
}

inline std::string script(const char* name) {
    return quote(source_dir() / "tests" / "nmt" / name);
}

// Runs a shell command and returns its standard output; throws when it fails.
inline std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::array<char, 4096> buf;
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0;) out.append(buf.data(), n);
    if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    return out;
}

using tirven::testing::read_file;

// A fresh folder under the system's temporary folder, removed at the end of the test program.
inline std::filesystem::path temp_dir(const std::string& name) {
    static const tirven::testing::TempDir root;
    auto p = root / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

using Batch = std::vector<std::vector<std::string>>;

// The reference's best hypotheses, with the translator's options, under OpenMP's default
// settings (with some others its oneDNN computes only part of its products).
inline Batch reference(const std::filesystem::path& model, int beam, int threads, const Batch& sources) {
    auto in = temp_dir("reference-input") / "sources.json";
    std::ofstream(in) << nlohmann::json(sources).dump();
    auto out = run("env -u OMP_THREAD_LIMIT -u OMP_DYNAMIC " + python() + " " + script("reference.py") + " " + quote(model) +
                   " " + std::to_string(beam) + " " + std::to_string(threads) + " < " + quote(in));
    return nlohmann::json::parse(out).get<Batch>();
}

}  // namespace tirven::nmt::testing
