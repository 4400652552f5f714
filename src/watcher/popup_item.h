#pragma once
// What the screen watcher reports: the blocks on display, for the popup layer.
#include "text/translated_segment.h"

#include <QList>
#include <QMetaType>
#include <QRect>

namespace tirven::watcher {

// One block on display, given to the popup layer.
struct PopupItem {
    long long id = 0;               // number of the shown block (not read by the popup layer)
    QRect rect;                     // physical desktop pixels: monitor origin + block position, block size
    text::TranslatedSegments segs;  // the block's translated segments
    bool operator==(const PopupItem&) const = default;
};

}  // namespace tirven::watcher

Q_DECLARE_METATYPE(tirven::watcher::PopupItem)
