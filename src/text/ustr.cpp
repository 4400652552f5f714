/*
 * Gives QString the behaviour of Python's str methods by working on code points while the storage
 * stays UTF-16. Most functions walk the text through each, which joins surrogate pairs and also
 * reports unit offsets, so that pieces can be cut from the view without splitting a pair.
 * Stripping has its own loop because it must also walk backwards. The case and white-space tests
 * combine Qt's character data with range tables. Nothing here keeps state between calls.
 */
#include "text/ustr.h"

#include <QChar>

#include <algorithm>

namespace tirven::ustr {

namespace {

using Range = std::pair<char32_t, char32_t>;

// Characters with the Uppercase or Lowercase property outside the categories Lu and Ll.
constexpr std::array<Range, 5> OTHER_UPPER{{
    {0x2160, 0x216F},
    {0x24B6, 0x24CF},
    {0x1F130, 0x1F149},
    {0x1F150, 0x1F169},
    {0x1F170, 0x1F189},
}};
// QChar::isLower goes by the category alone, so is_lower asks this table as well. The size must
// equal the number of rows: a larger one would add {0, 0} ranges that match U+0000.
constexpr std::array<Range, 24> OTHER_LOWER{{
    {0x00AA, 0x00AA}, {0x00BA, 0x00BA}, {0x02B0, 0x02B8},   {0x02C0, 0x02C1},   {0x02E0, 0x02E4},   {0x0345, 0x0345},
    {0x037A, 0x037A}, {0x1D2C, 0x1D6A}, {0x1D78, 0x1D78},   {0x1D9B, 0x1DBF},   {0x2071, 0x2071},   {0x207F, 0x207F},
    {0x2090, 0x209C}, {0x2170, 0x217F}, {0x24D0, 0x24E9},   {0x2C7C, 0x2C7D},   {0xA69C, 0xA69D},   {0xA770, 0xA770},
    {0xA7F8, 0xA7F9}, {0xAB5C, 0xAB5F}, {0x10780, 0x10780}, {0x10783, 0x10785}, {0x10787, 0x107B0}, {0x107B2, 0x107BA},
}};

template <std::size_t N>
bool in_ranges(const std::array<Range, N>& ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.second; });
}

// Calls f(code point, first unit, end unit) for each code point of s.
template <class F>
void each(QStringView s, F&& f) {
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar u = s[i];
        // The bound is tested before s[i + 1] is read, so a high surrogate at the very end falls
        // to the other branch and is passed on as a code point of its own.
        if (u.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(u, s[i + 1]), i, i + 2);
            i += 2;
        } else {
            f(char32_t(u.unicode()), i, i + 1);
            i += 1;
        }
    }
}

// UTF-16 offset of code point index cp (cp clamped to the end).
qsizetype unit_offset(QStringView s, qsizetype cp) {
    // For "a", a surrogate pair and "b", cp 2 gives 1 + 2 = 3. A cp of zero or less gives 0.
    qsizetype i = 0;
    for (; i < s.size() && cp > 0; --cp) i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    return i;
}

bool is_title(char32_t c) {
    return QChar::isTitleCase(c);
}

template <class Pred>
QString strip_if(QStringView s, bool left, bool right, Pred&& drop) {
    // begin and end close in on the part to keep, and a pair is read only when both halves lie
    // between them. If everything is dropped from the left, the right loop does not run and the
    // result is empty.
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (left && begin < end) {
        const bool pair = end - begin >= 2 && s[begin].isHighSurrogate() && s[begin + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(s[begin], s[begin + 1]) : char32_t(s[begin].unicode());
        if (!drop(c)) break;
        begin += pair ? 2 : 1;
    }
    while (right && end > begin) {
        const bool pair = end - begin >= 2 && s[end - 1].isLowSurrogate() && s[end - 2].isHighSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(s[end - 2], s[end - 1]) : char32_t(s[end - 1].unicode());
        if (!drop(c)) break;
        end -= pair ? 2 : 1;
    }
    return s.mid(begin, end - begin).toString();
}

struct InChars {
    std::u32string set;
    // Compares whole code points, so a character outside the BMP in the set never matches just one
    // half of another pair.
    bool operator()(char32_t c) const { return set.find(c) != std::u32string::npos; }
};

// Line boundaries of str.splitlines(), besides the pair CR LF.
bool is_line_break(char32_t c) {
    switch (c) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x1C:
    case 0x1D:
    case 0x1E:
    case 0x85:
    case 0x2028:
    case 0x2029: return true;
    default: return false;
    }
}

// True when `s` has a character of the case `is_case` and none of the case `is_other` or titlecase.
bool all_cased_as(QStringView s, bool (*is_case)(char32_t), bool (*is_other)(char32_t)) {
    bool cased = false;
    bool ok = true;
    each(s, [&](char32_t c, qsizetype, qsizetype) {
        // One character of the other case, or a titlecase one, settles the answer for the whole
        // text. Digits and punctuation change neither flag, so "A1" is upper case but "12" is not.
        if (is_other(c) || is_title(c)) ok = false;
        else if (is_case(c))
            cased = true;
    });
    return ok && cased;
}

}  // namespace

