#pragma once
// Errors that name the file at fault, and the small readers that raise them.

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tirven::nmt {

// Throws std::runtime_error "FILE: WHAT".
[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what);

// The JSON object that the file holds; fails when it cannot be opened or is not one.
nlohmann::json read_json_object(const std::filesystem::path& file);

// A shape as "[2, 3]".
template <class T> std::string shape_text(const std::vector<T>& shape) {
    std::string s = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) s += (i ? ", " : "") + std::to_string(shape[i]);
    return s + "]";
}

}  // namespace tirven::nmt
