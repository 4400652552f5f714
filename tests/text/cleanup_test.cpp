/*
 * Fixes the expected results of cleaning up recognised text, from single characters to whole
 * joined lines. Most tests pass a function and a table of input and expected output to
 * expect_table. Many rows come in near pairs, one that must change and one that must not, so a
 * rule made broader or narrower fails on one of them. One test also chains clean and strip_urls,
 * because the second relies on addresses that the first leaves whole.
 */
#include "text/cleanup.h"

#include "text/printers.h"
#include "text/table.h"

#include <gtest/gtest.h>

#include <QList>

using namespace tirven;
using namespace tirven::text;
using namespace Qt::StringLiterals;
using tirven::testing::expect_table;

namespace {

// Takes the row position before the column, the order in which join_lines sorts.
OcrItem item(double y, double x, const QString& text, double conf) {
    OcrItem it;
    it.y_centre = y;
    it.x_left = x;
    it.text = text;
    it.confidence = conf;
    return it;
}

}  // namespace

// Typographic quotes and the ellipsis become ASCII, and accented Latin letters stay, while
// Japanese text and emoji disappear. A full stop between letters gains a space, even in "U.S.A",
// but the one in "3.5" does not. Dashes and symbols go at the ends only: the hyphen in "Hi -
// there" remains.
TEST(Clean, CharactersAndSpacing) {
    expect_table(clean, {
                            {u""_s, u""_s},
                            {u"日本語のテキスト"_s, u""_s},
                            {u"“Go”"_s, u"\"Go\""_s},
                            {u"Wait…"_s, u"Wait..."_s},
                            {u"don’t ‘x’ don`t"_s, u"don't 'x' don't"_s},
                            {u"don´t"_s, u"don t"_s},  // the acute accent is not kept
                            {u"Wait , what?"_s, u"Wait, what?"_s},
                            {u"Yes.No"_s, u"Yes. No"_s},
                            {u"U.S.A"_s, u"U. S. A"_s},
                            {u"3.5 at 12:30"_s, u"3.5 at 12:30"_s},
                            {u"---Hello---"_s, u"Hello"_s},
                            {u"#*=~_ Hi - there _~=*#"_s, u"Hi - there"_s},
                            {u"Go\tnow\n\n please"_s, u"Go now please"_s},
                            {u"Caf\u00e9 d\u00e9j\u00e0"_s, u"Caf\u00e9 d\u00e9j\u00e0"_s},
                            {u"Go \U0001F600 now"_s, u"Go now"_s},
                        });
}

// A lone "l" or "|" is read as the pronoun, also after an opening bracket or before an apostrophe.
// A zero next to small letters becomes an o, capital at the start of the word ("0h") and small
// inside it ("c0ld"). "C0LD 10" and "hill is" guard the other side: zeros among capitals or in
// numbers, and an l within a word, stay.
TEST(Clean, OcrConfusions) {
    expect_table(clean, {
                            {u"l am here"_s, u"I am here"_s},
                            {u"so l said"_s, u"so I said"_s},
                            {u"and l'm fine"_s, u"and I'm fine"_s},
                            {u"l'm fine"_s, u"I'm fine"_s},
                            {u"| know"_s, u"I know"_s},
                            {u"we | know"_s, u"we I know"_s},
                            {u"lam fine"_s, u"I am fine"_s},
                            {u"Iam fine"_s, u"I am fine"_s},
                            {u"0h no"_s, u"Oh no"_s},
                            {u"c0ld"_s, u"cold"_s},
                            {u"C0LD 10"_s, u"C0LD 10"_s},
                            {u"(l see)"_s, u"(I see)"_s},
                            {u"[l see]"_s, u"[I see]"_s},
                            {u"hill is"_s, u"hill is"_s},
                        });
}

// A full stop before a web address marker gets no space, so strip_urls sees the address whole.
TEST(Clean, KeepsWebAddressesWhole) {
    // "com" counts in either case when the word ends there, whereas "fi" and "re" need a slash
    // after them. So "site.re/page" stays whole and "Wait.re" is split like the end of a sentence.
    expect_table(clean, {
                            {u"Visit example.com now"_s, u"Visit example.com now"_s},
                            {u"Go to EXAMPLE.COM"_s, u"Go to EXAMPLE.COM"_s},
                            {u"see site.fi/page"_s, u"see site.fi/page"_s},
                            {u"see site.re/page"_s, u"see site.re/page"_s},
                            {u"Done.Community"_s, u"Done. Community"_s},  // "com" not at a word end
                            {u"Yes.Fine"_s, u"Yes. Fine"_s},
                            {u"Wait.re"_s, u"Wait. re"_s},
                            {u"Stop!com"_s, u"Stop! com"_s},  // only the full stop
                        });
    // Order matters here: a space put in by clean would break the address apart before strip_urls
    // looks for it. In the second case the path goes together with the host, and a single space is
    // left between the remaining words.
    EXPECT_EQ(strip_urls(clean(u"Visit example.com now!"_s)), u"Visit now!");
    EXPECT_EQ(strip_urls(clean(u"Follow us at tirven.fi/news today"_s)), u"Follow us at today");
}

