/*
 * Loads named tensors from a safetensors file or a torch.save archive and widens their elements to
 * 32-bit floats. Both readers take the whole file into memory first and convert each element with
 * load_value. The safetensors path finds its byte ranges in a JSON header. The torch path lists
 * the zip entries, runs data.pkl through a small stack machine that yields a dictionary of tensor
 * descriptions, then copies each tensor out of the entry that holds its storage. Multi-byte fields
 * are mostly copied in host byte order, so the code relies on a little-endian host. Malformed
 * input ends in fail(), which does not return.
 */
#include "nmt/checkpoint.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <variant>

#include "nmt/files.h"

namespace tirven::nmt {

namespace {

namespace fs = std::filesystem;

std::vector<char> read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot be opened");
    in.seekg(0, std::ios::end);
    std::vector<char> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read that delivers fewer bytes than were measured sets the fail state, so a partly filled
    // buffer is not returned.
    if (!in) fail(path, "read error");
    return bytes;
}

// Element types as they lie in the file. They decide the width of an element and how load_value
// widens it.
enum class Stored { F32, F16, Bf16 };

std::size_t stored_size(Stored type) {
    return type == Stored::F32 ? 4 : 2;
}

// Widens an IEEE half to a float by moving its fields: the sign goes from bit 15 to bit 31, and
// the 10 mantissa bits go to the top of the 23. Each half has an exact float, so nothing is
// rounded.
float half_to_float(std::uint16_t h) {
    const std::uint32_t sign = (h & 0x8000u) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ffu;
    std::uint32_t bits;
    // Infinity and NaN: the all-ones exponent stays all ones, and the kept mantissa tells the two
    // apart.
    if (exponent == 0x1f) {
        bits = sign | 0x7f800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // 112 is the difference of the exponent biases, 127 - 15. For 0x3c00 the exponent 15
        // becomes 127, which gives 1.0.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa == 0) {
        bits = sign;
    } else {
        // Subnormal: normalise the mantissa.
        exponent = 113;
        // The mantissa is not zero here, so the loop ends. Each shift doubles it and the exponent
        // makes up for that, until the leading one reaches bit 10, where the float leaves it
        // implicit. For 0x0001, ten shifts bring the exponent to 103, which is 2^-24.
        while (!(mantissa & 0x400u)) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3ffu) << 13);
    }
    return std::bit_cast<float>(bits);
}

// Reads one element at `p`, which need not be aligned: memcpy takes the bytes from any address.
float load_value(const char* p, Stored type) {
    switch (type) {
    case Stored::F32: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case Stored::F16: {
        std::uint16_t h;
        std::memcpy(&h, p, 2);
        return half_to_float(h);
    }
    case Stored::Bf16: {
        std::uint16_t h;
        std::memcpy(&h, p, 2);
        // A bfloat16 is the upper half of a float, so the lower 16 bits are filled with zeros.
        return std::bit_cast<float>(static_cast<std::uint32_t>(h) << 16);
    }
    }
    return 0.f;
}

// An empty shape is a scalar and gives 1; a dimension of zero gives 0.
std::size_t element_count(const std::vector<std::size_t>& shape) {
    std::size_t n = 1;
    for (auto d : shape) n *= d;
    return n;
}

// ---- zip (stored entries only, as torch.save writes them) ----

struct ZipEntry {
    // Counted from the start of the file and already past the local header, so readers can use it
    // directly.
    std::uint64_t offset = 0;  // of the data
    std::uint64_t size = 0;
};

