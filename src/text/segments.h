#pragma once
// The subtitle of one frame: recognised items grouped into lines, speakers and continuations.
#include "text/ocr_types.h"
#include "text/segment.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <span>

namespace tirven::text {

struct Segments {
    QList<Segment> segs;
    double conf = 0.0;  // mean confidence of the boxes that were used
};

// Speaker names read as boxes of their own are added to known (when given).
Segments segments(std::span<const OcrItem> items, QSet<QString>* known = nullptr, bool caps_filter = true, bool speakers = true);

namespace detail {

// Cuts a line where a known name follows a sentence end.
QList<Segment> split_inline(const std::optional<QString>& speaker, const QString& text, const QSet<QString>* known);

}  // namespace detail

}  // namespace tirven::text
