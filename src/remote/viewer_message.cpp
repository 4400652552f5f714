#include "remote/viewer_message.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace tirven::remote {
namespace {

void append_string(std::string& out, const QString& s) {
    out += '"';
    for (char c : s.toStdString()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// The shortest text that reads back as `v`, with a fractional part as a float is written in JSON.
std::string number(double v) {
    std::array<char, 32> buf{};
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), v).ptr;
    std::string s(buf.data(), end);
    if (s.find_first_of(".e") == std::string::npos) s += ".0";
    return s;
}

}  // namespace

std::string viewer_message_json(const DisplaySegments& segs, std::optional<double> time) {
    std::string out = "{\"segs\": [";
    for (qsizetype i = 0; i < segs.size(); ++i) {
        if (i) out += ", ";
        out += '[';
        if (segs[i].speaker)
            append_string(out, *segs[i].speaker);
        else
            out += "null";
        out += ", ";
        append_string(out, segs[i].text);
        out += ']';
    }
    out += ']';
    if (time) out += ", \"t\": " + number(*time);
    out += '}';
    return out;
}

}  // namespace tirven::remote
