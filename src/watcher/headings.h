#pragma once
// Headings on the screen ("MISSION COMPLETE"): found among the read lines, sent to translation in
// sentence case and shown in Turkish capitals.
#include <QString>

namespace tirven::watcher {

// The speaker marker of a heading segment: a NUL character, then "başlık".
inline const QString HEAD = QChar(u'\0') + QStringLiteral("başlık");

// At least 3 letters, at most 34 characters, and every letter an upper-case one.
bool is_heading(const QString& text);
// Turkish capitals: "i" becomes "İ", "ı" becomes "I", then the full Unicode upper-case mapping.
QString upper_tr(const QString& text);
// The first character in title case, the rest in lower case.
QString capitalize(const QString& text);

}  // namespace tirven::watcher
