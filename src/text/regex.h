#pragma once
// Regular expressions with the semantics of the text rules: Unicode \w \d \b, ASCII ranges,
// white space as Python counts it for \s and \S, "$" also before a final line feed.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>

namespace tirven::text::re {

using Replacer = std::function<QString(const QRegularExpressionMatch&)>;

// Compiles pattern (JIT included). The pattern must be valid.
QRegularExpression compile(const QString& pattern, bool ignore_case = false);

// All non-overlapping matches, left to right, replaced by a template ("\1" is group 1) or by fn.
QString sub(const QRegularExpression& re, const QString& text, const QString& templ);
QString sub(const QRegularExpression& re, const QString& text, const Replacer& fn);
// First match anywhere in text.
QRegularExpressionMatch search(const QRegularExpression& re, const QString& text);
// The whole texts of all matches.
QStringList findall(const QRegularExpression& re, const QString& text);
// The pieces between matches (the pattern has no capturing group).
QStringList split(const QRegularExpression& re, const QString& text);

// Every run of two or more white-space characters made one space.
QString squeeze(const QString& text);

// text with every lone surrogate replaced by U+FFFD, which the engine refuses otherwise.
QString valid_utf16(const QString& text);

}  // namespace tirven::text::re
