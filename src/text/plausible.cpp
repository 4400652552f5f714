/*
 * A line is judged in stages: looks_like_subtitle weighs its letters against dense_length, asks
 * detail::plausible about the words that WORD finds, and holds a lone word to stricter rules.
 * is_foreign works apart from these, on Turkish letters and a short list of frequent words.
 */
#include "text/plausible.h"

#include "text/cleanup.h"
#include "text/regex.h"
#include "text/ustr.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tirven::text {

using namespace Qt::StringLiterals;

namespace detail {
const QRegularExpression WORD = re::compile(u"[A-Za-zÀ-ɏ']+"_s);
}  // namespace detail

namespace {

using detail::plausible;
using detail::WORD;

// Counts y and, through the range, the characters from U+00C0 to U+024F, so an accented consonant
// passes as a vowel too.
const QRegularExpression VOWEL = re::compile(u"[aeiouyAEIOUYÀ-ɏ]"_s);
const QRegularExpression TR_WORD = re::compile(u"[a-zçğıöşü]+"_s);

const QSet<char32_t> TR_CHARS{
    U'Ç', U'ç', U'Ğ', U'ğ', U'İ', U'ı', U'Ö', U'ö', U'Ş', U'ş', U'Ü', U'ü',
};

const QSet<QString> TR_WORDS{
    u"abone"_s,  u"ama"_s,   u"bir"_s,   u"bu"_s,      u"çalışıyor"_s, u"çok"_s, u"da"_s,   u"daha"_s,
    u"de"_s,     u"değil"_s, u"gibi"_s,  u"görünüm"_s, u"için"_s,      u"ile"_s, u"izle"_s, u"kategori"_s,
    u"olarak"_s, u"önce"_s,  u"sonra"_s, u"sürüm"_s,   u"tümü"_s,      u"ve"_s,  u"yeni"_s,
};

bool has_vowel(const QString& w) {
    return re::search(VOWEL, w).hasMatch();
}

// The characters that weigh against the letters: all but spaces, the sentence marks ".", "!" and "?"
// (so "Hey..." and "Good..." are words with their ellipsis), and the sentence's own numbers at its ends
// ("Room 101.", "1984 was"), which the line keeps.
qsizetype dense_length(const QString& text) {
    qsizetype n = ustr::len(text) - text.count(u' ');
    const QStringList toks = ustr::split(text);
    // A single token has no sentence around it, so a number alone gets no exemption.
    const bool first_number = toks.size() >= 2 && detail::starts_sentence_number(toks.front(), toks[1]);
    const bool last_number = toks.size() >= 2 && detail::ends_sentence_number(toks.back());
    for (qsizetype i = 0; i < toks.size(); ++i) {
        const bool number = (i == 0 && first_number) || (i == toks.size() - 1 && last_number);
        // "Room 101." has 8 characters without its space. "101." goes as a whole and leaves 4,
        // equal to the 4 letters; with just the dot taken off, 4 / 7 would miss the 0.6 that
        // looks_like_subtitle asks for.
        n -= number ? ustr::len(toks[i]) : toks[i].count(u'.') + toks[i].count(u'!') + toks[i].count(u'?');
    }
    return n;
}

bool ends_sentence(const QString& text) {
    const QString t = ustr::rstrip(text);
    return t.endsWith(u'.') || t.endsWith(u'!') || t.endsWith(u'?');
}

}  // namespace

bool detail::plausible(const QString& word) {
    const QString w = ustr::strip(word, QStringView(&APOS, 1));
    const qsizetype n = ustr::len(w);
    if (n == 0) return false;
    if (n == 1) return w == u"a" || w == u"A" || w == u"I";
    // Without a vowel only short capitals pass: "SMG" does, "hmm" does not.
    if (!has_vowel(w)) return ustr::isupper(w) && n <= 4;
    const QString body = ustr::slice(w, 1);
    return ustr::islower(w) || ustr::isupper(w) ||
           (ustr::isupper(ustr::slice(w, 0, 1)) && (ustr::islower(body) || ustr::count_alpha(body) == 0));
}

bool looks_like_subtitle(const QString& text) {
    if (ustr::len(text) < 2) return false;
    const qsizetype letters = ustr::count_alpha(text);
    if (letters < 2) return false;
    const qsizetype dense = dense_length(text);
    if (dense > 0 && double(letters) / double(dense) < 0.6) return false;
    const QStringList words = re::findall(WORD, text);
    if (words.isEmpty()) return false;
    const auto good = std::count_if(words.begin(), words.end(), plausible);
    // Three good words of four are just enough; in a line of two or three words, each must be
    // good.
    if (double(good) / double(words.size()) < 0.75) return false;
    if (words.size() > 1) return true;
    const QString w = ustr::strip(words.front(), QStringView(&APOS, 1));
    const qsizetype n = ustr::len(w);
    const bool end = ends_sentence(text);
    // Stands before the vowel test so that "HQ." passes. "HQ" without a mark falls through and
    // fails.
    if (ustr::isupper(w) && n >= 2 && n <= 4 && end) return true;
    if (!has_vowel(w)) return false;
    // "Run", "run!" and "Go." pass; "run" and "Go" do not.
    return (n >= 3 && (end || ustr::isupper(ustr::slice(w, 0, 1)))) || (n == 2 && end);
}

bool is_foreign(const QString& text) {
    const std::u32string cps = ustr::code_points(text);
    // One such letter decides, however short the text, so "tümü" needs no word count.
    if (std::any_of(cps.begin(), cps.end(), [](char32_t c) { return TR_CHARS.contains(c); })) return true;
    const QStringList words = re::findall(TR_WORD, ustr::lower(text));
    if (words.size() < 3) return false;
    const auto hits = std::count_if(words.begin(), words.end(), [](const QString& w) { return TR_WORDS.contains(w); });
    return double(hits) / double(words.size()) >= 0.25;
}

}  // namespace tirven::text
