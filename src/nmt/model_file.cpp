/*
 * Reads and writes the binary file of named arrays, field by field in one fixed order. Both
 * directions must stay in step: the fields carry no tags, so one of another width would shift all
 * that follow. Reading goes through a Reader that knows how many bytes are left and refuses to
 * read past them. An alias becomes an entry of its own among the variables and shares its target's
 * bytes; the writer filters these entries out again.
 */
#include "nmt/model_file.h"

#include <fstream>

#include "nmt/files.h"

namespace tirven::nmt {

std::size_t dtype_size(DType type) {
    switch (type) {
    case DType::F32:
    case DType::I32: return 4;
    case DType::I16:
    case DType::F16:
    case DType::Bf16: return 2;
    case DType::I8: return 1;
    }
    return 0;
}

const char* dtype_name(DType type) {
    switch (type) {
    case DType::F32: return "float32";
    case DType::I8: return "int8";
    case DType::I16: return "int16";
    case DType::I32: return "int32";
    case DType::F16: return "float16";
    case DType::Bf16: return "bfloat16";
    }
    return "?";
}

// A scalar has no dimensions and counts as one element; a zero dimension makes the count 0.
std::size_t Variable::count() const {
    std::size_t n = 1;
    for (auto d : shape) n *= d;
    return n;
}

namespace {

class Reader {
public:
    explicit Reader(const std::filesystem::path& path) : path_(path), in_(path, std::ios::binary) {
        if (!in_) fail("cannot be opened");
        in_.seekg(0, std::ios::end);
        left_ = static_cast<std::uint64_t>(in_.tellg());
        in_.seekg(0);
    }

    [[noreturn]] void fail(const std::string& what) const { nmt::fail(path_, what); }

    void bytes(void* out, std::uint64_t n, const char* what) {
        if (n > left_) fail(std::string("truncated (") + what + ")");
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(n));
        if (!in_) fail(std::string("read error (") + what + ")");
        left_ -= n;
    }

    template <class T>
    T number(const char* what) {
        T v;
        // Copies the stored bytes unchanged, so T sets both the width of the field and how it is
        // read, in the machine's byte order.
        bytes(&v, sizeof v, what);
        return v;
    }

    std::string text(const char* what) {
        // The length includes the closing null: "abc" is stored as 4 and four bytes. A length of 0
        // is therefore malformed, while 1 stands for an empty text.
        auto n = number<std::uint16_t>(what);
        if (n == 0) fail(std::string("empty string (") + what + ")");
        std::string s(n, '\0');
        bytes(s.data(), n, what);
        if (s.back() != '\0' || s.find('\0') != n - 1u) fail(std::string("malformed string (") + what + ")");
        s.pop_back();
        return s;
    }

    std::uint64_t left() const { return left_; }

private:
    std::filesystem::path path_;
    std::ifstream in_;
    std::uint64_t left_ = 0;
};

void write_text(std::ofstream& out, const std::string& s) {
    auto n = static_cast<std::uint16_t>(s.size() + 1);
    out.write(reinterpret_cast<const char*>(&n), sizeof n);
    out.write(s.c_str(), n);
}

// v is written with the width of its type, so callers cast to the width that the reader expects.
template <class T>
void write_number(std::ofstream& out, T v) {
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

ModelFile read_model_file(const std::filesystem::path& path) {
    Reader in(path);
    auto version = in.number<std::uint32_t>("version");
    if (version != BINARY_VERSION)
        in.fail("binary version " + std::to_string(version) + " is not supported (expected " + std::to_string(BINARY_VERSION) +
                ")");
    ModelFile model;
    model.spec = in.text("specification name");
    model.revision = in.number<std::uint32_t>("revision");
    auto count = in.number<std::uint32_t>("variable count");
    for (std::uint32_t i = 0; i < count; ++i) {
        auto name = in.text("variable name");
        Variable v;
        auto rank = in.number<std::uint8_t>("rank");
        std::uint64_t elements = 1;
        for (unsigned d = 0; d < rank; ++d) {
            v.shape.push_back(in.number<std::uint32_t>("shape"));
            elements *= v.shape.back();
            // An element takes at least one byte, so more elements than bytes left cannot be
            // right. Checking after each factor bounds the product before the buffer is allocated.
            if (elements > in.left()) in.fail("variable " + name + " is larger than the file");
        }
        auto type = in.number<std::uint8_t>("type");
        if (type > static_cast<std::uint8_t>(DType::Bf16))
            in.fail("variable " + name + " has unknown type id " + std::to_string(type));
        v.type = static_cast<DType>(type);
        auto size = in.number<std::uint32_t>("size");
        // A float32 [2, 3] must state 6 * 4 = 24 bytes. Later code relies on this when it reads an
        // array by its shape.
        if (size != elements * dtype_size(v.type))
            in.fail("variable " + name + " has " + std::to_string(size) + " bytes, its shape needs " +
                    std::to_string(elements * dtype_size(v.type)));
        v.bytes = std::make_shared<std::vector<std::byte>>(size);
        in.bytes(v.bytes->data(), size, name.c_str());
        if (!model.variables.emplace(name, std::move(v)).second) in.fail("variable " + name + " appears twice");
    }
    auto aliases = in.number<std::uint32_t>("alias count");
    for (std::uint32_t i = 0; i < aliases; ++i) {
        auto alias = in.text("alias name");
        auto target = in.text("alias target");
        // Variables come before aliases in the file, so the target must be known by now; an
        // earlier alias also counts.
        auto it = model.variables.find(target);
        if (it == model.variables.end()) in.fail("alias " + alias + " names a missing variable " + target);
        // Copying the Variable copies the pointer, not the data; int8_matrix relies on that to
        // recognise shared weights.
        if (!model.variables.emplace(alias, it->second).second) in.fail("alias " + alias + " appears twice");
        model.aliases.emplace(alias, target);
    }
    if (in.left() != 0) in.fail("unexpected data after the aliases");
    return model;
}

void write_model_file(const std::filesystem::path& path, const ModelFile& model) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) fail(path, "cannot be written");
    write_number(out, BINARY_VERSION);
    write_text(out, model.spec);
    write_number(out, model.revision);
    std::uint32_t stored = 0;
    // The map holds aliases too, so the count has to leave out the same names that the loop below
    // skips.
    for (auto& [name, v] : model.variables) stored += model.aliases.count(name) ? 0u : 1u;
    write_number(out, stored);
    for (auto& [name, v] : model.variables) {
        if (model.aliases.count(name)) continue;
        write_text(out, name);
        write_number(out, static_cast<std::uint8_t>(v.shape.size()));
        for (auto d : v.shape) write_number(out, d);
        write_number(out, static_cast<std::uint8_t>(v.type));
        write_number(out, static_cast<std::uint32_t>(v.bytes->size()));
        out.write(reinterpret_cast<const char*>(v.bytes->data()), static_cast<std::streamsize>(v.bytes->size()));
    }
    write_number(out, static_cast<std::uint32_t>(model.aliases.size()));
    for (auto& [alias, target] : model.aliases) {
        write_text(out, alias);
        write_text(out, target);
    }
    // Errors stay set in the stream, so this one test after flushing covers all the writes above.
    if (!out.flush()) fail(path, "write failed");
}

}  // namespace tirven::nmt
