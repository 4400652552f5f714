/*
 * Loads JSON objects and turns faults into errors that name the file.
 */
#include "nmt/files.h"

#include <fstream>
#include <stdexcept>

namespace tirven::nmt {

void fail(const std::filesystem::path& file, const std::string& what) {
    throw FileError(file, what);
}

nlohmann::json read_json_object(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) fail(file, "cannot be opened");
    // With exceptions off, malformed text gives a discarded value, which the object test also
    // refuses.
    auto j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) fail(file, "is not a JSON object");
    return j;
}

}  // namespace tirven::nmt
