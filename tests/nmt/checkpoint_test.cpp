// The state dict of pytorch_model.bin: pickles written opcode by opcode in each encoding that a
// pickler may choose, read back to the same tensors; faults of the pickle named.

#include "nmt/checkpoint.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>

#include "nmt/python.h"

namespace tirven::nmt {
namespace {

namespace fs = std::filesystem;

// Writes the value as it lies in memory, which matches the little-endian zip and pickle formats on
// a little-endian machine. The width of T decides how many bytes go out, so callers cast or name
// the type.
template <class T>
void append(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void append_fields(std::string& out, std::initializer_list<std::uint16_t> fields) {
    for (auto field : fields) append(out, field);
}

// A zip of stored entries, as torch.save writes it (the reader checks no CRC).
std::string stored_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The central directory grows beside the entries and is added after the last one, because its
    // records need the offsets of the local headers.
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        // Taken before the header is written: the directory record must point at the header's
        // first byte.
        const auto local = static_cast<std::uint32_t>(out.size());
        const auto size = static_cast<std::uint32_t>(data.size());
        const auto name_length = static_cast<std::uint16_t>(name.size());
        append<std::uint32_t>(out, 0x04034b50);
        append_fields(out, {20, 0, 0, 0, 0});                             // version, flags, method, time, date
        // The size stands twice, as compressed and uncompressed length, which are equal for a
        // stored entry.
        for (std::uint32_t field : {0u, size, size}) append(out, field);  // CRC, sizes
        append(out, name_length);
        append<std::uint16_t>(out, 0);
        out += name + data;
        append<std::uint32_t>(directory, 0x02014b50);
        append_fields(directory, {20, 20, 0, 0, 0, 0});  // versions, flags, method, time, date
        for (std::uint32_t field : {0u, size, size}) append(directory, field);
        append(directory, name_length);
        append_fields(directory, {0, 0, 0, 0});  // extra, comment, disk, attributes
        // The external attributes, four bytes wide unlike the fields before them; the local
        // header's offset follows.
        append<std::uint32_t>(directory, 0);
        append(directory, local);
        directory += name;
    }
    const auto count = static_cast<std::uint16_t>(entries.size());
    // Read before the directory is appended, since the end record gives the offset where the
    // directory starts.
    const auto at = static_cast<std::uint32_t>(out.size());
    out += directory;
    append<std::uint32_t>(out, 0x06054b50);
    // This disk, the directory's disk, then the entries on this disk and in total.
    append_fields(out, {0, 0, count, count});
    append(out, static_cast<std::uint32_t>(directory.size()));
    append(out, at);
    append<std::uint16_t>(out, 0);
    return out;
}

// How a pickle writes its values; picklers of different protocols choose differently.
struct Encoding {
    char string_op = 'X';                  // 'X' BINUNICODE, '\x8c' SHORT_BINUNICODE, 'T' BINSTRING, 'U' SHORT_BINSTRING
    char int_op = 'K';                     // 'K' BININT1, 'M' BININT2, 'J' BININT, '\x8a' LONG1
    char memo_op = 'q';                    // 'q' BINPUT, 'r' LONG_BINPUT, '\x94' MEMOIZE
    bool stack_global = false;             // STACK_GLOBAL from two strings rather than GLOBAL's two lines
    bool framed = false;                   // protocol 4 with a FRAME
    bool marked_tuples = false;            // MARK … TUPLE rather than TUPLE1 to TUPLE3
    bool items_one_by_one = false;         // SETITEM after each entry rather than MARK … SETITEMS
    bool sizes_as_lists = false;           // sizes as a list filled by APPEND and APPENDS
    bool parameter = false;                // the second tensor wrapped as a parameter, with a BUILD state
    bool others = false;                   // entries that are not tensors: None, True, a float, a list, a string
    std::string storage = "FloatStorage";  // the second tensor's storage type
};

// Writes a state dict as stack operations: a helper for a value leaves that one value on the
// reader's stack, and `item` or the final SETITEMS moves key and value into the dictionary. Use a
// writer for one `state_dict` call, because `memo_` carries over and a second pickle would recall
// names that it had not stored.
class PickleWriter {
public:
    explicit PickleWriter(Encoding e) : e_(std::move(e)) {}

