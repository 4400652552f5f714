/*
 * Recognises all-capital lines and changes letter case for translation and display.
 */
#include "watcher/headings.h"

#include "text/ustr.h"

#include <algorithm>

namespace tirven::watcher {

bool is_heading(const QString& text) {
    const std::u32string t = ustr::code_points(ustr::strip(text));
    const auto letters = std::count_if(t.begin(), t.end(), ustr::is_alpha);
    // Digits, blanks and punctuation count towards the length but not as letters: "LEVEL 2" passes
    // with five.
    return letters >= 3 && t.size() <= 34 &&
           std::all_of(t.begin(), t.end(), [](char32_t c) { return !ustr::is_alpha(c) || QChar::isUpper(c); });
}

QString upper_tr(const QString& text) {
    QString t = text;
    // Both replacements must precede the general mapping, which would turn "i" into a dotless "I".
    t.replace(u'i', u'\u0130').replace(u'\u0131', u'I');
    return ustr::upper(t);
}

QString capitalize(const QString& text) {
    const std::u32string cps = ustr::code_points(text);
    if (cps.empty()) return {};
    return ustr::from_code_points(std::u32string(1, QChar::toTitleCase(cps.front()))) +
           ustr::lower(ustr::from_code_points(std::u32string_view(cps).substr(1)));
}

}  // namespace tirven::watcher
