/*
 * Checks how a speaker's name is told apart from the dialogue around it. One route judges the text
 * alone, by the shape of a box or by capitals before a colon. The other compares it, with room for
 * OCR misreadings, to a set of names the caller holds. A split that finds no speaker gives the
 * whole text back.
 */
#include "text/speaker.h"

#include "text/printers.h"

#include <gtest/gtest.h>

using namespace tirven::text;
using namespace Qt::StringLiterals;

namespace {

const std::optional<QString> none;

}  // namespace

TEST(IsName, Table) {
    // A colon at the end lifts the limits on size: 27 characters or four words fail without it and
    // pass with it. The first three words must still be capitalised, so "The big Bad wolf:" fails.
    const std::pair<QString, bool> cases[] = {
        {u"Ana"_s, true},
        {u"Capt. Ana Bell"_s, true},
        {u"VOSS"_s, true},
        {u"Ana:"_s, true},
        {u" Ana :: "_s, true},
        {u"Capt. Ana Bell Ray"_s, false},     // four words
        {u"Capt. Ana Bell Ray:"_s, true},     // with a colon
        {u"The Big Bad wolf says:"_s, true},  // only the first three words count
        {u"The big Bad wolf:"_s, false},
        {u"HELLO THERE"_s, true},
        {u"A"_s, false},
        {u""_s, false},
        {u":"_s, false},
        {u"Run!"_s, false},
        {u"OK."_s, false},
        {u"Ana B."_s, false},
        {u"Capt."_s, false},
        {u"O'Neil"_s, false},
        {u"Jean-luc"_s, true},
        {u"Çelik"_s, false},
        {u"R2D2"_s, false},
        {u"Abcdefghijklm Nopqrstuvwxyz"_s, false},  // 27 characters
        {u"Abcdefghijklm Nopqrstuvwxyz:"_s, true},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(detail::is_name(text), want) << text.toStdString();
}

TEST(NameLike, Table) {
    struct Case {
        QString token, name;
        bool want;
    };
    // The fractions are twice the shared letters over both lengths together, and 0.8 itself
    // passes: Bo and Bob give 2 * 2 / 5. Ion and Jon would reach only 4/6 as written, so their
    // match rests on folding.
    const Case cases[] = {
        {u"It Ana"_s, u"Lt. Ana"_s, true},                               // both fold to "itana"
        {u"Ion"_s, u"Jon"_s, true},        {u"Ana"_s, u"Anna"_s, true},  // 6/7
        {u"Bo"_s, u"Bob"_s, true},                                       // exactly 0.8
        {u"Ana"_s, u"Ava"_s, false},                                     // 2/3
        {u"Ana"_s, u"Anabel"_s, false},                                  // lengths differ by 3
        {u"123"_s, u"123"_s, false},       {u""_s, u"Ana"_s, false},
        {u"ANA:"_s, u"ana"_s, true},       {u"Abcd"_s, u"Abce"_s, false},  // 6/8
        {u"Abcde"_s, u"Abcdf"_s, true},                                    // 8/10
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::name_like(c.token, c.name), c.want) << c.token.toStdString() << " / " << c.name.toStdString();
}

TEST(StripKnown, Table) {
    const QSet<QString> bell{u"Ana Bell"_s};
    struct Case {
        QString text;
        SpeakerSplit want;
    };
    // The speaker comes back in the known spelling, not as read. Without a colon the rest must
    // open like a sentence, so "went home" stays with the name; with a colon even an empty rest
    // will do.
    const Case cases[] = {
        {u"Ana BeII We move now."_s, {u"Ana Bell"_s, u"We move now."_s}},
        {u"Ana Bell: we move"_s, {u"Ana Bell"_s, u"we move"_s}},
        {u"AnaBell Hello"_s, {u"Ana Bell"_s, u"Hello"_s}},
        {u"Ana Bell"_s, {none, u"Ana Bell"_s}},
        {u"Ana Bell:"_s, {u"Ana Bell"_s, u""_s}},
        {u"Ana Bell went home"_s, {none, u"Ana Bell went home"_s}},
        {u"Ana Bell We move 12"_s, {u"Ana Bell"_s, u"We move"_s}},
        {u"Ana Bell (quietly) go"_s, {u"Ana Bell"_s, u"(quietly) go"_s}},
        {u"ANA BELL: Go"_s, {u"Ana Bell"_s, u"Go"_s}},
    };
    for (const Case& c : cases) EXPECT_EQ(detail::strip_known(c.text, &bell), c.want) << c.text.toStdString();

    // Both names fit here and a QSet has no order to settle it, so the longer one must win or
    // "Bell" would land in the dialogue.
    const QSet<QString> both{u"Ana"_s, u"Ana Bell"_s};
    EXPECT_EQ(detail::strip_known(u"Ana Bell Go"_s, &both), (SpeakerSplit{u"Ana Bell"_s, u"Go"_s}));

    const QSet<QString> empty;
    EXPECT_EQ(detail::strip_known(u"Ana Bell Go"_s, &empty), (SpeakerSplit{none, u"Ana Bell Go"_s}));
    EXPECT_EQ(detail::strip_known(u"Ana Bell Go"_s, nullptr), (SpeakerSplit{none, u"Ana Bell Go"_s}));
}

TEST(SplitSpeaker, Table) {
    struct Case {
        QString text;
        SpeakerSplit want;
    };
    // A name has 2 to 25 characters. The text after the colon and its white space needs two,
    // counted before trimming: "x" fails, "x " passes and comes out as "x". A line break between
    // words of the dialogue prevents the split.
    const Case cases[] = {
        {u"MARA: Move out"_s, {u"MARA"_s, u"Move out"_s}},
        {u"  CAPT. VOSS :  Go now  "_s, {u"CAPT. VOSS"_s, u"Go now"_s}},
        {u"Mara: Move out"_s, {none, u"Mara: Move out"_s}},
        {u"MARA: x"_s, {none, u"MARA: x"_s}},
        {u"MARA: x "_s, {u"MARA"_s, u"x"_s}},
        {u"NOTE: a: b"_s, {u"NOTE"_s, u"a: b"_s}},
        {u"A: hello"_s, {none, u"A: hello"_s}},
        {u"10:30 AM"_s, {none, u"10:30 AM"_s}},
        {u"MARA: one\ntwo"_s, {none, u"MARA: one\ntwo"_s}},
        {u"MARA:\nGo now"_s, {u"MARA"_s, u"Go now"_s}},
        {u"MARA: Go now\n"_s, {u"MARA"_s, u"Go now"_s}},
        {u"MARA: Go\r\n"_s, {u"MARA"_s, u"Go"_s}},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ: Go"_s, {none, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ: Go"_s}},  // 26 characters
        {u"ABCDEFGHIJKLMNOPQRSTUVWXY: Go"_s, {u"ABCDEFGHIJKLMNOPQRSTUVWXY"_s, u"Go"_s}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_speaker(c.text), c.want) << c.text.toStdString();
}
