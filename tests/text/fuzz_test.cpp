// Every text function on a generated corpus of random and adversarial texts: no crash, no hang,
// and the basic properties of each result hold.
#include "text/cleanup.h"
#include "text/compare.h"
#include "text/plausible.h"
#include "text/prepare.h"
#include "text/segments.h"
#include "text/speaker.h"
#include "text/ustr.h"

#include "text/printers.h"

#include <gtest/gtest.h>

#include <random>

using namespace tirven;
using namespace tirven::text;
using namespace Qt::StringLiterals;

namespace {

// Pieces that the patterns react to, and characters that are hard to handle.
const QStringList PIECES{
    u" "_s,
    u"  "_s,
    u"\t"_s,
    u"\n"_s,
    u"\r\n"_s,
    u"\x1c"_s,
    u"\x1f"_s,
    u"\u0085"_s,
    u"\u00a0"_s,
    u"\u2028"_s,
    u"\u3000"_s,
    u"\u180e"_s,
    u"\u200b"_s,
    u"\0"_s,
    u"\x07"_s,
    u"."_s,
    u"!"_s,
    u"?"_s,
    u"..."_s,
    u","_s,
    u":"_s,
    u";"_s,
    u"-"_s,
    u"'"_s,
    u"\""_s,
    u"["_s,
    u"]"_s,
    u"("_s,
    u")"_s,
    u"|"_s,
    u"l"_s,
    u"0"_s,
    u"I"_s,
    u"i"_s,
    u"Ana"_s,
    u"ANA:"_s,
    u"Ana Bell"_s,
    u"MARA: "_s,
    u"Lt."_s,
    u"mel"_s,
    u"gatel"_s,
    u"HP100"_s,
    u"x2"_s,
    u"12"_s,
    u"GAME"_s,
    u"SAVED"_s,
    u"we"_s,
    u"go"_s,
    u"now"_s,
    u"gonna"_s,
    u"Roger that"_s,
    u"(sighs)"_s,
    u"[music]"_s,
    u"http://"_s,
    u"www."_s,
    u".com"_s,
    u".fi/"_s,
    u".re/"_s,
    u"İ"_s,
    u"ı"_s,
    u"ş"_s,
    u"ß"_s,
    u"é"_s,
    u"\u0307"_s,
    u"\u01c5"_s,
    u"日本"_s,
    u"한"_s,
    u"Ω"_s,
    u"\U0001F600"_s,
    u"\U0001D400"_s,
    u"‘"_s,
    u"’"_s,
    u"“"_s,
    u"…"_s,
    u"´"_s,
    u"`"_s,
    u"\ufffd"_s,
    u"\ufeff"_s,
    QString(QChar(0xD800)),
    QString(QChar(0xDFFF)),
};

// Source of random texts and numbers. The fixed seed makes a failing input come up again on the
// next run of the same build.
class Corpus {
public:
    explicit Corpus(unsigned seed) : rng_(seed) {}

