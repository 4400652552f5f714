/*
 * Each segment is copied, tested for language, remaining text and plausibility, and kept without
 * its preparation.
 */
#include "text/kept_for_translation.h"

#include "text/cleanup.h"
#include "text/plausible.h"
#include "text/prepare.h"

namespace tirven::text {

std::vector<Segment> kept_for_translation(std::span<const Segment> segs, WebAddresses web) {
    std::vector<Segment> kept;
    for (Segment seg : segs) {
        if (is_foreign(seg.text)) continue;
        if (web == WebAddresses::Removed) seg.text = strip_urls(seg.text);
        if (seg.text.isEmpty()) continue;
        // A line of tags such as "[door opens]" prepares to nothing and is then judged by its own
        // text.
        const QString prepared = prepare_for_mt(seg.text);
        if (looks_like_subtitle(prepared.isEmpty() ? seg.text : prepared)) kept.push_back(std::move(seg));
    }
    return kept;
}

}  // namespace tirven::text
