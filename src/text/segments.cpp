#include "text/segments.h"

#include "text/cleanup.h"
#include "text/regex.h"
#include "text/speaker.h"
#include "text/ustr.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>

namespace tirven::text {

using namespace Qt::StringLiterals;

namespace {

using detail::box_ok;
using detail::is_name;
using detail::name_like;
using detail::sort_key;
using detail::starts_speech;

const QRegularExpression TRAIL_CAPS = re::compile(uR"((?<=[.!?\])])\s+[A-Z0-9]{2,}[!.]?$)"_s);

struct Box {
    double y;
    double x;
    QString text;
    double conf;
    double height;
    double x_right;
};

using Line = QList<Box>;

// A name row above the text: its width against the text's, its alignment in characters of the text
// row, its distance in heights of the text row, the distance (in the rows' mean height) from which it
// stands apart as no second row of a subtitle does, and the words of a short line under it.
constexpr double NAME_ROW_WIDTH = 0.4;
constexpr double NAME_ROW_ALIGN_CHARS = 4.0;
constexpr double NAME_ROW_MAX_DY = 2.0;
constexpr double NAME_ROW_APART_DY = 0.85;
constexpr qsizetype NAME_ROW_WORDS = 3;

// Left and right edges of a line; empty when some box has no right edge.
std::optional<std::pair<double, double>> extent(const Line& line) {
    double left = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    for (const Box& b : line) {
        if (!(b.x_right > b.x)) return std::nullopt;
        left = std::min(left, b.x);
        right = std::max(right, b.x_right);
    }
    return std::pair{left, right};
}

double mean_y(const Line& line) {
    return std::accumulate(line.begin(), line.end(), 0.0, [](double s, const Box& b) { return s + b.y; }) / double(line.size());
}

double max_height(const Line& line) {
    return std::max_element(line.begin(), line.end(), [](const Box& a, const Box& b) { return a.height < b.height; })->height;
}

QString line_text(const Line& line) {
    QStringList texts;
    for (const Box& b : line) texts.append(b.text);
    return texts.join(u' ');
}

bool has_speaker_box(const Line& line) {
    return line.size() > 1 && is_name(line.front().text);
}

bool ends_with_any(const QString& s, QStringView chars) {
    return !s.isEmpty() && chars.contains(s.back());
}

bool is_known_name(const QString& text, const QSet<QString>* known) {
    if (!known || known->isEmpty()) return false;
    const QString t = ustr::rstrip(text, u":");
    return std::any_of(known->begin(), known->end(), [&](const QString& k) { return name_like(t, k); });
}

QList<Line> group_lines(std::span<const OcrItem> items) {
    QList<Box> boxes;
    for (const OcrItem& it : items) {
        const QString txt = clean(it.text);
        if (!txt.isEmpty() && box_ok(txt)) boxes.append({it.y_centre, it.x_left, txt, it.confidence, it.height, it.x_right});
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return sort_key(a.y) < sort_key(b.y); });
    QList<Line> lines;
    for (const Box& b : boxes) {
        if (!lines.isEmpty() && std::abs(b.y - lines.back().back().y) < std::max(8.0, 0.55 * b.height)) lines.back().append(b);
        else
            lines.append(Line{b});
    }
    for (Line& line : lines)
        std::stable_sort(line.begin(), line.end(), [](const Box& a, const Box& b) { return sort_key(a.x) < sort_key(b.x); });
    return lines;
}

// The speaker named by lines[i]: a short name-like row standing directly above the text row lines[i + 1].
// Starting near the text's left edge, it is at most about a third of the text's width (the widest row
// below), or the text is one short row; centred on the text only, it is narrow and also stands apart
// from it, as the first row of a centred two-row subtitle does not. A known name needs only the place.
// Empty when lines[i] is no such row.
std::optional<QString> name_row(const QList<Line>& lines, qsizetype i, const QSet<QString>* known) {
    if (i + 1 >= lines.size()) return std::nullopt;
    const Line& name = lines[i];
    const Line& text = lines[i + 1];
    const QString t = line_text(name);
    const QString speaker = ustr::strip(ustr::rstrip(ustr::strip(t), u":"));
    if (!is_name(t) || ustr::split(speaker).size() > NAME_ROW_WORDS || has_speaker_box(text)) return std::nullopt;
    const auto n = extent(name);
    const auto x = extent(text);
    if (!n || !x) return std::nullopt;
    const double dy = mean_y(text) - mean_y(name);
    const double text_h = max_height(text);
    if (!(dy > 0 && dy <= NAME_ROW_MAX_DY * text_h)) return std::nullopt;
    const QString words = line_text(text);
    const double char_w = (x->second - x->first) / double(std::max<qsizetype>(1, ustr::len(words)));
    const double tol = NAME_ROW_ALIGN_CHARS * char_w;
    const bool left = std::abs(n->first - x->first) <= tol;
    const bool centred = std::abs((n->first + n->second) - (x->first + x->second)) / 2 <= tol;
    if (!left && !centred) return std::nullopt;
    if (is_known_name(speaker, known)) return speaker;
    double text_w = 0;
    for (qsizetype j = i + 1; j < lines.size(); ++j) {
        if (const auto e = extent(lines[j])) text_w = std::max(text_w, e->second - e->first);
    }
    const bool narrow = n->second - n->first <= NAME_ROW_WIDTH * text_w;
    const bool short_line = i + 2 == lines.size() && ustr::split(words).size() <= NAME_ROW_WORDS;
    const bool apart = dy >= NAME_ROW_APART_DY * (max_height(name) + text_h) / 2;
    if (left ? narrow || short_line : narrow && apart) return speaker;
    return std::nullopt;
}

// True when the text ends a sentence, so that the next line starts a segment of its own.
bool closes_sentence(const QString& text) {
    return ends_with_any(ustr::rstrip(text), u".!?])\"");
}

// Notes a speaker's name as known (when names are collected).
void learn(QSet<QString>* known, const QString& name) {
    if (known && ustr::len(name) >= 2) known->insert(name);
}

// The speaker of a line that starts with a name box of its own, which it loses; empty for none.
std::optional<QString> take_speaker_box(Line& line, QSet<QString>* known) {
    if (!has_speaker_box(line)) return std::nullopt;
    QString speaker = ustr::strip(ustr::rstrip(line.front().text, u":"));
    line.removeFirst();
    learn(known, speaker);
    return speaker;
}

// The speaker and text of a line's text: a name prefix split off (when speakers are read), junk
// tokens dropped, a known name at its start taken as the speaker, trailing capitals dropped.
Segment spoken_text(QString text, std::optional<QString> speaker, const QSet<QString>* known, bool speakers) {
    if (speakers) {
        SpeakerSplit prefix = split_speaker(text);
        text = prefix.text;
        if (!speaker || speaker->isEmpty()) speaker = prefix.speaker;
    }
    text = detail::strip_junk_tokens(text);
    if (!speaker) {
        SpeakerSplit found = detail::strip_known(text, known);
        speaker = found.speaker;
        text = found.text;
    }
    return {speaker, ustr::strip(re::sub(TRAIL_CAPS, text, QString()))};
}

// A short line of capitals with no speaker: a label of the picture, not a subtitle.
bool is_caps_label(const Segment& seg) {
    const QString& text = seg.text;
    return !seg.speaker && !text.isEmpty() && ustr::split(text).size() <= 3 && ustr::upper(text) == text &&
           ustr::count_alpha(text) >= 2;
}

// Joins a line without a speaker to the segment before it when it goes on from it: it starts in
// lower case, or the segment ends no sentence. False when it starts a segment of its own.
bool join_continuation(QList<Segment>& segs, const QString& text) {
    if (segs.isEmpty() || ustr::split(text).isEmpty()) return false;
    Segment& prev = segs.back();
    const bool lower_start = ustr::islower(ustr::slice(text, 0, 1));
    if (!lower_start && closes_sentence(prev.text)) return false;
    if (prev.text.endsWith(u'-') && lower_start) prev.text = prev.text.chopped(1) + text;
    else
        prev.text = prev.text + u' ' + text;
    return true;
}

// Appends a line's segment, cut where a known name follows a sentence end; a part that is only a
// known name is dropped.
void append_parts(QList<Segment>& segs, const Segment& seg, const QSet<QString>* known) {
    for (const Segment& part : detail::split_inline(seg.speaker, seg.text, known)) {
        if (!is_known_name(part.text, known)) segs.append(part);
    }
}

}  // namespace

