#pragma once
// A subtitle segment: the speaker (none when the line has none) and the English text.
#include <QString>

#include <optional>

namespace tirven::text {

struct Segment {
    std::optional<QString> speaker;
    QString text;

    bool operator==(const Segment&) const = default;
};

}  // namespace tirven::text
