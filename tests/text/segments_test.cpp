#include "text/segments.h"

#include "text/printers.h"

#include <gtest/gtest.h>

using namespace tirven;
using namespace tirven::text;
using namespace Qt::StringLiterals;

namespace {

const std::optional<QString> none;

OcrItem box(double y, double x, const QString& text, double conf = 0.9, double height = 20)
{
    OcrItem it;
    it.y_centre = y;
    it.x_left = x;
    it.text = text;
    it.confidence = conf;
    it.height = height;
    return it;
}

// One line of boxes from left to right.
QList<OcrItem> line(std::initializer_list<QString> texts, double y = 100)
{
    QList<OcrItem> out;
    double x = 0;
    for (const QString& t : texts) {
        out.append(box(y, x, t));
        x += 200;
    }
    return out;
}

// Lines of one box each, from top to bottom.
QList<OcrItem> lines(std::initializer_list<QString> texts)
{
    QList<OcrItem> out;
    double y = 100;
    for (const QString& t : texts) {
        out.append(box(y, 0, t));
        y += 40;
    }
    return out;
}

QList<Segment> segs(std::span<const OcrItem> items, QSet<QString>* known = nullptr, bool caps_filter = true,
                    bool speakers = true)
{
    return segments(items, known, caps_filter, speakers).segs;
}

}  // namespace

TEST(Segments, NothingUsable)
{
    for (const QList<OcrItem>& items : {QList<OcrItem>{}, QList<OcrItem>{box(10, 0, u"12"_s), box(50, 0, u"--"_s)}}) {
        const Segments r = segments(items);
        EXPECT_TRUE(r.segs.isEmpty());
        EXPECT_EQ(r.conf, 0.0);
    }
}

// The upper box reads "Go now." on the right, the lower one "Then run." on the left:
// as one line they read left to right, as two lines top to bottom.
TEST(Segments, LineTolerance)
{
    struct Case {
        double dy, lower_height;
        bool one_line;
    };
    const Case cases[] = {
        {10, 20, true},    // tolerance 11
        {11, 20, false},   // strict comparison
        {10, 10, false},   // tolerance 8
        {7.9, 10, true},
        {-10, 20, true},
    };
    for (const Case& c : cases) {
        const QList<OcrItem> items{box(100, 300, u"Go now."_s), box(100 + c.dy, 0, u"Then run."_s, 0.9, c.lower_height)};
        const QList<Segment> want = c.one_line
            ? QList<Segment>{{none, u"Then run. Go now."_s}}
            : (c.dy > 0 ? QList<Segment>{{none, u"Go now."_s}, {none, u"Then run."_s}}
                        : QList<Segment>{{none, u"Then run."_s}, {none, u"Go now."_s}});
        EXPECT_EQ(segs(items), want) << "dy " << c.dy << " height " << c.lower_height;
    }
    // Only the box added last is compared, so a line drifts downwards.
    const QList<OcrItem> drift{box(114, 0, u"Gamma."_s, 0.9, 10), box(100, 200, u"Alpha."_s, 0.9, 10),
                               box(107, 100, u"Beta."_s, 0.9, 10)};
    EXPECT_EQ(segs(drift), (QList<Segment>{{none, u"Gamma. Beta. Alpha."_s}}));
}

TEST(Segments, SpeakerBox)
{
    const QList<OcrItem> items = line({u"Ana:"_s, u"We move now."_s});
    QSet<QString> known;
    EXPECT_EQ(segs(items, &known), (QList<Segment>{{u"Ana"_s, u"We move now."_s}}));
    EXPECT_EQ(known, QSet<QString>{u"Ana"_s});

    EXPECT_EQ(segs(items), (QList<Segment>{{u"Ana"_s, u"We move now."_s}}));
    EXPECT_EQ(segs(items, nullptr, true, false), (QList<Segment>{{none, u"Ana: We move now."_s}}));

    // A known name is still found at the start of the line without speaker labels.
    EXPECT_EQ(segs(items, &known, true, false), (QList<Segment>{{u"Ana"_s, u"We move now."_s}}));
}

TEST(Segments, LoneNameBox)
{
    const QList<OcrItem> alone{box(100, 0, u"Ana"_s, 0.5)};
    EXPECT_EQ(segs(alone), (QList<Segment>{{none, u"Ana"_s}}));

    QSet<QString> known{u"Ana"_s};
    const Segments r = segments(alone, &known);
    EXPECT_TRUE(r.segs.isEmpty());
    EXPECT_EQ(r.conf, 0.5);  // a line whose parts were all skipped still counts

    // Names learnt from a box take effect on later lines of the same frame.
    QSet<QString> fresh;
    QList<OcrItem> items = line({u"Ana:"_s, u"Hi."_s});
    items.append(box(140, 0, u"Ana"_s));
    EXPECT_EQ(segs(items, &fresh), (QList<Segment>{{u"Ana"_s, u"Hi."_s}}));
}

