#pragma once
// The reports that the worker's signals carry to the main window.
#include "text/translated_segment.h"

#include <QMetaType>
#include <QString>

namespace tirven::worker {

// One line shown (signal `line`), or its later quality translation (`refined`, without `draft`).
struct LineReport {
    text::TranslatedSegments segs;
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

}  // namespace tirven::worker

Q_DECLARE_METATYPE(tirven::worker::LineReport)
Q_DECLARE_METATYPE(tirven::worker::ReadyReport)
