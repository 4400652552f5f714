/*
 * Holds the ustr functions to the behaviour of Python's str. Lengths and positions count code
 * points although QString stores UTF-16 units, and white space, line ends and case follow Python's
 * rules. Small tables cover the edge cases; the last test asks a real Python, where there is one,
 * about every code point except the surrogates and compares both ways.
 */
#include "text/ustr.h"

#include "text/python.h"

#include "text/printers.h"

#include <gtest/gtest.h>

#include <QSet>

#include <optional>

using namespace tirven;
using namespace Qt::StringLiterals;

namespace {

// Takes two UTF-16 units in a QString, so code that counts or cuts by QChar gives wrong results in
// the tests below.
const QString EMOJI = QString::fromUcs4(U"\U0001F600");

// Reads up to the terminating zero, so a literal with U+0000 inside would be cut short.
QString u(const char32_t* s) {
    return QString::fromUcs4(s);
}

}  // namespace

TEST(Ustr, LengthCountsCodePoints) {
    EXPECT_EQ(ustr::len(u""), 0);
    EXPECT_EQ(ustr::len(u"a"_s + EMOJI + u"b"_s), 3);
    EXPECT_EQ(ustr::len(QString(QChar(0xD800)) + u"x"_s), 2);  // a lone surrogate is one
    // Nothing is composed first: the letter and its combining dot count separately.
    EXPECT_EQ(ustr::len(u(U"i\u0307")), 2);
}

TEST(Ustr, SliceFollowsPython) {
    const QString s = u"h"_s + EMOJI + u"llo"_s;  // 5 code points
    struct Case {
        std::optional<qsizetype> start, stop;
        QString want;
    };
    // Negative positions count from the end, and those out of range are clamped: on 5 code points
    // -10 becomes 0 and 100 becomes 5. A missing bound leaves that side open, and a start beyond
    // the stop gives an empty text.
    const Case cases[] = {
        {0, 1, u"h"_s},
        {1, 2, EMOJI},
        {1, std::nullopt, EMOJI + u"llo"_s},
        {-1, std::nullopt, u"o"_s},
        {std::nullopt, -1, u"h"_s + EMOJI + u"ll"_s},
        {-10, 2, u"h"_s + EMOJI},
        {3, 100, u"lo"_s},
        {4, 2, u""_s},
        {5, std::nullopt, u""_s},
    };
    // In a failure message -99 marks a missing bound; no row uses it as a real one.
    for (const Case& c : cases)
        EXPECT_EQ(ustr::slice(s, c.start, c.stop), c.want) << c.start.value_or(-99) << ":" << c.stop.value_or(-99);
    EXPECT_EQ(ustr::slice(u"", 0, 1), u"");
}

TEST(Ustr, StripUsesPythonWhiteSpace) {
    // Python counts U+001C to U+001F as white space but QChar::isSpace does not, so
    // QString::trimmed could not replace these functions.
    const QString ws = u(U"\t\n\v\f\r\x1c\x1d\x1e\x1f \x85\xa0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000");
    EXPECT_EQ(ustr::strip(ws + u"a b"_s + ws), u"a b");
    EXPECT_EQ(ustr::lstrip(ws + u"a "_s), u"a ");
    EXPECT_EQ(ustr::rstrip(u" a"_s + ws), u" a");
    EXPECT_EQ(ustr::strip(ws), u"");
    // U+180E and U+200B are not white space.
    EXPECT_EQ(ustr::strip(u(U"\u180ea\u200b")), u(U"\u180ea\u200b"));
}

TEST(Ustr, StripCharsRemovesAnyOfThemAtTheEnds) {
    // The second argument is a set of characters, not a prefix or suffix. Stripping stops at the
    // first character outside it, so the inner hyphen stays.
    EXPECT_EQ(ustr::strip(u"--=a-b#*", u" -_~=*#"), u"a-b");
    EXPECT_EQ(ustr::rstrip(u"Ana:::", u":"), u"Ana");
    EXPECT_EQ(ustr::lstrip(u": :Go", u" :"), u"Go");
    EXPECT_EQ(ustr::strip(EMOJI + u"a"_s + EMOJI, EMOJI), u"a");
    // An empty set removes nothing; it does not fall back to white space.
    EXPECT_EQ(ustr::strip(u"abc", u""), u"abc");
}

TEST(Ustr, SplitCutsAtRunsOfWhiteSpace) {
    // The literal is broken after \x1c because a hex escape takes in all the hex digits that
    // follow, and "b" is one.
    EXPECT_EQ(ustr::split(u(U"  a\x1c"
                            U"b\u3000\u3000c \n")),
              (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_TRUE(ustr::split(u" \t ").isEmpty());
    EXPECT_TRUE(ustr::split(u"").isEmpty());
    EXPECT_EQ(ustr::split(EMOJI + u" x"_s), (QStringList{EMOJI, u"x"_s}));
}

TEST(Ustr, SplitlinesUsesPythonBoundaries) {
    const QString s = u(
        U"a\r\nb\rc\nd\x0b"
        U"e\x0c"
        U"f\x1cg\x1dh\x1ei\x85j\u2028k\u2029l\x1fm");
    // U+001F is white space for split but no line end here, so the last piece keeps it.
    EXPECT_EQ(ustr::splitlines(s), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s, u"h"_s, u"i"_s, u"j"_s,
                                                u"k"_s, u(U"l\x1fm")}));
    EXPECT_EQ(ustr::splitlines(u"x\r\n\ny\r", true), (QStringList{u"x\r\n"_s, u"\n"_s, u"y\r"_s}));
    EXPECT_TRUE(ustr::splitlines(u"").isEmpty());
    EXPECT_EQ(ustr::splitlines(u"a\n"), QStringList{u"a"_s});
    EXPECT_EQ(ustr::splitlines(u"\n\n"), (QStringList{u""_s, u""_s}));
    // The first \r ends a line by itself and \r\n ends the next as one boundary, hence two empty
    // lines and not three.
    EXPECT_EQ(ustr::splitlines(u"\r\r\n"), (QStringList{u""_s, u""_s}));
}

