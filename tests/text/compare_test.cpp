/*
 * Checks how two readings of a line are compared. Text is reduced to a key, equality and
 * similarity are judged on keys, and stabilize() and is_growth() decide on top of that whether a
 * new reading repeats or extends an earlier one. match_ratio() gets hand-worked values first and
 * is then held against Python's difflib on 600 generated pairs, a test that is skipped where no
 * interpreter is found.
 */
#include "text/compare.h"

#include "text/printers.h"
#include "text/python.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <random>

using namespace tirven;
using namespace tirven::text;
using namespace Qt::StringLiterals;

namespace {

std::optional<QString> none;

Segment seg(std::optional<QString> speaker, const QString& text) {
    return {std::move(speaker), text};
}

}  // namespace

// A key keeps a-z, 0-9, the apostrophe and single inner spaces. Anything else separates words, so
// the é and the tab in "café\tnoir" make one space together, and a separator at either end
// vanishes: "Çok" becomes "ok".
TEST(NormalizeKey, Table) {
    const std::pair<QString, QString> cases[] = {
        {u"  Hello, World!! "_s, u"hello world"_s},
        {u"It's 5 O'CLOCK."_s, u"it's 5 o'clock"_s},
        {u"Çok iyi"_s, u"ok iyi"_s},
        {u"---"_s, u""_s},
        {u"İyi"_s, u"i yi"_s},  // İ lowers to i and a combining dot, a separator
        {u""_s, u""_s},
        {u"café\tnoir\n"_s, u"caf noir"_s},
    };
    for (const auto& [text, key] : cases) EXPECT_EQ(normalize_key(text), key) << text.toStdString();
}

// Two texts without any key characters count as the same here, while similar() refuses them.
TEST(SameText, ComparesKeys) {
    EXPECT_TRUE(same_text(u"Hello!"_s, u"hello"_s));
    EXPECT_TRUE(same_text(u""_s, u"!!!"_s));
    EXPECT_FALSE(same_text(u"Hello"_s, u"Hell o"_s));
}

// The ratio is twice the matched characters over both lengths. "we go now" and "we go home" share
// "we go " and one "o", 7 characters, so 14/19 or about 0.74 falls below the default threshold,
// and 20/22 or about 0.91 passes it.
TEST(Similar, Table) {
    struct Case {
        QString a, b;
        bool want;
    };
    const Case cases[] = {
        {u"!!!"_s, u"!!!"_s, false},  // empty keys are similar to nothing
        {u""_s, u"hello"_s, false},
        {u"Take cover now"_s, u"Take cover, now!"_s, true},
        {u"hello there"_s, u"hello where"_s, true},  // 20/22
        {u"we go now"_s, u"we go home"_s, false},    // 14/19
    };
    for (const Case& c : cases) EXPECT_EQ(similar(c.a, c.b), c.want) << c.a.toStdString() << " | " << c.b.toStdString();
    EXPECT_TRUE(similar(u"we go now"_s, u"we go home"_s, 14.0 / 19.0));  // the threshold itself passes
}

// A match takes over the earlier wording and keeps the new speaker, or the earlier speaker when
// the new one is missing. Two different names never match, but a missing name goes with any other.
TEST(Stabilize, Table) {
    const QList<Segment> prev_none{seg(none, u"We move now."_s)};
    EXPECT_EQ(stabilize(seg(u"ANA"_s, u"We move now"_s), prev_none), seg(u"ANA"_s, u"We move now."_s));

    const QList<Segment> prev_bob{seg(u"BOB"_s, u"Hold it!"_s)};
    EXPECT_EQ(stabilize(seg(none, u"Hold it"_s), prev_bob), seg(u"BOB"_s, u"Hold it!"_s));

    const QList<Segment> prev_go{seg(u"BOB"_s, u"Go"_s)};
    EXPECT_EQ(stabilize(seg(u"ANA"_s, u"Go"_s), prev_go), seg(u"ANA"_s, u"Go"_s));

    EXPECT_EQ(stabilize(seg(u"ANA"_s, u"Go"_s), {}), seg(u"ANA"_s, u"Go"_s));

    // The first compatible and similar one wins; an empty name is a name when compared, not when kept.
    const QList<Segment> several{seg(u"BOB"_s, u"Run now."_s), seg(u""_s, u"Run now!"_s), seg(none, u"Run now"_s)};
    // ANA clashes with BOB and with the empty name, so the third entry supplies the text. Without
    // a speaker the first entry already fits, and an empty name taken over alone comes back as
    // none.
    EXPECT_EQ(stabilize(seg(u"ANA"_s, u"run now"_s), several), seg(u"ANA"_s, u"Run now"_s));
    EXPECT_EQ(stabilize(seg(none, u"run now"_s), several), seg(u"BOB"_s, u"Run now."_s));
    EXPECT_EQ(stabilize(seg(none, u"run now"_s), QList<Segment>{several[1]}), seg(none, u"Run now!"_s));
}

