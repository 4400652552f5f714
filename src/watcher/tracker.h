#pragma once
// The text-block tracker: from the detected boxes of each scan it decides which text is new and
// has stood still for two scans (to be read), which shown translations have to go, and which
// texts were shown a short while ago. Plain logic: every time is passed in by the caller, from
// one clock of its choice (only differences are used).
#include "text/translated_segment.h"
#include "watcher/geometry.h"

#include <QHash>
#include <QList>
#include <QString>

#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

namespace tirven::watcher {

inline constexpr int WARMUP_SCANS = 2;     // first scans that report no new blocks
inline constexpr int PERSIST_SCANS = 6;    // a box in place this many scans is persistent
inline constexpr double MAX_SHOW_S = 8.0;  // longest time a translation stays shown
inline constexpr double REPEAT_S = 20.0;   // the same text is not shown again within this time

// One translation on display.
struct ShownEntry {
    Box blk;                        // the block as step() returned it
    double t = 0;                   // time of the add
    text::TranslatedSegments segs;  // stored for the caller, never read here
    KeySet keys;                    // grid keys of the latest step's boxes that intersect blk
};

class Tracker {
public:
    struct Result {
        std::vector<Box> blocks;  // new blocks to read
        bool changed = false;     // at least one shown entry was removed
    };

    // One scan: `boxes` as the caller kept them, `now` the scan's time.
    Result step(const std::vector<Box>& boxes, double now);
    // True when `key` was added less than REPEAT_S before `now`.
    bool is_repeat(const QString& key, double now) const;
    // Records a block read and shown in the latest scan; returns its id (1, 2, ...). Only after a step.
    long long add(const Box& blk, text::TranslatedSegments segs, double now, const QString& key);

    int scans() const { return scans_; }
    // Entries on display by id, which is the order of adding.
    const std::map<long long, ShownEntry>& shown() const { return shown_; }

private:
    std::deque<KeySet> history_;                         // key sets of the last 4 scans, oldest first
    std::unordered_map<GridKey, int, GridKeyHash> age_;  // consecutive scans of each key of the latest scan
    int scans_ = 0;
    std::map<long long, ShownEntry> shown_;
    QHash<QString, double> seen_text_;  // time of the latest add of each text key
    long long next_id_ = 1;
    std::vector<Box> boxes_;  // the boxes of the latest step
    bool stepped_ = false;
};

}  // namespace tirven::watcher
