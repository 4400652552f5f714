/*
 * Makes GoogleTest show strings, segments and speaker splits readably in failure messages.
 */
#pragma once
// Readable test output for the text module's types.
#include "text/segment.h"
#include "text/speaker.h"

#include <QString>

#include <ostream>

// Global because GoogleTest finds PrintTo in the namespace of the argument's type.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tirven::text {

inline void PrintTo(const Segment& s, std::ostream* os) {
    *os << "(" << (s.speaker ? '"' + s.speaker->toStdString() + '"' : std::string("none")) << ", \"" << s.text.toStdString()
        << "\")";
}

inline void PrintTo(const SpeakerSplit& s, std::ostream* os) {
    PrintTo(Segment{s.speaker, s.text}, os);
}

}  // namespace tirven::text
