/*
 * Checks that the wrappers around QRegularExpression behave like Python's re module, in white
 * space, anchors, substitution and splitting, and that broken UTF-16 does not stop a match.
 */
#include "text/regex.h"

#include "text/printers.h"

#include <gtest/gtest.h>

using namespace tirven::text;
using namespace Qt::StringLiterals;

TEST(Regex, WhiteSpaceIsPythons) {
    const QRegularExpression ws = re::compile(uR"(\s+)"_s);
    const QRegularExpression in_class = re::compile(uR"([x\s]+)"_s);
    const QRegularExpression not_ws = re::compile(uR"(\S+)"_s);
    // The control characters, U+0085 and U+3000 form one run of white space. U+180E is not white
    // space and stays.
    EXPECT_EQ(re::sub(ws, u"a\x1c\x1d\x1e\x1f\u0085\u3000b\u180ec"_s, u"_"_s), u"a_b\u180ec"_s);
    EXPECT_EQ(re::sub(in_class, u"ax\x1fxb"_s, u"_"_s), u"a_b"_s);
    EXPECT_EQ(re::findall(not_ws,
                          u"ab\x1c"
                          u"cd\u180e"_s),
              (QStringList{u"ab"_s, u"cd\u180e"_s}));
    // Escaped brackets and a leading "]" do not end a class early.
    EXPECT_EQ(re::sub(re::compile(uR"([\]\s]+)"_s), u"a] \x1c]b"_s, u"_"_s), u"a_b"_s);
    EXPECT_EQ(re::sub(re::compile(uR"([]\s]+)"_s), u"a] \x1c]b"_s, u"_"_s), u"a_b"_s);
}

TEST(Regex, AnchorsAndCase) {
    const QRegularExpression end = re::compile(u"x$"_s);
    // The end anchor also matches before one final newline, but not before a carriage return or
    // two newlines.
    EXPECT_TRUE(re::search(end, u"x\n"_s).hasMatch());
    EXPECT_FALSE(re::search(end, u"x\r"_s).hasMatch());
    EXPECT_FALSE(re::search(end, u"x\n\n"_s).hasMatch());
    EXPECT_FALSE(re::search(re::compile(u"a.b"_s), u"a\nb"_s).hasMatch());
    EXPECT_TRUE(re::search(re::compile(u"a.b"_s), u"a\rb"_s).hasMatch());
    // A written range stays ASCII, while \w and \d below take in é and an Arabic digit.
    EXPECT_FALSE(re::search(re::compile(u"[a-z]"_s), u"é"_s).hasMatch());
    EXPECT_TRUE(re::search(re::compile(uR"(\w\d)"_s), u"é٣"_s).hasMatch());
    EXPECT_TRUE(re::search(re::compile(u"gonna"_s, true), u"GoNNa"_s).hasMatch());
}

TEST(Regex, SubstitutionSplitAndFindall) {
    const QRegularExpression pair = re::compile(u"(a)(b)"_s);
    EXPECT_EQ(re::sub(pair, u"xabyab"_s, uR"(\2\1)"_s), u"xbayba"_s);
    // The callback's result replaces the whole match, not just the group it reads.
    EXPECT_EQ(re::sub(pair, u"xabyab"_s, [](const QRegularExpressionMatch& m) { return m.captured(2).toUpper(); }), u"xByB"_s);
    EXPECT_EQ(re::sub(pair, u"none"_s, [](const QRegularExpressionMatch&) { return u"!"_s; }), u"none"_s);
    EXPECT_EQ(re::split(re::compile(u","_s), u"a,,b"_s), (QStringList{u"a"_s, u""_s, u"b"_s}));
    // Squeezing shortens runs but does not trim, so one space stays at the end.
    EXPECT_EQ(re::squeeze(u"a \t b\nc  "_s), u"a b\nc "_s);
}

// The engine refuses invalid UTF-16; lone surrogates become U+FFFD so matching goes on.
TEST(Regex, LoneSurrogates) {
    const QString high(QChar(0xD800));
    const QString low(QChar(0xDC00));
    EXPECT_EQ(re::valid_utf16(u"a"_s + high + u"b"_s + low + low), u"a\ufffdb\ufffd\ufffd"_s);
    EXPECT_EQ(re::valid_utf16(u"\U0001F600"_s), u"\U0001F600"_s);
    // Both halves are there but in the wrong order, so they make no pair and each is replaced.
    EXPECT_EQ(re::valid_utf16(low + high), u"\ufffd\ufffd"_s);
    EXPECT_EQ(re::sub(re::compile(u"x"_s), high + u"x"_s, u"y"_s), u"\ufffdy"_s);
    EXPECT_EQ(re::findall(re::compile(u"."_s), high + u"\U0001F600"_s), (QStringList{u"\ufffd"_s, u"\U0001F600"_s}));
}
