/*
 * Checks the steps that turn a line as read into text for machine translation, then the splitting
 * into sentences. prepare_for_mt() is tested as a whole, and fix_bang(), fix_caps() and
 * game_idioms() are tested alone. Most tables pair an input with its wanted output, and many rows
 * are near misses that must stay unchanged.
 */
#include "text/prepare.h"

#include "text/printers.h"
#include "text/table.h"

#include <gtest/gtest.h>

using namespace tirven::text;
using namespace Qt::StringLiterals;
using tirven::testing::expect_table;

// The order of the steps shows in "WAIT FOR MEL". The misread exclamation mark must be looked for
// before capitals are lowered, or the new "mel" would turn into "me!". Case also decides about
// brackets: "[help mel]" is a sound tag and goes whole, while "[Help mel]" only loses its brackets
// and is then repaired. Just one full stop is dropped after a mark, so "Why?.." keeps one.
TEST(PrepareForMt, Table) {
    expect_table(prepare_for_mt, {
                                     {u""_s, u""_s},
                                     {u"(sighs)"_s, u""_s},
                                     {u"[ door opens ] Go"_s, u"Go"_s},
                                     {u"[door  opens] Go"_s, u"door opens Go"_s},  // two spaces between the words: no sound tag
                                     {u"[Door opens] Go"_s, u"Door opens Go"_s},
                                     {u"[help mel]"_s, u""_s},
                                     {u"[Help mel]"_s, u"Help me!"_s},
                                     {u"Stop!."_s, u"Stop!"_s},
                                     {u"Why?.."_s, u"Why?."_s},
                                     {u"Go,  now ,"_s, u"Go, now"_s},
                                     {u", Go\tnow"_s, u"Go\tnow"_s},  // a single tab stays
                                     {u"(Sighs) WE ARE GOING IN"_s,
                                      u"(Sighs) we are going in"_s},          // "Sighs" is no capital run; sentence start is "("
                                     {u"WAIT FOR MEL"_s, u"Wait for mel"_s},  // only a lower-case final l is an exclamation mark
                                     {u"GET DOWN. i said NOW"_s, u"Get down. I said now"_s},
                                 });
}

// A final "l" may be a misread "!", as in "gatel". Real words in "l" such as "will" and "hill"
// must survive. White space, a closing bracket or the end may follow, but "mel." stays because a
// sentence mark is already there.
TEST(FixBang, Table) {
    expect_table(fix_bang, {
                               {u"Wait for mel"_s, u"Wait for me!"_s},
                               {u"Don't close the gatel"_s, u"Don't close the gate!"_s},
                               {u"mel mel"_s, u"me! me!"_s},
                               {u"(Nol)"_s, u"(No!)"_s},
                               {u"Nol"_s, u"No!"_s},
                               {u"mel."_s, u"mel."_s},
                               {u"MEL"_s, u"MEL"_s},
                               {u"all will kill well"_s, u"all will kill well"_s},
                               {u"up the hill still"_s, u"up the hill still"_s},
                               {u"Run!l"_s, u"Run!l"_s},
                               {u"Gol\n"_s, u"Go!\n"_s},
                           });
}

// Lowering starts at three words in capitals, and one-letter words do not count: "I AM OK" has two
// and stays, "I'M NOT GOING" has three. Once it applies, every sentence start gets a capital, even
// in a part that was lower case, so "GO GO GO. now" ends in "Now". The lone "i" becomes "I", which
// explains the capital before the combining dot.
TEST(FixCaps, Table) {
    expect_table(fix_caps, {
                               {u"LAUNCHING THE GAME NOW"_s, u"Launching the game now"_s},
                               {u"WE ARE GOING IN"_s, u"We are going in"_s},
                               {u"I AM OK"_s, u"I AM OK"_s},  // only two words count
                               {u"GO GO GO. now"_s, u"Go go go. Now"_s},
                               {u"I'M NOT GOING"_s, u"I'm not going"_s},
                               {u"A B C D"_s, u"A B C D"_s},
                               // Full lower-case mapping; the "i" before the combining dot is a word of its own.
                               {u"WHERE IS İSTANBUL GATE"_s, u"Where is I\u0307stanbul gate"_s},
                               {u"NOW McKAY GO RUN"_s, u"Now McKAY go run"_s},  // a mixed run stays
                               {u"Just a normal line."_s, u"Just a normal line."_s},
                           });
}