    // {"a": float [3, 2] viewing storage 0 transposed, "b": [3] from element 1 of storage 1, …}.
    std::string state_dict() {
        // The frame's eight-byte length is left at zero, so a framed pickle suits a reader that
        // does not go by that length.
        out_ = e_.framed ? std::string("\x80\x04\x95", 3) + std::string(8, '\0') : std::string("\x80\x02", 2);
        op('}');
        // This mark stays on the stack under all keys and values until SETITEMS at the end takes
        // everything above it.
        if (!e_.items_one_by_one) op('(');
        text("a");
        // Strides {1, 3} put element (i, j) at i + 3j, so storage values 0 to 5 read row by row as
        // 0, 3, 1, 4, 2, 5.
        tensor("FloatStorage", "0", 6, 0, {3, 2}, {1, 3});
        item();
        text("b");
        if (e_.parameter) {
            global("torch._utils", "_rebuild_parameter");
            // The arguments are the tensor, False for requires_grad and an empty OrderedDict for
            // the hooks.
            tuple(3, [&] {
                tensor(e_.storage, "1", 5, 1, {3}, {1});
                op('\x89');
                ordered_dict();
            });
            op('R');
            // BUILD takes this empty dictionary as the state and leaves the parameter on the
            // stack, so `item` finds a key and one value as it does for a plain tensor.
            op('}');
            op('b');
        } else {
            tensor(e_.storage, "1", 5, 1, {3}, {1});
        }
        item();
        if (e_.others) others();
        if (!e_.items_one_by_one) op('u');
        op('.');
        return out_;
    }

private:
    // The bytes of a string in the encoding's opcode.
    void text(const std::string& s) {
        op(e_.string_op);
        // BINUNICODE and BINSTRING carry a four-byte length, the short forms a single byte, which
        // limits them to 255 bytes.
        if (e_.string_op == 'X' || e_.string_op == 'T') append(out_, static_cast<std::uint32_t>(s.size()));
        else
            out_ += static_cast<char>(s.size());
        out_ += s;
    }

    void integer(long long v) {
        op(e_.int_op);
        // The value must fit the chosen opcode: BININT1 holds 0 to 255 and BININT2 0 to 65535,
        // both unsigned.
        switch (e_.int_op) {
        case 'K': out_ += static_cast<char>(v); break;
        case 'M': append(out_, static_cast<std::uint16_t>(v)); break;
        case 'J': append(out_, static_cast<std::int32_t>(v)); break;
        default: {  // LONG1: the fewest little-endian bytes that keep the sign
            std::string bytes;
            // Stops once the bits from the last byte's sign bit upwards are all equal. 6 gives 06
            // and -3 gives fd, but 128 gives 80 00, since 80 alone would read as -128. Zero still
            // takes one byte.
            for (long long rest = v;; rest >>= 8) {
                bytes += static_cast<char>(rest & 0xff);
                if ((rest >> 7) == 0 || (rest >> 7) == -1) break;
            }
            out_ += static_cast<char>(bytes.size());
            out_ += bytes;
        }
        }
    }

    void global(const std::string& module, const std::string& name) {
        // A name written before is recalled from the memo, as picklers do.
        if (auto it = memo_.find(module + "." + name); it != memo_.end()) {
            // LONG_BINGET has a four-byte index and BINGET a one-byte one, so the recall is as
            // wide as LONG_BINPUT or BINPUT was. Names stored by MEMOIZE are recalled with BINGET.
            op(e_.memo_op == 'r' ? 'j' : 'h');
            if (e_.memo_op == 'r') append(out_, static_cast<std::uint32_t>(it->second));
            else
                out_ += static_cast<char>(it->second);
            return;
        }
        if (e_.stack_global) {
            text(module);
            text(name);
            op('\x93');
        } else {
            out_ += "c" + module + "\n" + name + "\n";
        }
        // Indices count up from 0 in the order of first use: _rebuild_tensor_v2 gets 0, the first
        // tensor's FloatStorage 1, OrderedDict 2. MEMOIZE writes no index and the reader numbers
        // by the size of its memo, so memoizing any other value here would put the two counts out
        // of step.
        const auto index = memo_.size();
        memo_[module + "." + name] = index;
        op(e_.memo_op);
        if (e_.memo_op == 'q') out_ += static_cast<char>(index);
        if (e_.memo_op == 'r') append(out_, static_cast<std::uint32_t>(index));
    }

    void op(char c) { out_ += c; }

    // SETITEM needs the dictionary directly below the key and value, which is why `state_dict`
    // leaves out the mark in this mode.
    void item() {
        if (e_.items_one_by_one) op('s');
    }

    // `items` must push exactly n values, because TUPLE1 to TUPLE3 (0x85 to 0x87) take that many
    // from the stack without a mark. Longer tuples have no opcode of their own and need the mark.
    void tuple(std::size_t n, const std::function<void()>& items) {
        if (e_.marked_tuples || n > 3) op('(');
        items();
        if (e_.marked_tuples || n > 3) op('t');
        else
            op(n == 0 ? ')' : static_cast<char>(0x84 + n));
    }

