#include "text/plausible.h"

#include "text/printers.h"

#include <gtest/gtest.h>

using namespace tirven::text;
using namespace Qt::StringLiterals;

namespace {

struct Case {
    QString text;
    bool want;
};

}  // namespace

TEST(Plausible, Table) {
    const Case cases[] = {
        {u"'em"_s, true},  {u"I"_s, true},     {u"TV"_s, true},      {u"NASA"_s, true},      {u"Ok"_s, true},
        {u"café"_s, true}, {u"don't"_s, true}, {u"O'Neil"_s, false}, {u"'"_s, false},        {u"''"_s, false},
        {u"x"_s, false},   {u"Brr"_s, false},  {u"BRRRRT"_s, false}, {u"McDonald"_s, false}, {u"HeLLo"_s, false},
        {u"tHE"_s, false}, {u"a"_s, true},     {u"A"_s, true},       {u"HQ"_s, true},        {u"Élan"_s, true},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::plausible(c.text), c.want) << c.text.toStdString();
}

TEST(LooksLikeSubtitle, Table) {
    const Case cases[] = {
        {u""_s, false},
        {u"A"_s, false},
        {u"12:45"_s, false},
        {u"HP 100/100"_s, false},  // 2 letters of 9
        {u"Yes12"_s, true},        // exactly 0.6
        {u"Yes123"_s, false},
        {u"xkcd zzt"_s, false},
        {u"Hello xqzt"_s, false},     // one of two plausible
        {u"we go xqzt now"_s, true},  // three of four
        {u"OK"_s, false},
        {u"Hi"_s, false},
        {u"OK."_s, true},
        {u"Hi!"_s, true},
        {u"Hello"_s, true},
        {u"hello"_s, false},
        {u"hello. "_s, true},  // the end is tested on the text with trailing white space removed
        {u"GRR!"_s, true},
        {u"BRRRRT!"_s, false},
        {u"Brr."_s, false},
        {u"'Hello'"_s, true},
        {u"We move now."_s, true},
        // The sentence's own number at an end does not weigh against its letters.
        {u"Room 101."_s, true},
        {u"Collect $200."_s, true},
        {u"1984 was a long year."_s, true},
        {u"Go 5000"_s, false},  // a counter beside a word
        {u"HP 100 10"_s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(looks_like_subtitle(c.text), c.want) << c.text.toStdString();
}

// Short spoken lines: a real word with an ellipsis, a question mark or an exclamation mark. The noise
// beside them (symbols and digits, heaps of letters, mixed case, one letter) stays out.
TEST(LooksLikeSubtitle, ShortSpokenLinesAndNoise) {
    const Case cases[] = {
        {u"Good..."_s, true},
        {u"Hey... Umm..."_s, true},
        {u"Ummm... Will you..."_s, true},
        {u"Ummm.. Will you..."_s, true},
        {u"Hey..."_s, true},
        {u"Yes?"_s, true},
        {u"I'll ask her...!"_s, true},
        {u"What?!"_s, true},
        {u"Oh..."_s, true},
        {u"No!!!"_s, true},
        {u"...Sylvie?"_s, true},
        {u"x..."_s, false},  // one letter
        {u"..."_s, false},
        {u"?!"_s, false},
        {u"Brr..."_s, false},  // no vowel, not capitals
        {u"zzt... xkcd!"_s, false},
        {u"tHE..."_s, false},       // mixed case
        {u"Hi xqzt..."_s, false},   // one of two plausible
        {u"Hi"_s, false},           // two letters without a sentence end
        {u"HP 100/100!"_s, false},  // digits and symbols
        {u"12:45..."_s, false},
        {u"a.b.c.d."_s, false},  // one-letter pieces
        {u"ll... ll..."_s, false},
        {u"#@%... Go"_s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(looks_like_subtitle(c.text), c.want) << c.text.toStdString();
}

TEST(IsForeign, Table) {
    const Case cases[] = {
        {u"Merhaba dünya"_s, true},
        {u"Über alles"_s, true},
        {u"Ça va"_s, true},
        {u"Istanbul"_s, false},  // ASCII I is no Turkish letter
        {u"İ"_s, true},
        {u"bu bir test"_s, true},
        {u"this is a test"_s, false},
        {u"bu bir"_s, false},               // fewer than 3 words
        {u"go ve come back"_s, true},       // exactly one quarter
        {u"go ve come back now"_s, false},  // one fifth
        {u"BU BIR TEST"_s, true},           // lower-cased first
        {u""_s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_foreign(c.text), c.want) << c.text.toStdString();
}