    // About one piece in four is an arbitrary UTF-16 unit, the rest come from PIECES. Pieces are
    // joined blindly, so surrogates may stay alone or pair up by chance, and zero pieces give an
    // empty text.
    QString text(int max_pieces) {
        QString out;
        const int n = pick(0, max_pieces);
        for (int i = 0; i < n; ++i) {
            if (pick(0, 3) == 0) out += QChar(char16_t(pick(0, 0xFFFF)));  // any unit, surrogates included
            else
                out += PIECES[pick(0, int(PIECES.size()) - 1)];
        }
        return out;
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

private:
    std::mt19937 rng_;
};

// Long texts built to provoke backtracking and quadratic work.
QStringList adversarial() {
    // The repeats matter more than the words. "[a " opens 30,000 brackets and closes none, so a
    // pattern that looks for the closing one from each bracket would read to the end every time.
    return {
        u"a'"_s.repeated(50000),
        u"a"_s.repeated(100000) + u".com"_s,
        u"."_s + u" "_s.repeated(50000) + u"AB"_s.repeated(20000) + u"x"_s,
        u"MARA:"_s + u" "_s.repeated(50000) + u"\nx\n"_s,
        u"[a "_s.repeated(30000),
        u"l "_s.repeated(40000),
        u"Go. Ana "_s.repeated(10000),
        u"ab"_s.repeated(50000),
        QString(QChar(0xD800)).repeated(50000),
        u"\U0001F600"_s.repeated(40000),
        u"HP 100 "_s.repeated(10000),
        u"push up gonna "_s.repeated(8000),
        u"Lt. "_s.repeated(20000),
    };
}

// Compares UTF-16 units and is true for an empty string.
bool only_in(const QString& s, QStringView allowed) {
    return std::all_of(s.begin(), s.end(), [&](QChar c) { return allowed.contains(c); });
}

// Any two neighbouring white space characters count, such as a tab before a space, not just two
// plain spaces.
bool has_space_run(const QString& s) {
    const std::u32string cps = ustr::code_points(s);
    return std::adjacent_find(cps.begin(), cps.end(),
                              [](char32_t a, char32_t b) { return ustr::is_space(a) && ustr::is_space(b); }) != cps.end();
}

// Runs one text through the module. The first part checks properties that must hold for any input,
// so no expected output is needed. The second part only needs the calls to return.
void check_text_functions(const QString& t, const QString& other) {
    const QString c = clean(t);
    EXPECT_FALSE(c.contains(u"  "_s));
    // Stripping the result once more must change nothing, so no such character is left at either
    // end.
    EXPECT_EQ(c, ustr::strip(c, u" -_~=*#"));
    // Printable ASCII and U+00C0 to U+024F are all that may remain. The plain space is the only
    // white space in there, which is why looking for two spaces above is enough.
    EXPECT_TRUE(std::all_of(c.begin(), c.end(),
                            [](QChar ch) { return (ch >= u' ' && ch <= u'~') || (ch >= QChar(0xC0) && ch <= QChar(0x24F)); }));

    const QString key = normalize_key(t);
    EXPECT_TRUE(only_in(key, u"abcdefghijklmnopqrstuvwxyz0123456789' "));
    EXPECT_FALSE(key.contains(u"  "_s) || key.startsWith(u' ') || key.endsWith(u' '));

    const QString u = strip_urls(t);
    EXPECT_EQ(u, ustr::strip(u));
    EXPECT_FALSE(has_space_run(u));

    const QString p = prepare_for_mt(t);
    EXPECT_EQ(p, ustr::strip(p, u" ,"));
    // Blank text may give an empty list, but never a blank sentence.
    for (const QString& s : split_sentences(t)) EXPECT_FALSE(ustr::strip(s).isEmpty());

    const double r = match_ratio(normalize_key(t), normalize_key(other));
    EXPECT_GE(r, 0.0);
    EXPECT_LE(r, 1.0);
    // Equal keys are similar unless they are empty, while same_text() below accepts empty keys as
    // well. A text is no growth of itself.
    EXPECT_EQ(similar(t, t), !key.isEmpty());
    EXPECT_FALSE(is_growth(t, t));
    EXPECT_TRUE(same_text(t, t));

    looks_like_subtitle(t);
    is_foreign(t);
    fix_bang(t);
    fix_caps(t);
    game_idioms(t);
    detail::box_ok(t);
    detail::strip_junk_tokens(t);
    detail::is_name(t);
    detail::name_like(t, other);
    split_speaker(t);
    // The empty name and the random one are there on purpose, since the lookups must cope with
    // names that no real speaker has.
    const QSet<QString> known{other, u"Ana"_s, u"Ana Bell"_s, QString()};
    detail::strip_known(t, &known);
    detail::split_inline(std::nullopt, t, &known);
    ustr::splitlines(t, true);
    // Lengths are in code points. The slice drops the first and the last one, so "abc" leaves 1,
    // and texts of one or none leave 0 instead of a negative count.
    EXPECT_EQ(ustr::len(ustr::slice(t, 1, -1)), std::max<qsizetype>(0, ustr::len(t) - 2));
}

}  // namespace

TEST(Fuzz, TextFunctionsOnRandomTexts) {
    Corpus corpus(7);
    for (int i = 0; i < 3000; ++i) check_text_functions(corpus.text(24), corpus.text(8));
}

TEST(Fuzz, TextFunctionsOnLongTexts) {
    Corpus corpus(11);
    for (const QString& t : adversarial()) check_text_functions(t, corpus.text(8));
}

TEST(Fuzz, SegmentsOnRandomFrames) {
    Corpus corpus(13);
    // Lives outside the loop, so names added in one frame are known in the later ones.
    QSet<QString> known;
    for (int frame = 0; frame < 1500; ++frame) {
        QList<OcrItem> items;
        for (int k = corpus.pick(0, 8); k > 0; --k) {
            OcrItem it;
            // Heights up to 40 within a band of 120 make items overlap often, which exercises the
            // grouping into rows.
            it.y_centre = corpus.real(0, 120);
            it.x_left = corpus.real(0, 800);
            it.text = corpus.text(10);
            it.confidence = corpus.real(0, 1);
            it.height = corpus.real(0, 40);
            items.append(it);
        }
        for (const bool caps : {true, false}) {
            // Every third frame runs without known names, and the last flag alternates by frame.
            // With both values of caps, the same items meet each combination of the two flags.
            const Segments r = segments(items, frame % 3 ? &known : nullptr, caps, frame % 2 == 0);
            EXPECT_GE(r.conf, 0.0);
            EXPECT_LE(r.conf, 1.0);
            for (const Segment& s : r.segs) EXPECT_FALSE(s.text.isEmpty());
        }
        join_lines(items);
    }
    // A single character must never have been learned as a name.
    for (const QString& name : known) EXPECT_GE(ustr::len(name), 2);
}
