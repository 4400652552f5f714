#pragma once
// Display segments: what an overlay shows of a line, a (speaker, Turkish text) pair per segment.
#include "worker/reports.h"

#include <QList>
#include <QString>
#include <optional>

namespace tirven::overlay {

struct DisplaySegment {
    std::optional<QString> speaker;  // none: the line has no speaker
    QString text;                    // the Turkish text
    bool operator==(const DisplaySegment&) const = default;
};

using DisplaySegments = QList<DisplaySegment>;

// The (speaker, Turkish) pairs of translated segments, in order; the English text is dropped.
inline DisplaySegments display_segments(const QList<worker::TranslatedSegment>& segs) {
    DisplaySegments out;
    out.reserve(segs.size());
    for (const auto& s : segs) out.push_back({s.speaker, s.tr});
    return out;
}

}  // namespace tirven::overlay