    void sizes(const std::vector<long long>& values) {
        if (!e_.sizes_as_lists) {
            tuple(values.size(), [&] {
                for (auto v : values) integer(v);
            });
            return;
        }
        op(']');
        // The one-dimensional tensor "b" takes this path through APPEND, the two-dimensional "a"
        // the one through APPENDS.
        if (values.size() == 1) {
            integer(values[0]);
            op('a');
            return;
        }
        op('(');
        for (auto v : values) integer(v);
        op('e');
    }

    void ordered_dict() {
        global("collections", "OrderedDict");
        tuple(0, [] {});
        op('R');
    }

    void tensor(const std::string& storage_type, const std::string& key, long long elements, long long offset,
                const std::vector<long long>& shape, const std::vector<long long>& strides) {
        global("torch._utils", "_rebuild_tensor_v2");
        tuple(6, [&] {
            // The persistent id of a storage: a tag, its type, its key, the device and the element
            // count. BINPERSID swaps this tuple for the storage itself; the key is the name of the
            // entry under archive/data/.
            tuple(5, [&] {
                text("storage");
                global("torch", storage_type);
                text(key);
                text("cpu");
                integer(elements);
            });
            op('Q');
            // Offset, shape and strides count elements, not bytes. After them come False for
            // requires_grad and the empty hooks, which makes six arguments with the storage.
            integer(offset);
            sizes(shape);
            sizes(strides);
            op('\x89');
            ordered_dict();
        });
        op('R');
    }

    void others() {
        text("version");
        integer(3);
        item();
        text("none");
        op('N');
        item();
        text("flag");
        op('\x88');
        item();
        text("ratio");
        // BINFLOAT is big-endian, unlike the integers, so the highest byte goes first: 0.5 is
        // written as 3f e0 and six zero bytes.
        op('G');
        for (int shift = 56; shift >= 0; shift -= 8) out_ += static_cast<char>(std::bit_cast<std::uint64_t>(0.5) >> shift);
        item();
        text("names");
        op(']');
        op('(');
        text("x");
        text("y");
        op('e');
        item();
    }

    Encoding e_;
    std::string out_;
    std::map<std::string, std::size_t> memo_;
};

// The storages: 0 holds 0 to 5 as float32, 1 holds 10 to 14 in the type named.
std::string storage_bytes(const std::string& type, float first, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        // A bfloat16 is the upper half of a float32, and these small integers lose nothing by the
        // cut: 10 is 0x41200000 and becomes 0x4120. In half precision 0x4800 is 8 and 0x80 is a
        // step of 1 up to 16, so 11 becomes 0x4800 + 3 * 0x80 = 0x4980.
        const float v = first + static_cast<float>(i);
        if (type == "FloatStorage") append(out, v);
        else if (type == "BFloat16Storage")
            append(out, static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(v) >> 16));
        else  // HalfStorage: the integers 10 to 14 have exponent 3 and 2 bits of mantissa
            append(out, static_cast<std::uint16_t>(0x4800 + (static_cast<int>(v) - 8) * 0x80));
    }
    return out;
}

fs::path checkpoint_file(const std::string& pickle, const std::string& storage_type) {
    const auto file = testing::temp_dir("checkpoint") / "pytorch_model.bin";
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before a test reads it.
    std::ofstream(file, std::ios::binary) << stored_zip({{"archive/data.pkl", pickle},
                                                         {"archive/data/0", storage_bytes("FloatStorage", 0, 6)},
                                                         {"archive/data/1", storage_bytes(storage_type, 10, 5)},
                                                         {"archive/version", "3\n"}});
    return file;
}

struct EncodingCase {
    const char* name;
    Encoding encoding;
};