// Sentence starts get a capital only when some phrase was replaced. "Gotta" becomes "You have to"
// and "gotta" becomes "have to", and the capital comes afterwards, giving "Have to run". Some
// phrases ignore case, as "ROGER THAT" shows, while "engage!" must start with a capital to count.
// Longer phrases win over the words in them: "you gotta be kidding me" does not become "you have
// to be kidding me". Context counts too, since "fall in" is replaced at an end and left alone in
// "fall in love".
TEST(GameIdioms, Table) {
    expect_table(game_idioms, {
                                  {u""_s, u""_s},
                                  {u"Engage!"_s, u"Attack!"_s},
                                  {u"engage!"_s, u"engage!"_s},
                                  {u"ROGER THAT"_s, u"Understood"_s},
                                  {u"you guys ready?"_s, u"You ready?"_s},
                                  {u"we are ready. go"_s, u"we are ready. go"_s},  // unchanged text is not capitalised
                                  {u"Oh man! Let's go"_s, u"Unbelievable! Let's go"_s},
                                  {u"I totally freaked out"_s, u"I got really scared"_s},
                                  {u"you gotta be kidding me"_s, u"Are you kidding me?"_s},
                                  {u"You must be kidding me!"_s, u"Are you kidding me?"_s},
                                  {u"Now fall in!"_s, u"Now get in line!"_s},
                                  {u"fall in."_s, u"Get in line."_s},
                                  {u"fall in"_s, u"Get in line"_s},
                                  {u"fall in love"_s, u"fall in love"_s},
                                  {u"Pushing through the line"_s, u"Advancing through the line"_s},
                                  {u"we PUSH UP now"_s, u"We advance UP now"_s},
                                  {u"no shit!"_s, u"Seriously."_s},
                                  {u"Gotta go. gotta run"_s, u"You have to go. Have to run"_s},
                                  {u"Hey, you lost? c'mon, y'all"_s, u"Hey, are you lost? Come on, you all"_s},
                                  {u"watch your six, he's on your six"_s, u"Watch your back, he's behind you"_s},
                                  {u"I'm gonna get 'em"_s, u"I'm going to get 'em"_s},  // no word boundary before the apostrophe
                                  {u"x'em"_s, u"Xthem"_s},
                                  {u"Buddy's gonna help"_s, u"Our friend is going to help"_s},
                                  {u"Im locked in"_s, u"I'm focused"_s},
                                  {u"that was a close one. zippity doo dah"_s, u"We barely made it. Hooray"_s},
                                  {u"Dugout's safe, no hazing, haze"_s, u"The shelter is safe, no bullying, bully"_s},
                                  {u"It ain't kinda fun, wanna go?"_s, u"It is not kind of fun, want to go?"_s},
                              });
}

// A sentence mark splits only before white space and a likely start, such as a capital, a quote or
// a bracket, so "Wait... what?" stays whole. Titles like "Lt." and the word "No." do not end a
// sentence. Blank text gives an empty list, not a list with one empty string, and the double space
// after "Sgt." comes out as one.
TEST(SplitSentences, Table) {
    struct Case {
        QString text;
        QStringList want;
    };
    const Case cases[] = {
        {u""_s, {}},
        {u" \t "_s, {}},
        {u"Follow Lt. Orvel. Now move."_s, {u"Follow Lt. Orvel."_s, u"Now move."_s}},
        {u"No. I won't."_s, {u"No. I won't."_s}},
        {u"Wait... what?"_s, {u"Wait... what?"_s}},
        {u"Go! \"Run\" now? [Yes] 3 left."_s, {u"Go!"_s, u"\"Run\" now?"_s, u"[Yes] 3 left."_s}},
        {u"Talk to Sgt.  Voss."_s, {u"Talk to Sgt. Voss."_s}},
        {u"We met Dr."_s, {u"We met Dr."_s}},
        {u"  Move.\nNow!  "_s, {u"Move."_s, u"Now!"_s}},
        {u"Ask Dr.. Mr. Voss? Fine."_s, {u"Ask Dr.. Mr. Voss?"_s, u"Fine."_s}},
        {u"It's mr. Voss."_s, {u"It's mr."_s, u"Voss."_s}},  // case-sensitive
    };
    for (const Case& c : cases) EXPECT_EQ(split_sentences(c.text), c.want) << c.text.toStdString();
}
