#pragma once
// One segment of a translated line, as the overlays, the popups, the history and the LAN viewer
// take it.
#include <QList>
#include <QString>

#include <optional>

namespace tirven::text {

// The (speaker, Turkish) pair that is shown, with the English it was translated from.
struct TranslatedSegment {
    std::optional<QString> speaker;  // none: the line has no speaker
    QString en{};                    // left out where only the Turkish is given
    QString tr;
    bool operator==(const TranslatedSegment&) const = default;
};

using TranslatedSegments = QList<TranslatedSegment>;

}  // namespace tirven::text