// Reads a field at byte `at` of the archive. Zip fields have no alignment, hence the memcpy in
// place of a cast.
template <class T>
T little(const std::vector<char>& b, std::uint64_t at, const fs::path& file) {
    if (at + sizeof(T) > b.size()) fail(file, "truncated zip structure");
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Builds the map from entry name to data range out of the central directory; the local headers
// serve to find where the data starts. When a name occurs twice, the later directory entry wins.
std::map<std::string, ZipEntry> zip_entries(const std::vector<char>& b, const fs::path& file) {
    // The end-of-central-directory record, at most 64 KiB of comment from the end.
    if (b.size() < 22) fail(file, "is not a zip archive");
    // The record takes 22 bytes without its comment, so this is the last place it can start. The
    // search steps back from here: in a file of 100 bytes it runs from 78 down to 0.
    std::uint64_t eocd = b.size() - 22;
    const std::uint64_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
    while (little<std::uint32_t>(b, eocd, file) != 0x06054b50u) {
        // Tested before the decrement, since the unsigned position would wrap around below 0.
        if (eocd == lowest) fail(file, "is not a zip archive");
        --eocd;
    }
    std::uint64_t count = little<std::uint16_t>(b, eocd + 10, file);
    std::uint64_t directory = little<std::uint32_t>(b, eocd + 16, file);
    // A field with all bits set says that the real value is in the zip64 record.
    if (directory == 0xffffffffu || count == 0xffffu) {
        // Zip64: the locator sits just before the record.
        if (eocd < 20 || little<std::uint32_t>(b, eocd - 20, file) != 0x07064b50u) fail(file, "bad zip64 locator");
        // The locator is 20 bytes long and keeps the record's offset at its byte 8, which is 12
        // bytes before `eocd`.
        const auto record = little<std::uint64_t>(b, eocd - 12, file);
        if (little<std::uint32_t>(b, record, file) != 0x06064b50u) fail(file, "bad zip64 record");
        count = little<std::uint64_t>(b, record + 32, file);
        directory = little<std::uint64_t>(b, record + 48, file);
    }
    std::map<std::string, ZipEntry> out;
    std::uint64_t at = directory;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (little<std::uint32_t>(b, at, file) != 0x02014b50u) fail(file, "bad zip central directory");
        const auto method = little<std::uint16_t>(b, at + 10, file);
        std::uint64_t size = little<std::uint32_t>(b, at + 24, file);
        const auto name_length = little<std::uint16_t>(b, at + 28, file);
        const auto extra_length = little<std::uint16_t>(b, at + 30, file);
        const auto comment_length = little<std::uint16_t>(b, at + 32, file);
        std::uint64_t local = little<std::uint32_t>(b, at + 42, file);
        // The fixed part of a directory entry is 46 bytes; name, extra field and comment follow it
        // in this order.
        if (at + 46 + name_length > b.size()) fail(file, "truncated zip central directory");
        std::string name(b.data() + at + 46, name_length);
        // Zip64 extra field: the 64-bit sizes and offset that are 0xffffffff above.
        for (std::uint64_t e = at + 46 + name_length; e + 4 <= at + 46 + name_length + extra_length;) {
            const auto id = little<std::uint16_t>(b, e, file), length = little<std::uint16_t>(b, e + 2, file);
            if (id == 1) {
                std::uint64_t field = e + 4;
                if (size == 0xffffffffu) size = little<std::uint64_t>(b, field + 8, file), field += 16;
                if (local == 0xffffffffu) local = little<std::uint64_t>(b, field, file);
            }
            // The length in a block's header leaves out the 4 bytes of the header itself.
            e += 4u + length;
        }
        // Tensor data is read in place from the archive's bytes, so an entry must be stored as it
        // is.
        if (method != 0) fail(file, "entry " + name + " is compressed, which is not supported");
        if (little<std::uint32_t>(b, local, file) != 0x04034b50u) fail(file, "bad zip local header for " + name);
        // The name and extra lengths are read again from the local header, because its extra field
        // can differ in length from the directory's, for instance when a writer pads it to align
        // the data.
        const std::uint64_t data = local + 30 + little<std::uint16_t>(b, local + 26, file) +
                                   little<std::uint16_t>(b, local + 28, file);
        if (data + size > b.size()) fail(file, "entry " + name + " runs past the end");
        out[name] = {data, size};
        at += 46u + name_length + extra_length + comment_length;
    }
    return out;
}

// ---- pickle (the subset that a state dict uses) ----

struct Value;
using ValuePtr = std::shared_ptr<Value>;

// A Python class or function by name. Nothing is imported or run: reduce() and persistent()
// compare the name with those they know.
struct Global {
    std::string name;  // module.name
};
// Names the archive entry with the raw elements. The pickle holds no tensor data, so
// read_torch_checkpoint looks up `key` afterwards.
struct Storage {
    std::string key;
    Stored type = Stored::F32;
};
// A view into a storage. `offset` and `strides` count elements, not bytes.
struct TensorRef {
    Storage storage;
    std::size_t offset = 0;
    std::vector<std::size_t> shape, strides;
};
// Stands for Python tuples as well as lists, so whatever asks for a List accepts both.
struct List {
    std::vector<ValuePtr> items;
};
struct Dict {
    std::vector<std::pair<ValuePtr, ValuePtr>> items;
};
// Put on the stack by '(' to show take_marked() where a run of items begins.
struct Mark {};

