#pragma once
// The viewer message: the JSON object that every open viewer stream receives.
#include "text/translated_segment.h"

#include <optional>
#include <string>

namespace tirven::remote {

// {"segs": [[speaker or null, Turkish text], ...], "t": seconds} in UTF-8, ", " and ": " as separators, letters
// outside ASCII as themselves, control characters escaped (never a raw line break); "t" left out when
// `time` is none.
std::string viewer_message_json(const text::TranslatedSegments& segs, std::optional<double> time);

}  // namespace tirven::remote