TEST(Ustr, CaseTestsOfTexts) {
    struct Case {
        QString text;
        bool upper, lower;
    };
    // A text needs at least one cased character, and none of the other case; digits and signs are
    // ignored. The last two rows are cased without being in the upper-case or lower-case letter
    // categories, so a test of the category alone would fail them.
    const Case cases[] = {
        {u"HELLO"_s, true, false},     {u"HELLO 42!"_s, true, false}, {u"hello"_s, false, true},
        {u"Hello"_s, false, false},    {u"123 !"_s, false, false},    {u""_s, false, false},
        {u(U"İSTANBUL"), true, false}, {u(U"ışık"), false, true},     {u(U"\u01c5"), false, false},  // title case
        {u(U"Ⅻ"), true, false},        {u(U"ª"), false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ustr::isupper(c.text), c.upper) << c.text.toStdString();
        EXPECT_EQ(ustr::islower(c.text), c.lower) << c.text.toStdString();
    }
    EXPECT_EQ(ustr::count_alpha(u(U"ab 1ç_"
                                  U"\u0307")),
              3);
}

TEST(Ustr, FullCaseMapping) {
    // A mapping can change the length: here one code point becomes two, as ß does below.
    EXPECT_EQ(ustr::lower(u(U"İyi")), u(U"i\u0307yi"));
    EXPECT_EQ(ustr::lower(u"I"_s), u"i");
    EXPECT_EQ(ustr::upper(u(U"ıi")), u"II");
    EXPECT_EQ(ustr::upper(u(U"straße")), u"STRASSE");
}

// Every code point's properties and single-character case mappings agree with Python's str methods.
TEST(Ustr, CharacterTablesAgreeWithPython) {
    if (tirven::testing::python_path().isEmpty()) GTEST_SKIP() << "no Python";
    // Prints a line for each code point that has a property or changes with case: its hex code,
    // four flags, lower and upper mapping. Commas join longer mappings so that a line always
    // splits into four fields; ß gives "DF 0011 DF 53,53".
    const QByteArray script = R"PY(
import sys
out = []
for c in range(0x110000):
    if 0xD800 <= c < 0xE000:
        continue
    ch = chr(c)
    flags = (ch.isspace(), ch.isupper(), ch.islower(), ch.isalpha())
    lo, up = ch.lower(), ch.upper()
    if any(flags) or lo != ch or up != ch:
        out.append('%X %d%d%d%d %s %s' % ((c,) + tuple(int(f) for f in flags)
                   + (' '.join('%X' % ord(x) for x in lo).replace(' ', ','),
                      ' '.join('%X' % ord(x) for x in up).replace(' ', ','))))
sys.stdout.write('\n'.join(out))
)PY";
    const auto out = tirven::testing::run_python(script);
    ASSERT_TRUE(out.has_value());
    auto hexes = [](const QString& field) {
        QString s;
        for (const QString& h : field.split(u',')) {
            bool ok = false;
            const char32_t c = h.toUInt(&ok, 16);
            s += QString::fromUcs4(&c, 1);
        }
        return s;
    };
    QSet<char32_t> listed;
    int mismatches = 0;
    for (const QString& line : QString::fromLatin1(*out).split(u'\n')) {
        const QStringList f = line.split(u' ');
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        const char32_t c = f[0].toUInt(nullptr, 16);
        listed.insert(c);
        const QString ch = QString::fromUcs4(&c, 1);
        // The order of the flags must stay that of the script's tuple, as the two are compared as
        // text.
        const QString got = QStringLiteral("%1%2%3%4")
                                .arg(int(ustr::is_space(c)))
                                .arg(int(ustr::is_upper(c)))
                                .arg(int(ustr::is_lower(c)))
                                .arg(int(ustr::is_alpha(c)));
        if (got != f[1] || ustr::lower(ch) != hexes(f[2]) || ustr::upper(ch) != hexes(f[3])) {
            // All mismatches are counted but only the first 20 are printed, a limit shared with
            // the loop below.
            if (++mismatches <= 20)
                ADD_FAILURE() << "U+" << f[0].toStdString() << " python " << f[1].toStdString() << " ours " << got.toStdString();
        }
    }
    // The reverse check: a code point Python did not list must have no property and map to itself.
    // Without it, a property wrongly given to an unlisted one would go unnoticed.
    for (char32_t c = 0; c < 0x110000; ++c) {
        if ((c >= 0xD800 && c < 0xE000) || listed.contains(c)) continue;
        const QString ch = QString::fromUcs4(&c, 1);
        const bool plain = !ustr::is_space(c) && !ustr::is_upper(c) && !ustr::is_lower(c) && !ustr::is_alpha(c) &&
                           ustr::lower(ch) == ch && ustr::upper(ch) == ch;
        if (!plain && ++mismatches <= 20)
            ADD_FAILURE() << "U+" << std::hex << uint(c) << " has properties Python does not give it";
    }
    EXPECT_EQ(mismatches, 0);
}