// Remnants are taken from the two ends, never from between words: "Go now 12" loses its number and
// "Go 12 now" keeps it. Several may go in a row, as both "HP100" and "x2" do before "Go", and a
// line of nothing but numbers becomes empty. White space is reduced to single spaces even when no
// token is removed.
TEST(StripJunkTokens, Table) {
    // Short words in capitals are the delicate case. "HP" and "WE" go from the start, but "OK",
    // "A" and "NO" stay as ordinary words, and "XP" stays when it is alone or last.
    expect_table(detail::strip_junk_tokens, {
                                                {u"HP 100 Welcome back"_s, u"Welcome back"_s},
                                                {u"Go now 12"_s, u"Go now"_s},
                                                {u"12 34 5:00"_s, u""_s},
                                                {u""_s, u""_s},
                                                {u"OK let's go"_s, u"OK let's go"_s},
                                                {u"A new day"_s, u"A new day"_s},
                                                {u"NO way"_s, u"NO way"_s},
                                                {u"XP"_s, u"XP"_s},
                                                {u"[MUSIC] plays"_s, u"[MUSIC] plays"_s},
                                                {u"Run XP"_s, u"Run XP"_s},
                                                {u"Go 12 now"_s, u"Go 12 now"_s},
                                                {u"=2,100 Hello (3)"_s, u"Hello"_s},
                                                {u"HP100 x2 Go"_s, u"Go"_s},
                                                {u"100m Go 2nd"_s, u"Go"_s},
                                                {u"-- Go ... ~~"_s, u"Go"_s},
                                                {u"WE NEED TO MOVE"_s, u"NEED TO MOVE"_s},
                                                {u"\"A\" go"_s, u"\"A\" go"_s},
                                                {u"Go\t  now"_s, u"Go now"_s},
                                            });
}

// A number of the sentence stays: one that ends it, carries a sign, or begins a sentence that goes on.
// A lone run of digits standing apart is still an interface remnant.
TEST(StripJunkTokens, NumbersOfTheSentence) {
    // The same number can go either way, depending on its surroundings. "We meet at 5." keeps it
    // for the closing full stop, while a bare "Go now 12" drops it. At the start, the small letter
    // after "12" in "12 years ago." keeps it, and the capital after "100" in "100 Welcome back"
    // does not. Punctuation alone is not enough: "12!" and "HP 100!" become empty.
    expect_table(detail::strip_junk_tokens,
                 {
                     {u"Be careful! UGLY strikes 9 out of 10!"_s, u"Be careful! UGLY strikes 9 out of 10!"_s},
                     {u"Collect $200."_s, u"Collect $200."_s},
                     {u"We meet at 5."_s, u"We meet at 5."_s},
                     {u"Room 101."_s, u"Room 101."_s},
                     {u"1984 was a long year."_s, u"1984 was a long year."_s},
                     {u"Is it 12?"_s, u"Is it 12?"_s},
                     {u"Wait for 5..."_s, u"Wait for 5..."_s},
                     {u"He said \"at 10.\""_s, u"He said \"at 10.\""_s},
                     {u"We meet at 5:30."_s, u"We meet at 5:30."_s},
                     {u"He came 2nd."_s, u"He came 2nd."_s},
                     {u"Collect $200"_s, u"Collect $200"_s},
                     {u"Power at 50%"_s, u"Power at 50%"_s},
                     {u"$200 buys it."_s, u"$200 buys it."_s},
                     {u"12 years ago."_s, u"12 years ago."_s},
                     {u"3 12 years ago."_s, u"12 years ago."_s},  // a counter before the sentence's number
                     {u"Go now 12"_s, u"Go now"_s},
                     {u"100 Welcome back"_s, u"Welcome back"_s},  // a capital start: the number stands apart
                     {u"Go now 12 (3)"_s, u"Go now"_s},
                     {u"12!"_s, u""_s},  // no word of a sentence beside it
                     {u"12 34 5."_s, u""_s},
                     {u"HP 100!"_s, u""_s},
                     {u"12 ..."_s, u""_s},
                     {u"Score 100/100!"_s, u"Score"_s},  // a score, not a number a sentence writes
                     {u"Go now =2!"_s, u"Go now"_s},
                 });
}