TEST(TorchCheckpoint, EveryEncodingReadsTheSameTensors) {
    const EncodingCase cases[] = {
        {"protocol 2 as torch.save writes it", {}},
        {"protocol 4: short strings, stack globals, memoize",
         {.string_op = '\x8c', .memo_op = '\x94', .stack_global = true, .framed = true}},
        {"byte strings of four-byte length", {.string_op = 'T'}},
        {"byte strings of one-byte length", {.string_op = 'U'}},
        {"two-byte integers, memo of four-byte indices", {.int_op = 'M', .memo_op = 'r'}},
        {"four-byte integers", {.int_op = 'J'}},
        {"LONG1 integers", {.int_op = '\x8a'}},
        {"marked tuples, items one by one", {.marked_tuples = true, .items_one_by_one = true}},
        {"sizes as lists", {.sizes_as_lists = true}},
        {"a parameter with its state", {.parameter = true}},
        {"entries that are not tensors", {.others = true}},
        {"same, one by one", {.items_one_by_one = true, .others = true}},
        {"half storage", {.storage = "HalfStorage"}},
        {"bfloat16 storage", {.storage = "BFloat16Storage"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The storage type goes both into the pickle and into the bytes of storage 1; the two must
        // agree for the values to come out right.
        const auto file = checkpoint_file(PickleWriter(c.encoding).state_dict(), c.encoding.storage);
        Tensors tensors;
        ASSERT_NO_THROW(tensors = read_torch_checkpoint(file));
        // Two also where the dictionary holds other entries: those must be passed over without an
        // error.
        ASSERT_EQ(tensors.size(), 2u);
        EXPECT_EQ(tensors.at("a").shape, (std::vector<std::size_t>{3, 2}));
        EXPECT_EQ(tensors.at("a").values, (std::vector<float>{0, 3, 1, 4, 2, 5}));
        EXPECT_EQ(tensors.at("b").shape, (std::vector<std::size_t>{3}));
        // Storage 1 holds 10 to 14 and the view starts at element 1.
        EXPECT_EQ(tensors.at("b").values, (std::vector<float>{11, 12, 13}));
    }
}

TEST(TorchCheckpoint, PickleFaultsAreNamed) {
    const std::string good = PickleWriter(Encoding{}).state_dict();
    std::string big_integer = good;
    // The first BININT1 of 6 is the element count of storage 0. Nine bytes are one more than a
    // 64-bit integer holds.
    big_integer.replace(big_integer.find("K\x06"), 2, std::string("\x8a\x09", 2) + std::string(9, '\x01'));
    std::string negative_size = good;
    // Turns the shape (3, 2) into (-3, 2): LONG1 with the single byte fd is -3.
    negative_size.replace(negative_size.find("K\x03K\x02\x86"), 5, std::string("\x8a\x01\xfdK\x02\x86", 6));
    const std::string unknown_storage = PickleWriter(Encoding{.storage = "IntStorage"}).state_dict();
    const struct {
        const char* name;
        // A literal that contains zero bytes needs an explicit length, or it would end at the
        // first one. Some literals are split after a hex escape, because a following letter such
        // as "a" or "c" would be read as another hex digit.
        std::string pickle;
        const char* message;
    } faults[] = {
        {"empty", "", "data.pkl: truncated"},
        {"cut short", good.substr(0, good.size() / 2), "data.pkl: truncated"},
        {"string past the end", std::string("\x80\x02X\x10\0\0\0ab", 9), "data.pkl: truncated"},
        {"text opcode", "\x80\x02I3\n.", "data.pkl: pickle opcode 73 is not supported"},
        {"nothing to stop on", "\x80\x02.", "data.pkl: stack underflow"},
        {"tuple without a mark", "\x80\x02}t.", "data.pkl: no mark"},
        {"recall of nothing", "\x80\x02h\x05.", "data.pkl: unknown memo entry"},
        {"odd items", "\x80\x02}(K\x01u.", "data.pkl: odd number of dictionary items"},
        {"item set on a list", "\x80\x02]K\x01K\x02s.", "data.pkl: items set on something that is not a dictionary"},
        {"append to a dictionary",
         "\x80\x02}K\x01"
         "a.",
         "data.pkl: items appended to something that is not a list"},
        {"stack global of a number", "\x80\x02K\x01K\x02\x93.", "data.pkl: expected a string"},
        {"integer of nine bytes", big_integer, "data.pkl: integer too large"},
        {"negative size", negative_size, "data.pkl: negative size"},
        {"unknown function",
         "\x80\x02"
         "cbuiltins\neval\n)R.",
         "data.pkl: function builtins.eval is not supported"},
        {"unknown storage", unknown_storage, "data.pkl: storage type torch.IntStorage is not supported"},
        {"a list, not a dictionary", "\x80\x02].", "is not a state dict"},
    };
    for (const auto& fault : faults) {
        const auto file = checkpoint_file(fault.pickle, "FloatStorage");
        try {
            read_torch_checkpoint(file);
            ADD_FAILURE() << fault.name << ": no error";
        } catch (const std::runtime_error& e) {
            const std::string what = e.what();
            // Beside the fault itself, the error has to give the full path of the checkpoint.
            EXPECT_NE(what.find(file.string() + ": "), std::string::npos) << fault.name << ": " << what;
            EXPECT_NE(what.find(fault.message), std::string::npos) << fault.name << ": " << what;
        }
    }
}

}  // namespace
}  // namespace tirven::nmt