// One Python object; std::monostate is None. Containers hold pointers to Value, which lets the
// type nest although it is still incomplete when they are declared.
struct Value {
    std::variant<std::monostate, bool, long long, double, std::string, Global, Storage, TensorRef, List, Dict, Mark> v;
};

// Integers are cast to long long before they come here, as that is the alternative integer() looks
// for.
ValuePtr make(auto v) {
    return std::make_shared<Value>(Value{std::move(v)});
}

// A stack machine for pickle opcodes: constants are pushed, and later opcodes pop them to build
// containers, storages and tensors. Stack and memo share objects through pointers. The data is
// borrowed, so the buffer must outlive run().
class Unpickler {
public:
    Unpickler(const char* data, std::size_t size, const fs::path& file) : p_(data), end_(data + size), file_(file) {}

    ValuePtr run() {
        for (;;) {
            const auto op = byte();
            // The value on top of the stack is the result of the whole pickle.
            if (op == '.') return pop();  // STOP
            // The first group that knows the opcode ends the chain. An unknown opcode must fail:
            // the length of its operand is unknown too, so the next opcode could not be found.
            if (!(skip_framing(op) || push_constant(op) || push_number(op) || push_string(op) || push_global(op) ||
                  use_memo(op) || build_value(op) || fill_container(op)))
                fail("pickle opcode " + std::to_string(op) + " is not supported");
        }
    }

private:
    [[noreturn]] void fail(const std::string& what) const { nmt::fail(file_, "data.pkl: " + what); }

    // Each group runs its opcodes and says whether op was one of them.
    bool skip_framing(unsigned op) {
        switch (op) {
        case 0x80: byte(); return true;    // PROTO
        // The frame length is read past and dropped, as the whole pickle is already in memory.
        case 0x95: bytes(8); return true;  // FRAME
        default: return false;
        }
    }

    bool push_constant(unsigned op) {
        switch (op) {
        case '}': push(make(Dict{})); return true;
        case ']': push(make(List{})); return true;
        // The empty tuple becomes a List because reduce() expects its arguments as one.
        case ')': push(make(List{})); return true;
        case '(': push(make(Mark{})); return true;
        case 'N': push(make(std::monostate{})); return true;
        case 0x88: push(make(true)); return true;
        case 0x89: push(make(false)); return true;
        default: return false;
        }
    }

    bool push_number(unsigned op) {
        switch (op) {
        case 'K': push(make(static_cast<long long>(byte()))); return true;
        case 'M': push(make(static_cast<long long>(number<std::uint16_t>()))); return true;
        case 'J': push(make(static_cast<long long>(number<std::int32_t>()))); return true;
        case 0x8a: push(make(long1())); return true;
        case 'G': push(make(binfloat())); return true;
        default: return false;
        }
    }

    bool push_string(unsigned op) {
        switch (op) {
        case 'X': push(make(str(number<std::uint32_t>()))); return true;
        case 0x8c: push(make(str(byte()))); return true;
        case 'T': push(make(str(number<std::uint32_t>()))); return true;
        case 'U': push(make(str(byte()))); return true;
        default: return false;
        }
    }

    bool push_global(unsigned op) {
        switch (op) {
        case 'c': {
            // The module's line comes first in the stream, and declarators are initialised from
            // left to right, so the order matters.
            auto module = line(), name = line();
            push(make(Global{module + "." + name}));
            return true;
        }
        case 0x93: {  // STACK_GLOBAL
            // The name was pushed after the module, so it is popped first.
            auto name = text(pop()), module = text(pop());
            push(make(Global{module + "." + name}));
            return true;
        }
        default: return false;
        }
    }

    bool use_memo(unsigned op) {
        switch (op) {
        // Storing in the memo leaves the value on the stack.
        case 'q': memo(byte()); return true;
        case 'r': memo(number<std::uint32_t>()); return true;
        // MEMOIZE carries no index; it takes the next one, which is the present size of the memo.
        case 0x94: memo(memo_.size()); return true;
        case 'h': push(recall(byte())); return true;
        case 'j': push(recall(number<std::uint32_t>())); return true;
        default: return false;
        }
    }

    // Tuples, persistent objects and calls.
    bool build_value(unsigned op) {
        switch (op) {
        case 't': push(make(List{take_marked()})); return true;
        case 0x85: push(make(List{pops(1)})); return true;
        case 0x86: push(make(List{pops(2)})); return true;
        case 0x87: push(make(List{pops(3)})); return true;
        case 'Q': push(persistent(pop())); return true;
        case 'R': {
            // The arguments lie above the callable, so they come off first.
            auto args = pop();
            auto callable = pop();
            push(reduce(*callable, *args));
            return true;
        }
        default: return false;
        }
    }

