#include "remote/viewer_message.h"

#include "config/pyfmt.h"

#include <array>
#include <charconv>

namespace tirven::remote {
namespace {

// The shortest text that reads back as `v`, with a fractional part as a float is written in JSON.
std::string number(double v) {
    std::array<char, 32> buf{};
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), v).ptr;
    std::string s(buf.data(), end);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string viewer_message_json(const text::TranslatedSegments& segs, std::optional<double> time) {
    std::string out = "{\"segs\": [";
    for (qsizetype i = 0; i < segs.size(); ++i) {
        if (i) out += ", ";
        out += '[';
        if (segs[i].speaker) out += pyfmt::json_string(*segs[i].speaker, false);
        else
            out += "null";
        out += ", ";
        out += pyfmt::json_string(segs[i].tr, false);
        out += ']';
    }
    out += ']';
    if (time) out += ", \"t\": " + number(*time);
    out += '}';
    return out;
}

}  // namespace tirven::remote