TEST(Segments, PrefixSpeaker)
{
    QSet<QString> known;
    EXPECT_EQ(segs(line({u"MARA: Move out"_s}), &known), (QList<Segment>{{u"MARA"_s, u"Move out"_s}}));
    EXPECT_TRUE(known.isEmpty());  // prefix speakers are not learnt

    EXPECT_EQ(segs(line({u"Ana"_s, u"MARA: Move out"_s}), &known), (QList<Segment>{{u"Ana"_s, u"Move out"_s}}));
    EXPECT_EQ(known, QSet<QString>{u"Ana"_s});
}

TEST(Segments, TrailingInterfaceTags)
{
    const std::pair<QString, QString> cases[] = {
        {u"Move out! RB"_s, u"Move out!"_s},
        {u"Done. X2"_s, u"Done."_s},
        {u"Done.) OK!"_s, u"Done.)"_s},
        {u"Move out RB"_s, u"Move out RB"_s},
        {u"Done. X"_s, u"Done. X"_s},
        {u"Go now. AB\tCD"_s, u"Go now. AB CD"_s},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(segs(line({text})), (QList<Segment>{{none, want}})) << text.toStdString();
}

TEST(Segments, CapitalsFilter)
{
    struct Case {
        QList<OcrItem> items;
        bool caps_filter;
        QList<Segment> want;
    };
    const Case cases[] = {
        {line({u"GAME SAVED"_s}), true, {}},
        {line({u"OK"_s}), true, {}},
        {line({u"WE NEED TO MOVE"_s}), true, {}},  // "WE" goes as a tag, three words are left
        {line({u"THEY ARE COMING NOW"_s}), true, {{none, u"THEY ARE COMING NOW"_s}}},
        {line({u"I"_s}), true, {{none, u"I"_s}}},
        {line({u"Ana"_s, u"GAME SAVED"_s}), true, {{u"Ana"_s, u"GAME SAVED"_s}}},
        {line({u"GAME SAVED"_s}), false, {{none, u"GAME SAVED"_s}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segs(c.items, nullptr, c.caps_filter), c.want) << c.items.front().text.toStdString();
}

TEST(Segments, Continuation)
{
    QList<OcrItem> a = line({u"Ana:"_s, u"We have to"_s});
    a.append(box(140, 0, u"get out of here."_s));
    EXPECT_EQ(segs(a), (QList<Segment>{{u"Ana"_s, u"We have to get out of here."_s}}));

    QList<OcrItem> b = line({u"Ana:"_s, u"Go now."_s});
    b.append(box(140, 0, u"Then we run."_s));
    EXPECT_EQ(segs(b), (QList<Segment>{{u"Ana"_s, u"Go now."_s}, {none, u"Then we run."_s}}));

    EXPECT_EQ(segs(lines({u"We ran,"_s, u"Then we run."_s})), (QList<Segment>{{none, u"We ran, Then we run."_s}}));
    EXPECT_EQ(segs(lines({u"Stop.\""_s, u"Then we run."_s})), (QList<Segment>{{none, u"Stop.\""_s}, {none, u"Then we run."_s}}));
    // A lower-case start joins even after a full stop.
    EXPECT_EQ(segs(lines({u"Stop."_s, u"then run."_s})), (QList<Segment>{{none, u"Stop. then run."_s}}));
}

TEST(Segments, HyphenatedWords)
{
    EXPECT_EQ(segs(lines({u"We need rein- 42"_s, u"forcements now"_s})),
              (QList<Segment>{{none, u"We need reinforcements now"_s}}));
    EXPECT_EQ(segs(lines({u"Alpha- 12"_s, u"Two moves"_s})), (QList<Segment>{{none, u"Alpha- Two moves"_s}}));
    EXPECT_EQ(segs(lines({u"We need rein-"_s, u"forcements now"_s})),
              (QList<Segment>{{none, u"We need rein forcements now"_s}}));
}

TEST(Segments, KnownSpeakersInsideLines)
{
    QSet<QString> ana{u"Ana"_s};
    EXPECT_EQ(segs(line({u"Hold here. Ana Move!"_s}), &ana),
              (QList<Segment>{{none, u"Hold here."_s}, {u"Ana"_s, u"Move!"_s}}));
    EXPECT_EQ(segs(line({u"Hold here. Ana"_s}), &ana), (QList<Segment>{{none, u"Hold here. Ana"_s}}));
    EXPECT_EQ(segs(line({u"Hold here. Ana move"_s}), &ana), (QList<Segment>{{none, u"Hold here. Ana move"_s}}));

    QSet<QString> bell{u"Ana"_s, u"Ana Bell"_s};
    EXPECT_EQ(segs(line({u"Wait. Ana Bell Go."_s}), &bell),
              (QList<Segment>{{none, u"Wait."_s}, {u"Ana Bell"_s, u"Go."_s}}));
}

// The whole line keeps a number that ends or begins its sentence.
TEST(Segments, NumbersAtTheEnds)
{
    struct Case {
        QString read;
        Segment want;
    };
    const Case cases[] = {
        {u"THE NURSE: Be careful! UGLY strikes 9 out of 10!"_s, {u"THE NURSE"_s, u"Be careful! UGLY strikes 9 out of 10!"_s}},
        {u"Collect $200."_s, {none, u"Collect $200."_s}},
        {u"We meet at 5."_s, {none, u"We meet at 5."_s}},
        {u"Room 101."_s, {none, u"Room 101."_s}},
        {u"1984 was a long year."_s, {none, u"1984 was a long year."_s}},
        {u"Go now 12"_s, {none, u"Go now"_s}},
        {u"HP 100 Welcome back"_s, {none, u"Welcome back"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(segs(line({c.read})), QList<Segment>{c.want}) << c.read.toStdString();

    // The text after a known speaker's name keeps its number too.
    QSet<QString> known{u"Ana"_s};
    EXPECT_EQ(segs(line({u"Ana Collect $200."_s}), &known), (QList<Segment>{{u"Ana"_s, u"Collect $200."_s}}));
}

TEST(SplitInline, Table)
{
    const QSet<QString> known{u"Ana"_s, u"Lt. Voss"_s};
    struct Case {
        std::optional<QString> speaker;
        QString text;
        QList<Segment> want;
    };
    const Case cases[] = {
        {none, u"Go.  Ana  [laughs] Run."_s, {{none, u"Go."_s}, {u"Ana"_s, u"[laughs] Run."_s}}},
        {u"Bob"_s, u"Go! It Voss: Fine? Ana \"Yes\""_s, {{u"Bob"_s, u"Go!"_s}, {u"Lt. Voss"_s, u"Fine?"_s}, {u"Ana"_s, u"\"Yes\""_s}}},
        {none, u"Ana Go. Then."_s, {{none, u"Ana Go. Then."_s}}},  // a name at the start is not split here
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::split_inline(c.speaker, c.text, &known), c.want) << c.text.toStdString();
    EXPECT_EQ(detail::split_inline(none, u"Go.  Ana Run."_s, nullptr), (QList<Segment>{{none, u"Go.  Ana Run."_s}}));
}

TEST(Segments, WatcherCall)
{
    QList<OcrItem> items = line({u"Ana:"_s, u"GAME SAVED."_s});
    items.append(box(140, 0, u"Go on."_s));
    items.append(box(180, 0, u"and on"_s));
    EXPECT_EQ(segs(items, nullptr, false, false),
              (QList<Segment>{{none, u"Ana: GAME SAVED."_s}, {none, u"Go on. and on"_s}}));
}

TEST(Segments, ConfidenceOfCountedBoxes)
{
    QList<OcrItem> items{box(100, 0, u"Ana:"_s, 0.1), box(100, 200, u"We move now."_s, 0.8)};
    items.append(box(140, 0, u"GAME SAVED"_s, 0.2));   // dropped by the capitals filter
    items.append(box(180, 0, u"XP 10"_s, 0.3));        // empty after the junk tokens go
    items.append(box(220, 0, u"Then we go."_s, 0.6));
    items.append(box(260, 0, u"12"_s, 0.0));           // no letters: not a box
    const Segments r = segments(items);
    EXPECT_EQ(r.segs, (QList<Segment>{{u"Ana"_s, u"We move now."_s}, {none, u"Then we go."_s}}));
    EXPECT_DOUBLE_EQ(r.conf, 0.7);
}

TEST(Segments, LearnsSpeakersAcrossFrames)
{
    QSet<QString> known;
    segments(line({u"Capt. Ana Bell:"_s, u"We move now."_s}), &known);
    EXPECT_EQ(known, QSet<QString>{u"Capt. Ana Bell"_s});

    // A later frame reads the name inside the line, with OCR confusions.
    EXPECT_EQ(segs(line({u"Capt. Ana BeII Hold the gate."_s}), &known),
              (QList<Segment>{{u"Capt. Ana Bell"_s, u"Hold the gate."_s}}));
    EXPECT_EQ(segs(line({u"Run. Capt. Ana Bell Now!"_s}), &known),
              (QList<Segment>{{none, u"Run."_s}, {u"Capt. Ana Bell"_s, u"Now!"_s}}));
    EXPECT_EQ(known.size(), 1);
}

TEST(Segments, NotANumberCoordinates)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<OcrItem> items{box(nan, 0, u"Go now."_s), box(100, nan, u"Then run."_s), box(100, 0, u"Wait."_s, nan, nan)};
    // Not-a-number sorts last; a box with no height has the smallest tolerance.
    EXPECT_EQ(segs(items), (QList<Segment>{{none, u"Wait. Then run."_s}, {none, u"Go now."_s}}));
}