// The rows fit a share of letters in the whole length, white space included. "a1" (1 of 2) and "ab
// 12" (2 of 5) pass; "a\t1" (1 of 3) and "a 123" (1 of 5) fail. An accented letter counts as a
// letter.
TEST(BoxOk, Table) {
    const std::pair<QString, bool> cases[] = {
        {u""_s, false},      {u"12"_s, false},   {u"a1"_s, true}, {u"ab 12"_s, true},
        {u"a 123"_s, false}, {u"a\t1"_s, false}, {u"ç1"_s, true}, {u"--"_s, false},
    };
    // The text is printed on failure because all cases share this one line.
    for (const auto& [text, want] : cases) EXPECT_EQ(detail::box_ok(text), want) << text.toStdString();
}

TEST(StripUrls, Table) {
    expect_table(strip_urls, {
                                 {u""_s, u""_s},
                                 {u"Visit www.example.org today"_s, u"Visit today"_s},
                                 {u"See HTTPS://x.y/z now"_s, u"See now"_s},
                                 {u"at foo.COM, ok"_s, u"at ok"_s},
                                 {u"the .community page"_s, u"the .community page"_s},
                                 {u"a.fi/b and c.RE/d"_s, u"and"_s},
                                 {u" x.com "_s, u""_s},
                                 {u"Go  \t now"_s, u"Go now"_s},
                                 {u"glued(http://a.b)word here"_s, u"here"_s},
                                 {u"go\x1cwww.x.com"_s, u"go"_s},  // U+001C is white space
                             });
}

TEST(JoinLines, Table) {
    EXPECT_EQ(join_lines({}).text, u"");
    EXPECT_EQ(join_lines({}).score, 0.0);

    // Blank items count as no items: if the two spaces had weight, the score would be 0.9 instead
    // of 0.
    const QList<OcrItem> blank{item(10, 0, u"  "_s, 0.9), item(10, 5, u""_s, 0.9)};
    EXPECT_EQ(join_lines(blank).text, u"");
    EXPECT_EQ(join_lines(blank).score, 0.0);

    // Listed from right to left to show that x decides the order, not the position in the list.
    // The hyphen goes because a small letter follows, yet it still counts in the weight: (0.9 * 4
    // + 0.8 * 2) / 6 is about 0.867.
    const QList<OcrItem> broken{item(10, 50, u"ld"_s, 0.8), item(10, 0, u"wor-"_s, 0.9)};
    const JoinedLine joined = join_lines(broken);
    EXPECT_EQ(joined.text, u"world");
    EXPECT_DOUBLE_EQ(joined.score, (0.9 * 4 + 0.8 * 2) / 6);

    // The capital after the hyphen prevents the join, so the hyphen stays and a space follows it.
    const QList<OcrItem> capital{item(10, 0, u"Wor-"_s, 0.9), item(10, 50, u"Ld"_s, 0.8)};
    EXPECT_EQ(join_lines(capital).text, u"Wor- Ld");

    // Rows are 14 px bands rounded half to even: 21, 22 and 35 share row 2; 20 is row 1.
    const QList<OcrItem> rows{item(35, 10, u"b"_s, 1), item(21, 90, u"c"_s, 1), item(22, 0, u"d"_s, 1), item(20, 50, u"a"_s, 1)};
    // 21 / 14 = 1.5 and 35 / 14 = 2.5 both round to 2, and 20 / 14 rounds to 1. So "a" comes
    // first, then row 2 by x: 0, 10, 90. Rounding halves up would move 35 to row 3 and give "a d c
    // b".
    EXPECT_EQ(join_lines(rows).text, u"a d b c");

    // Weighted by the length of the text as recognised, blanks included.
    const QList<OcrItem> weights{item(0, 0, u" ab "_s, 1.0), item(0, 1, u"c"_s, 0.0)};
    // " ab " weighs 4 and "c" weighs 1, so the score is 4 / 5. Trimmed lengths would give 2 / 3.
    EXPECT_DOUBLE_EQ(join_lines(weights).score, 0.8);
}
