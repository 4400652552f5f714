/*
 * Repairs recognised subtitle text, filters out stray tokens and web addresses, and joins separate
 * pieces into one line. The cleaning runs on ordered regular expressions, while the token filter
 * works inwards from both ends of the text and leaves the middle alone. Joining orders the pieces
 * by row and then by x, and weights their confidence by length. The functions share only constant
 * patterns and sets, so a call leaves nothing behind for the next.
 */
#include "text/cleanup.h"

#include "text/plausible.h"
#include "text/regex.h"
#include "text/ustr.h"

#include <QList>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tirven::text {

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression NON_LATIN = re::compile(uR"([^\x20-\x7EÀ-ɏ‘’“”…])"_s);

struct Fix {
    QRegularExpression pattern;
    QString replacement;
};

// Applied from top to bottom, each on the result of the one before. Spaces before punctuation go
// before missing ones are added after it: "Yes ,no" becomes "Yes,no" and then "Yes, no".
const QList<Fix> FIXES{
    {re::compile(u"[‘’`´]"_s), QString(APOS)},
    {re::compile(u"[“”]"_s), u"\""_s},
    {re::compile(u"…"_s), u"..."_s},
    {re::compile(uR"((?<=[a-z])0(?=[a-z]))"_s), u"o"_s},
    {re::compile(uR"((?<=\s)l(?=\s))"_s), u"I"_s},
    {re::compile(uR"(^l(?=\s))"_s), u"I"_s},
    {re::compile(uR"((?<=\s)l'(?=[a-z]))"_s), u"I'"_s},
    {re::compile(uR"(^l'(?=[a-z]))"_s), u"I'"_s},
    {re::compile(uR"((?<=\s)\|(?=\s)|^\|(?=\s))"_s), u"I"_s},
    {re::compile(uR"(\b[lI]am\b)"_s), u"I am"_s},
    {re::compile(uR"(\b0h\b)"_s), u"Oh"_s},
    {re::compile(uR"((?<=[\[(\s])l(?=\s[a-z])|^l(?=\s[a-z]))"_s), u"I"_s},
    {re::compile(uR"(\s+([,.!?;:]))"_s), uR"(\1)"_s},
    // No space after a full stop that starts a web address marker ("example.com"), so strip_urls sees it whole.
    {re::compile(uR"(([,!?;:]|\.(?!(?i:com\b|fi/|re/)))(?=[A-Za-z]))"_s), uR"(\1 )"_s},
};

const QString CLEAN_STRIP = u" -_~=*#"_s;

// Matches digits without letters ("12:30"), one to three letters followed by a digit ("ab3"),
// digits followed by letters ("2nd") and runs of signs ("--"). Some of these are real numbers, so
// strip_junk_tokens() checks further before it drops one.
const QRegularExpression JUNK_TOKEN = re::compile(
    uR"(^[^A-Za-z]*\d[^A-Za-z]*$|^[A-Za-z]{1,3}\d[\w,.~=+]*$|^\d+[A-Za-z]+$|^[^\w\[\(\"']+$)"_s);

const QSet<QString> KEEP_SHORT{u"I"_s, u"A"_s, u"OK"_s, u"NO"_s};

const QRegularExpression URL = re::compile(uR"(\S*(?:https?://|www\.|\.com\b|\.fi/|\.re/)\S*)"_s, true);

const QString OPENING = u"[(\"'"_s;
const QString CLOSING = u"])\"'"_s;
const QString SENTENCE_END = u".!?"_s;
// Currency and unit signs: a number that carries one is an amount of the sentence, not a counter.
const QString NUMBER_SIGNS = u"$€£¥₺¢%°"_s;
const QRegularExpression NUMBER = re::compile(
    uR"(^["'(\[]?[$€£¥₺¢]?[0-9]+(?:[.,:][0-9]+)*(?:st|nd|rd|th|%|°)?[.!?]*["')\]]*$)"_s);

bool is_junk(const QString& token) {
    return re::search(JUNK_TOKEN, token).hasMatch();
}

// A number as a sentence writes it: "12", "$200.", "5:30", "1,000", "50%", "2nd", "101.)".
bool is_number(const QString& token) {
    return re::search(NUMBER, token).hasMatch();
}

bool has_sign(const QString& token) {
    return std::any_of(token.begin(), token.end(), [](QChar c) { return NUMBER_SIGNS.contains(c); });
}

// Ends with ".", "!" or "?", closing quotes and brackets aside ("10!", "5.", "101.)").
bool ends_sentence(const QString& token) {
    const QString t = ustr::rstrip(token, CLOSING);
    // A token made only of closing signs is empty by now, and back() needs a character.
    return !t.isEmpty() && SENTENCE_END.contains(t.back());
}

