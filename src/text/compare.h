#pragma once
// Comparison of readings of one subtitle: text keys, equality, similarity and growth.
#include "text/segment.h"

#include <QString>

#include <span>

namespace tirven::text {

// Lower case, every run of characters other than a-z, 0-9 and the apostrophe made one space, trimmed.
QString normalize_key(const QString& text);
bool same_text(const QString& a, const QString& b);
// Keys equal, or their match_ratio (key of a first) at least ratio; false when a key is empty.
bool similar(const QString& a, const QString& b, double ratio = 0.88);
// The first previous segment with a compatible speaker and a similar text, else seg.
Segment stabilize(const Segment& seg, std::span<const Segment> prev_segs);
// True when new_text continues old_text (or is a shorter prefix of it).
bool is_growth(const QString& old_text, const QString& new_text);
// Ratcliff/Obershelp ratio 2*M/T by code point, with the popular-character rule for b.
double match_ratio(const QString& a, const QString& b);

}  // namespace tirven::text
