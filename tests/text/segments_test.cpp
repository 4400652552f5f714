#include "text/segments.h"

#include "text/printers.h"

#include <gtest/gtest.h>

using namespace tirven;
using namespace tirven::text;
using namespace Qt::StringLiterals;

namespace {

const std::optional<QString> none;

OcrItem box(double y, double x, const QString& text, double conf = 0.9, double height = 20) {
    OcrItem it;
    it.y_centre = y;
    it.x_left = x;
    it.text = text;
    it.confidence = conf;
    it.height = height;
    return it;
}

// A box as the OCR reader gives it, with its right edge.
OcrItem read(double y, double x_left, double x_right, double height, const QString& text, double conf = 0.99) {
    OcrItem it = box(y, x_left, text, conf, height);
    it.x_right = x_right;
    return it;
}

// One line of boxes from left to right.
QList<OcrItem> line(std::initializer_list<QString> texts, double y = 100) {
    QList<OcrItem> out;
    double x = 0;
    for (const QString& t : texts) {
        out.append(box(y, x, t));
        x += 200;
    }
    return out;
}

// Lines of one box each, from top to bottom.
QList<OcrItem> lines(std::initializer_list<QString> texts) {
    QList<OcrItem> out;
    double y = 100;
    for (const QString& t : texts) {
        out.append(box(y, 0, t));
        y += 40;
    }
    return out;
}

QList<Segment> segs(std::span<const OcrItem> items, QSet<QString>* known = nullptr, bool caps_filter = true,
                    bool speakers = true) {
    return segments(items, known, caps_filter, speakers).segs;
}

}  // namespace

TEST(Segments, NothingUsable) {
    for (const QList<OcrItem>& items : {QList<OcrItem>{}, QList<OcrItem>{box(10, 0, u"12"_s), box(50, 0, u"--"_s)}}) {
        const Segments r = segments(items);
        EXPECT_TRUE(r.segs.isEmpty());
        EXPECT_EQ(r.conf, 0.0);
    }
}

// The upper box reads "Go now." on the right, the lower one "Then run." on the left:
// as one line they read left to right, as two lines top to bottom.
TEST(Segments, LineTolerance) {
    struct Case {
        double dy, lower_height;
        bool one_line;
    };
    const Case cases[] = {
        {10, 20, true},   // tolerance 11
        {11, 20, false},  // strict comparison
        {10, 10, false},  // tolerance 8
        {7.9, 10, true}, {-10, 20, true},
    };
    for (const Case& c : cases) {
        const QList<OcrItem> items{box(100, 300, u"Go now."_s), box(100 + c.dy, 0, u"Then run."_s, 0.9, c.lower_height)};
        const QList<Segment> want = c.one_line ? QList<Segment>{{none, u"Then run. Go now."_s}}
                                               : (c.dy > 0 ? QList<Segment>{{none, u"Go now."_s}, {none, u"Then run."_s}}
                                                           : QList<Segment>{{none, u"Then run."_s}, {none, u"Go now."_s}});
        EXPECT_EQ(segs(items), want) << "dy " << c.dy << " height " << c.lower_height;
    }
    // Only the box added last is compared, so a line drifts downwards.
    const QList<OcrItem> drift{box(114, 0, u"Gamma."_s, 0.9, 10), box(100, 200, u"Alpha."_s, 0.9, 10),
                               box(107, 100, u"Beta."_s, 0.9, 10)};
    EXPECT_EQ(segs(drift), (QList<Segment>{{none, u"Gamma. Beta. Alpha."_s}}));
}

