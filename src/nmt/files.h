#pragma once
// Errors that name the file at fault, and the small readers that raise them.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tirven::nmt {

// An error of one model file; what() is "FILE: WHAT".
class FileError : public std::runtime_error {
public:
    FileError(std::filesystem::path file, const std::string& what)
        : std::runtime_error(file.string() + ": " + what), file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

// Throws FileError.
[[noreturn]] void fail(const std::filesystem::path& file, const std::string& what);

// The JSON object that the file holds; fails when it cannot be opened or is not one.
nlohmann::json read_json_object(const std::filesystem::path& file);

// A shape as "[2, 3]".
template <class T>
std::string shape_text(const std::vector<T>& shape) {
    std::string s = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) s += (i ? ", " : "") + std::to_string(shape[i]);
    return s + "]";
}

}  // namespace tirven::nmt