    // Items set on the dictionary or appended to the list on top of the stack.
    bool fill_container(unsigned op) {
        switch (op) {
        case 's': {
            // The value lies above its key.
            auto value = pop(), key = pop();
            dict(top()).items.emplace_back(key, value);
            return true;
        }
        case 'u': {
            // The items must leave the stack before top() can reach the dictionary below the mark.
            // The list opcode 'e' works the same way.
            auto items = take_marked();
            if (items.size() % 2) fail("odd number of dictionary items");
            for (std::size_t i = 0; i < items.size(); i += 2) dict(top()).items.emplace_back(items[i], items[i + 1]);
            return true;
        }
        case 'a': {
            auto value = pop();
            list(top()).items.push_back(value);
            return true;
        }
        case 'e': {
            auto items = take_marked();
            for (auto& item : items) list(top()).items.push_back(item);
            return true;
        }
        case 'b': pop(); return true;  // BUILD: the state of an OrderedDict or a parameter is not needed
        default: return false;
        }
    }

    // LONG1: a little-endian two's complement integer of up to 8 bytes.
    long long long1() {
        const auto n = byte();
        if (n > 8) fail("integer too large");
        long long v = 0;
        const char* b = bytes(n);
        for (unsigned i = 0; i < n; ++i) v |= static_cast<long long>(static_cast<unsigned char>(b[i])) << (8 * i);
        // Extends the sign of a short integer: the single byte 0xff reads as 255, less 256 gives
        // -1. Eight bytes already fill the sign bit, and a shift by 64 would be undefined.
        if (n > 0 && n < 8 && (b[n - 1] & 0x80)) v -= 1LL << (8 * n);
        return v;
    }

    // BINFLOAT: a big-endian double.
    double binfloat() {
        const char* b = bytes(8);
        std::uint64_t bits = 0;
        // The first byte ends up highest, whatever the byte order of the host.
        for (int i = 0; i < 8; ++i) bits = bits << 8 | static_cast<unsigned char>(b[i]);
        return std::bit_cast<double>(bits);
    }

    // Takes the next `n` bytes and moves on. Opcodes and operands are all read through here, so
    // this one check covers a truncated pickle. It compares with the bytes left, since `p_ + n`
    // could pass the end of the buffer.
    const char* bytes(std::size_t n) {
        if (static_cast<std::size_t>(end_ - p_) < n) fail("truncated");
        const char* at = p_;
        p_ += n;
        return at;
    }
    std::string str(std::size_t n) { return std::string(bytes(n), n); }
    unsigned byte() { return static_cast<unsigned char>(*bytes(1)); }
    template <class T>
    T number() {
        T v;
        std::memcpy(&v, bytes(sizeof v), sizeof v);
        return v;
    }
    // The newline is consumed but not returned. Without one, bytes() fails at the end of the data.
    std::string line() {
        std::string s;
        for (char c; (c = *bytes(1)) != '\n';) s += c;
        return s;
    }

    void push(ValuePtr v) { stack_.push_back(std::move(v)); }
    ValuePtr pop() {
        if (stack_.empty()) fail("stack underflow");
        auto v = stack_.back();
        stack_.pop_back();
        return v;
    }
    ValuePtr& top() {
        if (stack_.empty()) fail("stack underflow");
        return stack_.back();
    }
    // Returns the values in the order they were pushed: after 2 and then 3, pops(2) gives [2, 3].
    std::vector<ValuePtr> pops(std::size_t n) {
        if (stack_.size() < n) fail("stack underflow");
        std::vector<ValuePtr> out(stack_.end() - static_cast<std::ptrdiff_t>(n), stack_.end());
        stack_.resize(stack_.size() - n);
        return out;
    }
    // Takes what lies above the nearest mark and drops the mark too: from [dict, mark, key, value]
    // it returns [key, value] and leaves [dict]. Searching from the top lets marked runs nest.
    std::vector<ValuePtr> take_marked() {
        for (std::size_t i = stack_.size(); i-- > 0;)
            if (std::holds_alternative<Mark>(stack_[i]->v)) {
                std::vector<ValuePtr> out(stack_.begin() + static_cast<std::ptrdiff_t>(i) + 1, stack_.end());
                stack_.resize(i);
                return out;
            }
        fail("no mark");
    }
    // Stores the pointer, not a copy, so a container remembered while empty shows the items it
    // gets later. Indices may leave gaps; these stay null and recall() refuses them.
    void memo(std::size_t index) {
        if (memo_.size() <= index) memo_.resize(index + 1);
        memo_[index] = top();
    }
    ValuePtr recall(std::size_t index) {
        if (index >= memo_.size() || !memo_[index]) fail("unknown memo entry");
        return memo_[index];
    }