TEST(Segments, SpeakerBox) {
    const QList<OcrItem> items = line({u"Ana:"_s, u"We move now."_s});
    QSet<QString> known;
    EXPECT_EQ(segs(items, &known), (QList<Segment>{{u"Ana"_s, u"We move now."_s}}));
    EXPECT_EQ(known, QSet<QString>{u"Ana"_s});

    EXPECT_EQ(segs(items), (QList<Segment>{{u"Ana"_s, u"We move now."_s}}));
    EXPECT_EQ(segs(items, nullptr, true, false), (QList<Segment>{{none, u"Ana: We move now."_s}}));

    // A known name is still found at the start of the line without speaker labels.
    EXPECT_EQ(segs(items, &known, true, false), (QList<Segment>{{u"Ana"_s, u"We move now."_s}}));
}

TEST(Segments, LoneNameBox) {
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

TEST(Segments, PrefixSpeaker) {
    QSet<QString> known;
    EXPECT_EQ(segs(line({u"MARA: Move out"_s}), &known), (QList<Segment>{{u"MARA"_s, u"Move out"_s}}));
    EXPECT_TRUE(known.isEmpty());  // prefix speakers are not learnt

    EXPECT_EQ(segs(line({u"Ana"_s, u"MARA: Move out"_s}), &known), (QList<Segment>{{u"Ana"_s, u"Move out"_s}}));
    EXPECT_EQ(known, QSet<QString>{u"Ana"_s});
}

TEST(Segments, TrailingInterfaceTags) {
    const std::pair<QString, QString> cases[] = {
        {u"Move out! RB"_s, u"Move out!"_s},  {u"Done. X2"_s, u"Done."_s},  {u"Done.) OK!"_s, u"Done.)"_s},
        {u"Move out RB"_s, u"Move out RB"_s}, {u"Done. X"_s, u"Done. X"_s}, {u"Go now. AB\tCD"_s, u"Go now. AB CD"_s},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(segs(line({text})), (QList<Segment>{{none, want}})) << text.toStdString();
}

TEST(Segments, CapitalsFilter) {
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
    for (const Case& c : cases) EXPECT_EQ(segs(c.items, nullptr, c.caps_filter), c.want) << c.items.front().text.toStdString();
}

TEST(Segments, Continuation) {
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

TEST(Segments, HyphenatedWords) {
    EXPECT_EQ(segs(lines({u"We need rein- 42"_s, u"forcements now"_s})),
              (QList<Segment>{{none, u"We need reinforcements now"_s}}));
    EXPECT_EQ(segs(lines({u"Alpha- 12"_s, u"Two moves"_s})), (QList<Segment>{{none, u"Alpha- Two moves"_s}}));
    EXPECT_EQ(segs(lines({u"We need rein-"_s, u"forcements now"_s})), (QList<Segment>{{none, u"We need rein forcements now"_s}}));
}

TEST(Segments, KnownSpeakersInsideLines) {
    QSet<QString> ana{u"Ana"_s};
    EXPECT_EQ(segs(line({u"Hold here. Ana Move!"_s}), &ana), (QList<Segment>{{none, u"Hold here."_s}, {u"Ana"_s, u"Move!"_s}}));
    EXPECT_EQ(segs(line({u"Hold here. Ana"_s}), &ana), (QList<Segment>{{none, u"Hold here. Ana"_s}}));
    EXPECT_EQ(segs(line({u"Hold here. Ana move"_s}), &ana), (QList<Segment>{{none, u"Hold here. Ana move"_s}}));

    QSet<QString> bell{u"Ana"_s, u"Ana Bell"_s};
    EXPECT_EQ(segs(line({u"Wait. Ana Bell Go."_s}), &bell), (QList<Segment>{{none, u"Wait."_s}, {u"Ana Bell"_s, u"Go."_s}}));
}

// The whole line keeps a number that ends or begins its sentence.
TEST(Segments, NumbersAtTheEnds) {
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
    for (const Case& c : cases) EXPECT_EQ(segs(line({c.read})), QList<Segment>{c.want}) << c.read.toStdString();

    // The text after a known speaker's name keeps its number too.
    QSet<QString> known{u"Ana"_s};
    EXPECT_EQ(segs(line({u"Ana Collect $200."_s}), &known), (QList<Segment>{{u"Ana"_s, u"Collect $200."_s}}));
}

// Dialogue boxes as the OCR reader reads them from rendered scenes: DejaVu Sans 33 px dialogue under a
// 45 px name (1920 px wide), 22 px under 30 px, and a name as large as the text.
TEST(Segments, NameRowAboveTheText) {
    const QString long1 = u"Hi there! How was class? I heard the lecture ran long again today,"_s;
    const QString long2 = u"and I waited for you at the gate."_s;
    const QString joined = long1 + u' ' + long2;
    struct Case {
        const char* layout;
        QList<OcrItem> items;
        QList<Segment> want;
    };
    const Case cases[] = {
        {"name above, left-aligned",
         {read(34.1, 347.7, 508.6, 68.2, u"Sylvie"_s), read(94.8, 391.4, 1501.4, 61.4, long1),
          read(135.3, 394.1, 945.0, 49.1, long2)},
         {{u"Sylvie"_s, joined}}},
        {"name above with a colon",
         {read(34.1, 347.7, 520.6, 68.2, u"Sylvie:"_s), read(94.8, 391.4, 1501.4, 61.4, long1),
          read(135.3, 394.1, 945.0, 49.1, long2)},
         {{u"Sylvie"_s, joined}}},
        {"name above, centred",
         {read(33.4, 880.9, 1041.8, 66.8, u"Sylvie"_s), read(94.8, 403.6, 1512.3, 58.6, long1),
          read(135.7, 684.5, 1234.1, 50.5, long2)},
         {{u"Sylvie"_s, joined}}},
        {"name above in capitals",
         {read(30.7, 347.7, 520.9, 61.4, u"SYLVIE"_s),
          read(95.5, 395.5, 1395.0, 49.1, u"Hi there! How was class? I heard the lecture ran long again."_s)},
         {{u"SYLVIE"_s, u"Hi there! How was class? I heard the lecture ran long again."_s}}},
        {"name on the row, with a colon",
         {read(96.1, 189.5, 324.5, 55.9, u"Sylvie:"_s), read(94.1, 368.2, 801.8, 49.1, u"Hi there! How was class?"_s)},
         {{u"Sylvie"_s, u"Hi there! How was class?"_s}}},
        {"name on the row, no colon",
         {read(96.1, 188.2, 313.6, 61.4, u"Sylvie"_s), read(94.1, 358.6, 790.9, 49.1, u"Hi there! How was class?"_s)},
         {{u"Sylvie"_s, u"Hi there! How was class?"_s}}},
        {"two-row dialogue under a name",
         {read(31.4, 343.6, 441.8, 65.5, u"Me"_s),
          read(96.1, 394.1, 1397.7, 53.2, u"Are you going home now? Wana walk back with me? I was"_s),
          read(134.3, 391.4, 999.5, 58.6, u"thinking we could stop by the shop."_s)},
         {{u"Me"_s, u"Are you going home now? Wana walk back with me? I was thinking we could stop by the shop."_s}}},
        {"one-word line under a name",
         {read(34.8, 345.0, 510.0, 70.9, u"Sylvie"_s), read(97.5, 387.3, 505.9, 66.8, u"Hey..."_s)},
         {{u"Sylvie"_s, u"Hey..."_s}}},
        {"short line under a centred name",
         {read(34.8, 880.9, 1043.2, 69.5, u"Sylvie"_s), read(94.8, 912.3, 1007.7, 53.2, u"Yes?"_s)},
         {{u"Sylvie"_s, u"Yes?"_s}}},
        {"name centred in its box, left of the text",
         {read(31.7, 411.8, 508.6, 65.5, u"Me"_s), read(94.4, 391.4, 733.6, 58.6, u"Ummm.. Will you..."_s)},
         {{u"Me"_s, u"Ummm.. Will you..."_s}}},
        {"22 px under a 30 px name",
         {read(25.6, 347.7, 462.3, 53.2, u"Sylvie"_s), read(62.7, 390.0, 557.7, 43.6, u"Hey... Umm..."_s)},
         {{u"Sylvie"_s, u"Hey... Umm..."_s}}},
        {"name as large as the text",
         {read(27.3, 349.1, 470.5, 54.5, u"Sylvie"_s),
          read(75.0, 391.4, 1501.4, 62.7, u"Hi there! How was class? I heard the lecture ran long again today,"_s),
          read(113.9, 396.8, 621.8, 42.3, u"and I waited."_s)},
         {{u"Sylvie"_s, u"Hi there! How was class? I heard the lecture ran long again today, and I waited."_s}}},
        {"narration without a name",
         {read(96.1, 394.1, 1429.1, 53.2, u"It's only when I hear the sounds of shuffling feet and supplies"_s),
          read(135.7, 391.4, 1272.3, 55.9, u"being put away that I realize that the lecture's over."_s)},
         {{none,
           u"It's only when I hear the sounds of shuffling feet and supplies being put away that I realize "
           u"that the lecture's over."_s}}},
        // A centred two-row subtitle whose first row could be a name: rows at the subtitle's own pitch.
        {"centred subtitle of two rows",
         {read(94.4, 863.2, 1056.8, 55.9, u"Hello Mary"_s),
          read(133.3, 666.8, 1250.5, 58.6, u"Come in, it is cold outside tonight."_s)},
         {{none, u"Hello Mary Come in, it is cold outside tonight."_s}}},
        // A name-like row inside a sentence that goes on is part of it.
        {"name-like row inside a sentence",
         {read(94.8, 391.4, 1501.4, 49.1, u"We were told to wait for the others and then to look for"_s),
          read(135.3, 394.1, 510.0, 49.1, u"Sylvie"_s), read(175.9, 394.1, 945.0, 49.1, u"before it gets dark."_s)},
         {{none, u"We were told to wait for the others and then to look for Sylvie before it gets dark."_s}}},
        // Too far above the text to be its name.
        {"name-like row far above",
         {read(34.1, 347.7, 508.6, 40.0, u"Sylvie"_s), read(134.8, 391.4, 1501.4, 40.0, long1)},
         {{none, u"Sylvie "_s + long1}}},
        // Neither at the text's left edge nor centred on it.
        {"name-like row aside",
         {read(34.1, 1347.7, 1508.6, 68.2, u"Sylvie"_s), read(94.8, 391.4, 1201.4, 61.4, long1)},
         {{none, u"Sylvie "_s + long1}}},
    };
    for (const Case& c : cases) {
        QSet<QString> known;
        EXPECT_EQ(segs(c.items, &known), c.want) << c.layout;
        const bool named = c.want.front().speaker.has_value();
        EXPECT_EQ(known.contains(c.want.front().speaker.value_or(QString())), named) << c.layout;
    }
}

TEST(Segments, NameRowDetails) {
    const QList<OcrItem> hey{read(34.8, 345.0, 510.0, 70.9, u"Sylvie"_s, 0.2), read(97.5, 387.3, 505.9, 66.8, u"Hey..."_s, 0.8)};
    // The name row's confidence does not count, as a name box's does not.
    EXPECT_DOUBLE_EQ(segments(hey).conf, 0.8);
    // The screen watcher's call takes no speakers.
    EXPECT_EQ(segs(hey, nullptr, false, false), (QList<Segment>{{none, u"Sylvie Hey..."_s}}));

    // Two short rows under a name: neither narrow nor one row, so only a name already known is taken.
    const QList<OcrItem> two{read(34.8, 345.0, 510.0, 70.9, u"Sylvie"_s), read(97.5, 387.3, 530.9, 66.8, u"Hey, wait"_s),
                             read(136.0, 387.3, 520.2, 60.0, u"for me!"_s)};
    EXPECT_EQ(segs(two), (QList<Segment>{{none, u"Sylvie Hey, wait for me!"_s}}));
    QSet<QString> known{u"Sylvie"_s};
    EXPECT_EQ(segs(two, &known), (QList<Segment>{{u"Sylvie"_s, u"Hey, wait for me!"_s}}));

    // Boxes without a right edge cannot be measured: the rows join as before.
    QList<OcrItem> unmeasured = hey;
    for (OcrItem& it : unmeasured) it.x_right = 0;
    EXPECT_EQ(segs(unmeasured), (QList<Segment>{{none, u"Sylvie Hey..."_s}}));

    // The text row's own name box wins; the row above stays text.
    const QList<OcrItem> own{read(34.8, 345.0, 510.0, 70.9, u"Sylvie"_s), read(97.5, 345.0, 450.0, 60.0, u"Me:"_s),
                             read(97.5, 480.0, 900.0, 60.0, u"Hi there! How was class?"_s)};
    EXPECT_EQ(segs(own), (QList<Segment>{{none, u"Sylvie"_s}, {u"Me"_s, u"Hi there! How was class?"_s}}));
}

TEST(SplitInline, Table) {
    const QSet<QString> known{u"Ana"_s, u"Lt. Voss"_s};
    struct Case {
        std::optional<QString> speaker;
        QString text;
        QList<Segment> want;
    };
    const Case cases[] = {
        {none, u"Go.  Ana  [laughs] Run."_s, {{none, u"Go."_s}, {u"Ana"_s, u"[laughs] Run."_s}}},
        {u"Bob"_s,
         u"Go! It Voss: Fine? Ana \"Yes\""_s,
         {{u"Bob"_s, u"Go!"_s}, {u"Lt. Voss"_s, u"Fine?"_s}, {u"Ana"_s, u"\"Yes\""_s}}},
        {none, u"Ana Go. Then."_s, {{none, u"Ana Go. Then."_s}}},  // a name at the start is not split here
    };
    for (const Case& c : cases) EXPECT_EQ(detail::split_inline(c.speaker, c.text, &known), c.want) << c.text.toStdString();
    EXPECT_EQ(detail::split_inline(none, u"Go.  Ana Run."_s, nullptr), (QList<Segment>{{none, u"Go.  Ana Run."_s}}));
}

TEST(Segments, WatcherCall) {
    QList<OcrItem> items = line({u"Ana:"_s, u"GAME SAVED."_s});
    items.append(box(140, 0, u"Go on."_s));
    items.append(box(180, 0, u"and on"_s));
    EXPECT_EQ(segs(items, nullptr, false, false), (QList<Segment>{{none, u"Ana: GAME SAVED."_s}, {none, u"Go on. and on"_s}}));
}

TEST(Segments, ConfidenceOfCountedBoxes) {
    QList<OcrItem> items{box(100, 0, u"Ana:"_s, 0.1), box(100, 200, u"We move now."_s, 0.8)};
    items.append(box(140, 0, u"GAME SAVED"_s, 0.2));  // dropped by the capitals filter
    items.append(box(180, 0, u"XP 10"_s, 0.3));       // empty after the junk tokens go
    items.append(box(220, 0, u"Then we go."_s, 0.6));
    items.append(box(260, 0, u"12"_s, 0.0));  // no letters: not a box
    const Segments r = segments(items);
    EXPECT_EQ(r.segs, (QList<Segment>{{u"Ana"_s, u"We move now."_s}, {none, u"Then we go."_s}}));
    EXPECT_DOUBLE_EQ(r.conf, 0.7);
}

TEST(Segments, LearnsSpeakersAcrossFrames) {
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

TEST(Segments, NotANumberCoordinates) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QList<OcrItem> items{box(nan, 0, u"Go now."_s), box(100, nan, u"Then run."_s), box(100, 0, u"Wait."_s, nan, nan)};
    // Not-a-number sorts last; a box with no height has the smallest tolerance.
    EXPECT_EQ(segs(items), (QList<Segment>{{none, u"Wait. Then run."_s}, {none, u"Go now."_s}}));
}