bool short_capital_tag(const QString& token, qsizetype tokens_left) {
    // "TV" is dropped from "TV Hello" but stays when it is the only token left.
    return ustr::len(token) <= 2 && ustr::isupper(token) && tokens_left > 1 && !KEEP_SHORT.contains(token) &&
           !OPENING.contains(ustr::slice(token, 0, 1));
}

}  // namespace

double detail::sort_key(double v) {
    // NaN compares false with everything, which would break the ordering that the sort relies on;
    // as infinity it goes last.
    return std::isnan(v) ? std::numeric_limits<double>::infinity() : v;
}

QString clean(const QString& text) {
    // A space instead of nothing keeps the words on either side apart.
    QString t = re::sub(NON_LATIN, text, u" "_s);
    for (const Fix& fix : FIXES) t = re::sub(fix.pattern, t, fix.replacement);
    return ustr::strip(re::squeeze(t), CLEAN_STRIP);
}

bool detail::starts_sentence_number(const QString& token, const QString& next) {
    // "12 people" keeps its number because a lower-case word follows, while "12 Hello" loses it. A
    // sign is enough by itself, as in "$5 Hello".
    return is_number(token) && !next.isEmpty() && !is_junk(next) && (has_sign(token) || ustr::islower(ustr::slice(next, 0, 1)));
}

bool detail::ends_sentence_number(const QString& token) {
    // "50%" and "5." stay at the end; a bare "12" does not.
    return is_number(token) && (has_sign(token) || ends_sentence(token));
}

QString detail::strip_junk_tokens(const QString& text) {
    QStringList toks = ustr::split(text);
    auto drop_first = [&] {
        const QString& first = toks.front();
        if (short_capital_tag(first, toks.size())) return true;
        // Judged afresh after each removal: in "TV 12 Hello" the tag goes first, then 12, since
        // "Hello" is not lower case.
        return is_junk(first) && !starts_sentence_number(first, toks.size() > 1 ? toks[1] : QString());
    };
    while (!toks.isEmpty() && drop_first()) toks.removeFirst();
    // A number that ends the sentence stays when a word stands before it.
    while (!toks.isEmpty() && is_junk(toks.back()) && !(toks.size() > 1 && ends_sentence_number(toks.back()))) toks.removeLast();
    return toks.join(u' ');
}

bool detail::box_ok(const QString& text) {
    const qsizetype letters = ustr::count_alpha(text);
    const qsizetype dense = ustr::len(text) - text.count(u' ');
    // The letter test comes first and also rules out a zero divisor. "ab12" just passes with 2 /
    // 4, "a123" fails with 1 / 4.
    return letters >= 1 && double(letters) / double(dense) >= 0.5;
}

QString strip_urls(const QString& text) {
    return ustr::strip(re::squeeze(re::sub(URL, text, u" "_s)));
}

JoinedLine join_lines(std::span<const OcrItem> items) {
    QList<const OcrItem*> kept;
    for (const OcrItem& it : items) {
        // Blank pieces are left out, so each kept one has a length above zero and the final
        // division is sound.
        if (!ustr::strip(it.text).isEmpty()) kept.append(&it);
    }
    if (kept.isEmpty()) return {};
    auto key = [](const OcrItem* it) {
        // Heights that round to the same multiple of 14 form a row: 100 and 104 both give 7 and
        // are ordered by x, while 120 gives 9 and follows.
        return std::pair{detail::sort_key(std::nearbyint(it->y_centre / 14.0)), detail::sort_key(it->x_left)};
    };
    // Pieces with equal keys keep their input order.
    std::stable_sort(kept.begin(), kept.end(), [&](const OcrItem* a, const OcrItem* b) { return key(a) < key(b); });
    QString text;
    qsizetype total = 0;
    double weighted = 0.0;
    for (const OcrItem* it : kept) {
        const QString p = ustr::strip(it->text);
        // Rejoins a word split at a hyphen: "trans-" and "late" give "translate". Before a capital
        // the hyphen and a space stay, as in "Anglo- Saxon".
        if (text.endsWith(u'-') && ustr::islower(ustr::slice(p, 0, 1))) text = text.chopped(1) + p;
        else
            text = ustr::strip(text + u' ' + p);
        const qsizetype n = ustr::len(it->text);
        total += n;
        weighted += it->confidence * double(n);
    }
    // Mean confidence per character: 10 characters at 0.9 and 30 at 0.5 give 24 / 40 = 0.6.
    return {text, weighted / double(total)};
}

}  // namespace tirven::text
