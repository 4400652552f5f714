#pragma once
// The segments of a reading that go on to translation.
#include "text/segment.h"

#include <span>
#include <vector>

namespace tirven::text {

enum class WebAddresses { Removed, Kept };

// In order, the segments whose text is not foreign and, with web addresses taken out of it when
// `web` is Removed, is not empty and looks like a subtitle line when prepared for translation (or
// as it is when that preparation leaves nothing). The kept texts are not prepared.
std::vector<Segment> kept_for_translation(std::span<const Segment> segs, WebAddresses web = WebAddresses::Removed);

}  // namespace tirven::text