QList<Segment> detail::split_inline(const std::optional<QString>& speaker, const QString& text, const QSet<QString>* known) {
    if (!known || known->isEmpty()) return {{speaker, text}};
    const QStringList names = longest_first(*known);
    const QStringList toks = ustr::split(text);
    QList<Segment> out;
    std::optional<QString> cur_sp = speaker;
    QStringList cur;
    for (qsizetype i = 0; i < toks.size();) {
        qsizetype hit = 0;
        const QString* hit_name = nullptr;
        if (!cur.isEmpty() && ends_with_any(cur.back(), u".!?]") && i != toks.size() - 1) {
            for (const QString& name : names) {
                const qsizetype n = ustr::split(name).size();
                if (i + n >= toks.size()) continue;
                if (name_like(ustr::rstrip(toks.mid(i, n).join(u' '), u":"), name) && starts_speech(toks[i + n])) {
                    hit = n;
                    hit_name = &name;
                    break;
                }
            }
        }
        if (hit_name) {
            out.append({cur_sp, cur.join(u' ')});
            cur_sp = *hit_name;
            cur.clear();
            i += hit;
        } else {
            cur.append(toks[i]);
            ++i;
        }
    }
    if (!cur.isEmpty()) out.append({cur_sp, cur.join(u' ')});
    return out;
}

Segments segments(std::span<const OcrItem> items, QSet<QString>* known, bool caps_filter, bool speakers) {
    QList<Segment> segs;
    QList<double> scores;
    const QList<Line> lines = group_lines(items);
    std::optional<QString> row_speaker;  // from a name row above the line
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line line = lines[i];
        std::optional<QString> speaker = std::exchange(row_speaker, std::nullopt);
        // A name row starts a segment: it never follows a line that goes on.
        if (!speaker && speakers && (segs.isEmpty() || closes_sentence(segs.back().text))) {
            if ((row_speaker = name_row(lines, i, known))) {
                learn(known, *row_speaker);
                continue;
            }
        }
        if (!speaker && speakers) speaker = take_speaker_box(line, known);
        const Segment seg = spoken_text(line_text(line), speaker, known, speakers);
        if (caps_filter && is_caps_label(seg)) continue;
        if (seg.speaker || !join_continuation(segs, seg.text)) {
            if (seg.text.isEmpty()) continue;
            append_parts(segs, seg, known);
        }
        for (const Box& b : line) scores.append(b.conf);
    }
    const double conf = scores.isEmpty() ? 0.0 : std::accumulate(scores.begin(), scores.end(), 0.0) / double(scores.size());
    return {segs, conf};
}

}  // namespace tirven::text
