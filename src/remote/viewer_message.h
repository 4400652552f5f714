#pragma once
// The viewer message: the JSON object that every open viewer stream receives.
#include <QList>
#include <QString>
#include <optional>
#include <string>

namespace tirven::remote {

// One shown line: its speaker (none when it has none) and its Turkish text.
struct DisplaySegment {
    std::optional<QString> speaker;
    QString text;
};
using DisplaySegments = QList<DisplaySegment>;

// {"segs": [[speaker or null, text], ...], "t": seconds} in UTF-8, ", " and ": " as separators, letters
// outside ASCII as themselves, control characters escaped (never a raw line break); "t" left out when
// `time` is none.
std::string viewer_message_json(const DisplaySegments& segs, std::optional<double> time);

}  // namespace tirven::remote