    Dict& dict(ValuePtr& v) {
        if (auto* d = std::get_if<Dict>(&v->v)) return *d;
        fail("items set on something that is not a dictionary");
    }
    List& list(ValuePtr& v) {
        if (auto* l = std::get_if<List>(&v->v)) return *l;
        fail("items appended to something that is not a list");
    }
    std::string text(const ValuePtr& v) {
        if (auto* s = std::get_if<std::string>(&v->v)) return *s;
        fail("expected a string");
    }
    // Converts nothing: a bool or a double is refused.
    long long integer(const ValuePtr& v) {
        if (auto* i = std::get_if<long long>(&v->v)) return *i;
        fail("expected an integer");
    }
    // Reads a shape or strides. A negative number is refused before the cast, which would turn it
    // into a huge one.
    std::vector<std::size_t> sizes(const ValuePtr& v) {
        const auto* l = std::get_if<List>(&v->v);
        if (!l) fail("expected a tuple of sizes");
        std::vector<std::size_t> out;
        for (auto& item : l->items) {
            const auto n = integer(item);
            if (n < 0) fail("negative size");
            out.push_back(static_cast<std::size_t>(n));
        }
        return out;
    }

    // Turns a persistent id into a Storage. The tuple starts with "storage", the type and the key;
    // further items, such as the device, are not looked at.
    ValuePtr persistent(const ValuePtr& pid) {
        const auto* t = std::get_if<List>(&pid->v);
        if (!t || t->items.size() < 3 || text(t->items[0]) != "storage") fail("unknown persistent object");
        const auto* type = std::get_if<Global>(&t->items[1]->v);
        if (!type) fail("storage without a type");
        Storage s{text(t->items[2]), Stored::F32};
        if (type->name == "torch.FloatStorage") s.type = Stored::F32;
        else if (type->name == "torch.HalfStorage")
            s.type = Stored::F16;
        else if (type->name == "torch.BFloat16Storage")
            s.type = Stored::Bf16;
        else
            fail("storage type " + type->name + " is not supported");
        return make(s);
    }

    // Gives the result of a call for the few functions a state dict needs, without running any
    // Python.
    ValuePtr reduce(const Value& callable, const Value& args) {
        const auto* g = std::get_if<Global>(&callable.v);
        const auto* a = std::get_if<List>(&args.v);
        if (!g || !a) fail("call of something that is not a known function");
        // The dictionary starts empty; later opcodes set its items.
        if (g->name == "collections.OrderedDict") return make(Dict{});
        // A parameter is replaced by the tensor it wraps, its first argument.
        if (g->name == "torch._utils._rebuild_parameter" && !a->items.empty()) return a->items[0];
        // The arguments begin with storage, offset, sizes and strides; those after them do not
        // affect the values.
        if (g->name == "torch._utils._rebuild_tensor_v2" && a->items.size() >= 4) {
            const auto* storage = std::get_if<Storage>(&a->items[0]->v);
            if (!storage) fail("tensor without a storage");
            TensorRef t{*storage, static_cast<std::size_t>(integer(a->items[1])), sizes(a->items[2]), sizes(a->items[3])};
            // The copy in read_torch_checkpoint indexes the strides by the dimensions of the
            // shape, so both need the same length.
            if (t.shape.size() != t.strides.size()) fail("tensor sizes and strides differ in rank");
            return make(t);
        }
        fail("function " + g->name + " is not supported");
    }

    const char* p_;
    const char* end_;
    fs::path file_;
    std::vector<ValuePtr> stack_, memo_;
};

}  // namespace

