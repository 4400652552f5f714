#pragma once
// Is a recognised text a plausible English subtitle, and is it already Turkish (or foreign)?
#include <QChar>
#include <QRegularExpression>
#include <QString>

namespace tirven::text {

inline constexpr QChar APOS{u'\''};

// False for interface text, numbers and random heaps of letters.
bool looks_like_subtitle(const QString& text);
// True for text with a Turkish letter, or with at least a quarter common Turkish words (3 words or more).
bool is_foreign(const QString& text);

namespace detail {

// A word: a maximal run of ASCII letters, U+00C0 to U+024F and apostrophes.
extern const QRegularExpression WORD;

// Is one word a plausible English word?
bool plausible(const QString& word);

}  // namespace detail

}  // namespace tirven::text
