#pragma once
// The variables file "model.bin" of a converted model folder: a version, the name
// and revision of the model specification, named typed arrays and name aliases.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tirven::nmt {

inline constexpr std::uint32_t BINARY_VERSION = 6;

// Type ids as they are stored in the file.
enum class DType : std::uint8_t { F32 = 0, I8 = 1, I16 = 2, I32 = 3, F16 = 4, Bf16 = 5 };

std::size_t dtype_size(DType type);
const char* dtype_name(DType type);

// One array. Aliased names share the same bytes.
struct Variable {
    DType type = DType::F32;
    std::vector<std::uint32_t> shape;
    std::shared_ptr<std::vector<std::byte>> bytes;

    std::size_t count() const;
    bool is_scalar() const { return shape.empty(); }
    // The values as T, a type of the stored width.
    template <class T>
    std::span<const T> as() const {
        assert(sizeof(T) == dtype_size(type));
        return {reinterpret_cast<const T*>(bytes->data()), bytes->size() / sizeof(T)};
    }
};

struct ModelFile {
    std::string spec;
    std::uint32_t revision = 0;
    std::map<std::string, Variable> variables;   // aliases included
    std::map<std::string, std::string> aliases;  // alias -> stored name
};

// Throws std::runtime_error naming the file and the fault; never reads past the end.
ModelFile read_model_file(const std::filesystem::path& path);

// Writes the variables in name order; aliases are written as such.
void write_model_file(const std::filesystem::path& path, const ModelFile& model);

}  // namespace tirven::nmt