// Growth works in both directions, as "We go now" to "We go" shows, and on characters, as "go" to
// "gone" shows. Equal keys are no growth, and an empty key on either side gives false although it
// is a prefix of everything.
TEST(IsGrowth, Table) {
    struct Case {
        QString old_text, new_text;
        bool want;
    };
    const Case cases[] = {
        {u"I see the"_s, u"I see the boat"_s, true},
        {u"We go now"_s, u"We go"_s, true},
        {u"go"_s, u"gone"_s, true},
        {u"Take the red"_s, u"Take the blue door"_s, true},
        {u"Go"_s, u"Stop now"_s, false},
        {u"Same text."_s, u"same text"_s, false},
        {u"!!"_s, u"Go"_s, false},
        {u"Go"_s, u"--"_s, false},
        {u"Take the red"_s, u"Make"_s, false},  // too few new words
        {u"Take the red"_s, u"Make the red"_s, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_growth(c.old_text, c.new_text), c.want) << c.old_text.toStdString() << " -> " << c.new_text.toStdString();
}

// Blocks must come in the same order in both texts: "bcd" matches and the "a" does not, giving
// 6/8. The result depends on argument order, because the earliest longest block is taken first: in
// "aba" the first "a" meets the last letter of "bca" and leaves nothing to its right.
TEST(MatchRatio, Examples) {
    EXPECT_DOUBLE_EQ(match_ratio(u"abcd"_s, u"bcda"_s), 0.75);
    EXPECT_DOUBLE_EQ(match_ratio(u"aba"_s, u"bca"_s), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(match_ratio(u"bca"_s, u"aba"_s), 2.0 / 3.0);
    EXPECT_EQ(match_ratio(u""_s, u""_s), 1.0);
    EXPECT_EQ(match_ratio(u"abc"_s, u""_s), 0.0);
}

// From 200 characters on, characters frequent in the second text start no block. The first letters
// must differ too, since a block can still grow from the very start. At 198 the rule is off and a
// shift by one matches 197 characters, 394/396.
TEST(MatchRatio, PopularCharactersOfLongSecondTexts) {
    EXPECT_EQ(match_ratio(u"ba"_s.repeated(100), u"ab"_s.repeated(100)), 0.0);
    EXPECT_DOUBLE_EQ(match_ratio(u"ba"_s.repeated(99), u"ab"_s.repeated(99)), 394.0 / 396.0);
}

TEST(MatchRatio, CountsCodePoints) {
    const QString e = QString::fromUcs4(U"\U0001F600\U0001F601");
    EXPECT_DOUBLE_EQ(match_ratio(e, QString::fromUcs4(U"\U0001F600")), 2.0 / 3.0);
}

// The ratio agrees exactly with Python's difflib.SequenceMatcher(None, a, b).ratio().
TEST(MatchRatio, AgreesWithDifflib) {
    if (tirven::testing::python_path().isEmpty()) GTEST_SKIP() << "no Python";
    std::mt19937 rng(20240601);
    // Both ends are included, hence the size() - 1 where it picks an index.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const QString alphabets[] = {u"ab"_s, u"abc "_s, u"etaoin shrdlu"_s, u"abcdefghijklmnopqrstuvwxyz '"_s,
                                 QString::fromUcs4(U"aé\U0001F600ı ")};
    auto random_text = [&](const QString& alphabet, int n) {
        // Draws whole code points, so the emoji is never cut into half a surrogate pair.
        const std::u32string cps = alphabet.toStdU32String();
        std::u32string out;
        for (int i = 0; i < n; ++i) out += cps[std::size_t(pick(0, int(cps.size()) - 1))];
        return QString::fromStdU32String(out);
    };
    auto mutate = [&](const QString& s, const QString& alphabet) {
        std::u32string out = s.toStdU32String();
        const std::u32string cps = alphabet.toStdU32String();
        for (int edits = pick(0, 8); edits > 0; --edits) {
            // May equal the length: inserting there appends, and is the one edit an empty text can
            // take. Erasing and replacing skip that position.
            const std::size_t at = std::size_t(pick(0, int(out.size())));
            const char32_t c = cps[std::size_t(pick(0, int(cps.size()) - 1))];
            switch (pick(0, 2)) {
            case 0: out.insert(at, 1, c); break;
            case 1:
                if (at < out.size()) out.erase(at, 1);
                break;
            default:
                if (at < out.size()) out[at] = c;
                break;
            }
        }
        return QString::fromStdU32String(out);
    };
    QList<std::pair<QString, QString>> pairs;
    for (int k = 0; k < 600; ++k) {
        const QString& alphabet = alphabets[k % 5];
        // Every third pair is long, with lengths on both sides of the 200-character limit. Odd
        // pairs are edited copies with high ratios, even ones are unrelated.
        const int n = k % 3 == 0 ? pick(180, 450) : pick(0, 60);
        const QString a = random_text(alphabet, n);
        const QString b = k % 2 ? mutate(a, alphabet) : random_text(alphabet, k % 3 == 0 ? pick(190, 450) : pick(0, 60));
        pairs.append({a, b});
    }
    QByteArray input;
    // Compact JSON has no line breaks, so each pair is one input line for the script.
    for (const auto& [a, b] : pairs) input += QJsonDocument(QJsonArray{a, b}).toJson(QJsonDocument::Compact) + '\n';
    const QByteArray script = R"PY(
import sys, json, difflib
sys.stdin.reconfigure(encoding='utf-8')
for line in sys.stdin:
    a, b = json.loads(line)
    print(repr(difflib.SequenceMatcher(None, a, b).ratio()))
)PY";
    const auto out = tirven::testing::run_python(script, input);
    ASSERT_TRUE(out.has_value());
    // Without trimming, the final newline would add an empty entry and the sizes would differ.
    const QList<QByteArray> want = out->trimmed().split('\n');
    ASSERT_EQ(want.size(), pairs.size());
    for (qsizetype k = 0; k < pairs.size(); ++k) {
        const auto& [a, b] = pairs[k];
        // Exact equality is fair here: repr() prints enough digits to read back the same double.
        EXPECT_EQ(match_ratio(a, b), want[k].toDouble()) << "pair " << k << " lengths " << a.size() << ", " << b.size();
    }
}
