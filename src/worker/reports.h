#pragma once
// The reports that the worker's signals carry to the main window.
#include <QList>
#include <QMetaType>
#include <QRect>
#include <QString>
#include <optional>

namespace tirven::worker {

struct TranslatedSegment {
    std::optional<QString> speaker;
    QString en;
    QString tr;
    bool operator==(const TranslatedSegment&) const = default;
};

// One line shown (signal `line`), or its later quality translation (`refined`, without `draft`).
struct LineReport {
    QList<TranslatedSegment> segs;
    QString en;
    double conf = 0;
    double text_h = 0;
    double ocr = 0;
    double mt = 0;
    double total = 0;
    long long id = 0;
    bool draft = false;
};

struct ReadyReport {
    double seconds = 0;
    int threads = 0;
    QString ocr_device;
    QString mt;
};

// One block on display from the screen watcher, given to the popup layer.
struct PopupItem {
    long long id = 0;                // number of the shown block (not read by the popup layer)
    QRect rect;                      // physical desktop pixels: monitor origin + block position, block size
    QList<TranslatedSegment> segs;   // the block's translated segments
    bool operator==(const PopupItem&) const = default;
};

}  // namespace tirven::worker

Q_DECLARE_METATYPE(tirven::worker::LineReport)
Q_DECLARE_METATYPE(tirven::worker::ReadyReport)
Q_DECLARE_METATYPE(tirven::worker::PopupItem)