bool is_space(char32_t c) {
    return in_ranges(SPACE_RANGES, c);
}

bool is_upper(char32_t c) {
    return QChar::isUpper(c) || in_ranges(OTHER_UPPER, c);
}

bool is_lower(char32_t c) {
    return QChar::isLower(c) || in_ranges(OTHER_LOWER, c);
}

bool is_alpha(char32_t c) {
    return QChar::isLetter(c);
}

std::u32string code_points(QStringView s) {
    std::u32string out;
    out.reserve(std::size_t(s.size()));
    each(s, [&](char32_t c, qsizetype, qsizetype) { out.push_back(c); });
    return out;
}

QString from_code_points(std::u32string_view cps) {
    QString out;
    out.reserve(qsizetype(cps.size()));
    for (char32_t c : cps) {
        // Lone surrogates take the other branch and come out as the single unit they were, so the
        // result of code_points converts back to the same text.
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    }
    return out;
}

qsizetype len(QStringView s) {
    qsizetype n = 0;
    each(s, [&](char32_t, qsizetype, qsizetype) { ++n; });
    return n;
}

QString slice(QStringView s, std::optional<qsizetype> start, std::optional<qsizetype> stop) {
    const qsizetype n = len(s);
    auto norm = [n](std::optional<qsizetype> v, qsizetype dflt) {
        if (!v) return dflt;
        // With n = 5, a start of -3 becomes 2, and -9 becomes -4, which is clamped to 0.
        const qsizetype i = *v < 0 ? *v + n : *v;
        return std::clamp<qsizetype>(i, 0, n);
    };
    const qsizetype b = norm(start, 0);
    const qsizetype e = norm(stop, n);
    if (e <= b) return {};
    const qsizetype ub = unit_offset(s, b);
    // Counts on from ub, which lies on a code point boundary, so the second walk covers only the
    // slice itself.
    const qsizetype ue = ub + unit_offset(s.mid(ub), e - b);
    return s.mid(ub, ue - ub).toString();
}

bool isupper(QStringView s) {
    return all_cased_as(s, is_upper, is_lower);
}

bool islower(QStringView s) {
    return all_cased_as(s, is_lower, is_upper);
}

qsizetype count_alpha(QStringView s) {
    qsizetype n = 0;
    each(s, [&](char32_t c, qsizetype, qsizetype) { n += is_alpha(c) ? 1 : 0; });
    return n;
}

// Qt applies the full mappings of SpecialCasing; Python's final-sigma rule is not applied.
QString lower(const QString& s) {
    return s.toLower();
}

QString upper(const QString& s) {
    // The result can be longer than s ("ß" becomes "SS"), so offsets into one do not hold for the
    // other.
    return s.toUpper();
}

QString strip(QStringView s) {
    return strip_if(s, true, true, is_space);
}

QString lstrip(QStringView s) {
    return strip_if(s, true, false, is_space);
}

QString rstrip(QStringView s) {
    return strip_if(s, false, true, is_space);
}

QString strip(QStringView s, QStringView chars) {
    // Empty chars drop nothing; they do not fall back to white space.
    return strip_if(s, true, true, InChars{code_points(chars)});
}

QString lstrip(QStringView s, QStringView chars) {
    return strip_if(s, true, false, InChars{code_points(chars)});
}

QString rstrip(QStringView s, QStringView chars) {
    return strip_if(s, false, true, InChars{code_points(chars)});
}

QStringList split(QStringView s) {
    QStringList out;
    // Start of the current word in units, or -1 between words. In "ab  c" the first space emits
    // "ab" and resets it, the second finds -1 and adds no empty piece, and "c" is emitted after
    // the walk.
    qsizetype word = -1;
    each(s, [&](char32_t c, qsizetype first, qsizetype) {
        if (is_space(c)) {
            if (word >= 0) out.append(s.mid(word, first - word).toString());
            word = -1;
        } else if (word < 0) {
            word = first;
        }
    });
    if (word >= 0) out.append(s.mid(word).toString());
    return out;
}

QStringList splitlines(QStringView s, bool keepends) {
    QStringList out;
    qsizetype line = 0;
    qsizetype skip_until = -1;  // end of the LF of a CR LF pair
    each(s, [&](char32_t c, qsizetype first, qsizetype end) {
        if (first < skip_until || !is_line_break(c)) return;
        qsizetype brk_end = end;
        // In "a\r\nb" the CR at 1 moves brk_end and skip_until to 3, so the LF at 2 is passed over
        // and the pair makes one break, not two.
        if (c == 0x0D && end < s.size() && s[end] == QChar(0x0A)) {
            brk_end = end + 1;
            skip_until = brk_end;
        }
        out.append(s.mid(line, (keepends ? brk_end : first) - line).toString());
        line = brk_end;
    });
    // A break at the very end leaves nothing over, so "a\n" gives one line and the empty text
    // none.
    if (line < s.size()) out.append(s.mid(line).toString());
    return out;
}

}  // namespace tirven::ustr