// The file is an 8-byte header length, the JSON header, then the data.
Tensors read_safetensors(const fs::path& path) {
    const auto b = read_all(path);
    if (b.size() < 8) fail(path, "is too short for a safetensors header");
    std::uint64_t header_size;
    std::memcpy(&header_size, b.data(), 8);
    // Subtracting on this side avoids a sum that a huge `header_size` could wrap; the size is
    // known to be at least 8.
    if (header_size > b.size() - 8) fail(path, "header runs past the end");
    // With exceptions turned off, bad JSON yields a discarded value, which the is_object() check
    // below turns away.
    auto header = nlohmann::json::parse(b.begin() + 8, b.begin() + 8 + static_cast<std::ptrdiff_t>(header_size), nullptr, false);
    if (!header.is_object()) fail(path, "header is not a JSON object");
    const std::uint64_t data = 8 + header_size;
    Tensors out;
    for (auto& [name, info] : header.items()) {
        // This key holds notes on the file, not a tensor.
        if (name == "__metadata__") continue;
        const auto dtype = info.value("dtype", "");
        Stored type;
        if (dtype == "F32") type = Stored::F32;
        else if (dtype == "F16")
            type = Stored::F16;
        else if (dtype == "BF16")
            type = Stored::Bf16;
        else
            fail(path, "tensor " + name + " has type " + dtype + ", which is not supported");
        Tensor t;
        try {
            t.shape = info.at("shape").get<std::vector<std::size_t>>();
            // Begin and end of the tensor, counted from the end of the header.
            const auto offsets = info.at("data_offsets").get<std::vector<std::uint64_t>>();
            if (offsets.size() != 2 || offsets[0] > offsets[1] || offsets[1] > b.size() - data)
                fail(path, "tensor " + name + " lies outside the file");
            const auto n = element_count(t.shape);
            // The range must match exactly: shape [2, 3] in F16 needs 6 * 2 = 12 bytes.
            if (offsets[1] - offsets[0] != n * stored_size(type))
                fail(path, "tensor " + name + " has a size that does not fit its shape");
            t.values.resize(n);
            const char* p = b.data() + data + offsets[0];
            for (std::size_t i = 0; i < n; ++i) t.values[i] = load_value(p + i * stored_size(type), type);
        } catch (const nlohmann::json::exception&) {
            fail(path, "tensor " + name + " has a malformed header entry");
        }
        out.emplace(name, std::move(t));
    }
    return out;
}

Tensors read_torch_checkpoint(const fs::path& path) {
    const auto b = read_all(path);
    const auto entries = zip_entries(b, path);
    std::string prefix;
    const ZipEntry* pickle = nullptr;
    for (auto& [name, entry] : entries)
        if (name.size() >= 8 && name.compare(name.size() - 8, 8, "data.pkl") == 0) {
            prefix = name.substr(0, name.size() - 8);
            pickle = &entry;
        }
    if (!pickle) fail(path, "holds no data.pkl (not a torch.save archive)");
    auto root = Unpickler(b.data() + pickle->offset, pickle->size, path).run();
    const auto* state = std::get_if<Dict>(&root->v);
    if (!state) fail(path, "is not a state dict");
    Tensors out;
    for (auto& [key, value] : state->items) {
        const auto* name = std::get_if<std::string>(&key->v);
        const auto* ref = std::get_if<TensorRef>(&value->v);
        if (!name || !ref) continue;  // not a tensor entry
        auto it = entries.find(prefix + "data/" + ref->storage.key);
        if (it == entries.end()) fail(path, "tensor " + *name + " names a missing storage " + ref->storage.key);
        const auto size = stored_size(ref->storage.type);
        // Counts whole elements, the unit of `offset` and the strides.
        const std::uint64_t available = it->second.size / size;
        Tensor t{ref->shape, std::vector<float>(element_count(ref->shape))};
        // Copy element by element along the strides, checking the bounds of the storage.
        std::vector<std::size_t> index(t.shape.size(), 0);
        for (std::size_t i = 0; i < t.values.size(); ++i) {
            std::uint64_t at = ref->offset;
            // With shape [2, 3] and strides [1, 2], a transposed view, index [1, 2] reads element
            // 1 * 1 + 2 * 2 = 5. A scalar has no index and reads the one at `offset`.
            for (std::size_t d = 0; d < index.size(); ++d) at += index[d] * ref->strides[d];
            if (at >= available) fail(path, "tensor " + *name + " runs past its storage");
            t.values[i] = load_value(b.data() + it->second.offset + at * size, ref->storage.type);
            // Steps the index like an odometer with the last dimension fastest, so the values come
            // out in row-major order: in shape [2, 3], [0, 2] is followed by [1, 0].
            for (std::size_t d = index.size(); d-- > 0;) {
                if (++index[d] < t.shape[d]) break;
                index[d] = 0;
            }
        }
        // Names that share a storage each get their own copy of the values.
        out.emplace(*name, std::move(t));
    }
    return out;
}

}  // namespace tirven::nmt
