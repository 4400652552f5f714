/*
 * Turns the boxes of successive scans into new blocks to read, and drops translations whose text
 * has gone. A step compares the scan's grid keys with the key sets of up to four earlier scans,
 * expires shown entries, then filters the merged new blocks against those still shown. The caller
 * must add a block before the next step, because add takes the entry's keys from the boxes that
 * the latest step stored.
 */
#include "watcher/tracker.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace tirven::watcher {
namespace {

constexpr std::size_t HISTORY = 4;
constexpr qsizetype SEEN_LIMIT = 300;
constexpr double SEEN_KEEP_S = 60.0;
constexpr double NEVER = -1000000000.0;

}  // namespace

Tracker::Result Tracker::step(const std::vector<Box>& boxes, double now) {
    // Keys of this scan in order of first occurrence; a later box with the same key replaces the value.
    std::vector<std::pair<GridKey, Box>> keys;
    KeySet key_set;
    for (const Box& b : boxes) {
        const GridKey k = grid_key(b);
        if (key_set.insert(k).second) {
            keys.emplace_back(k, b);
        } else {
            std::find_if(keys.begin(), keys.end(), [&](const auto& e) { return e.first == k; })->second = b;
        }
    }

    for (const auto& [k, b] : keys) ++age_[k];
    std::erase_if(age_, [&](const auto& e) { return !key_set.contains(e.first); });

    ++scans_;

    KeySet prev, older;
    if (!history_.empty()) prev = history_.back();
    for (std::size_t i = 0; i + 1 < history_.size(); ++i) older.insert(history_[i].begin(), history_[i].end());

    std::vector<Box> fresh;
    // Text that appears in scan 5 and stays put is reported in scan 6: scan 5 is prev, scans 2 to
    // 4 are older. In scan 7, scan 5 has moved into older, so the text is not reported again.
    if (scans_ > WARMUP_SCANS)
        for (const auto& [k, b] : keys)
            if (is_near(k, prev) && !is_near(k, older) && age_[k] < PERSIST_SCANS) fresh.push_back(b);

    // Pushed only after the comparison, since back() above must still be the previous scan.
    history_.push_back(key_set);
    while (history_.size() > HISTORY) history_.pop_front();

    Result result;
    // Runs before the overlap test below, so an entry that expires now does not hold back new text
    // in its place.
    std::erase_if(shown_, [&](const auto& e) {
        const ShownEntry& s = e.second;
        const bool seen = std::any_of(s.keys.begin(), s.keys.end(), [&](const GridKey& k) { return is_near(k, key_set); });
        const bool gone = !seen || now - s.t > MAX_SHOW_S;
        result.changed = result.changed || gone;
        return gone;
    });

    for (const Box& blk : merge_blocks(fresh)) {
        const bool busy = std::any_of(shown_.begin(), shown_.end(), [&](const auto& e) { return intersects(blk, e.second.blk); });
        if (!busy) result.blocks.push_back(blk);
    }

    boxes_ = boxes;
    stepped_ = true;
    return result;
}

bool Tracker::is_repeat(const QString& key, double now) const {
    return now - seen_text_.value(key, NEVER) < REPEAT_S;
}

long long Tracker::add(const Box& blk, text::TranslatedSegments segs, double now, const QString& key) {
    if (!stepped_) throw std::logic_error("Tracker::add before the first step");
    seen_text_.insert(key, now);
    // Only entries at least 60 s old go, well past REPEAT_S, so pruning cannot make is_repeat
    // forget a text too early.
    if (seen_text_.size() > SEEN_LIMIT) seen_text_.removeIf([&](const auto& e) { return !(now - e.value() < SEEN_KEEP_S); });

    const long long id = next_id_++;
    ShownEntry entry{blk, now, std::move(segs), {}};
    for (const Box& b : boxes_)
        if (intersects(b, blk)) entry.keys.insert(grid_key(b));
    shown_.emplace(id, std::move(entry));
    return id;
}

}  // namespace tirven::watcher
