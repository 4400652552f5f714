#include "text/segments.h"

#include "text/cleanup.h"
#include "text/regex.h"
#include "text/speaker.h"
#include "text/ustr.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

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
};

using Line = QList<Box>;

bool ends_with_any(const QString& s, QStringView chars)
{
    return !s.isEmpty() && chars.contains(s.back());
}

bool is_known_name(const QString& text, const QSet<QString>* known)
{
    if (!known || known->isEmpty())
        return false;
    const QString t = ustr::rstrip(text, u":");
    return std::any_of(known->begin(), known->end(), [&](const QString& k) { return name_like(t, k); });
}

QList<Line> group_lines(std::span<const OcrItem> items)
{
    QList<Box> boxes;
    for (const OcrItem& it : items) {
        const QString txt = clean(it.text);
        if (!txt.isEmpty() && box_ok(txt))
            boxes.append({it.y_centre, it.x_left, txt, it.confidence, it.height});
    }
    std::stable_sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return sort_key(a.y) < sort_key(b.y); });
    QList<Line> lines;
    for (const Box& b : boxes) {
        if (!lines.isEmpty() && std::abs(b.y - lines.back().back().y) < std::max(8.0, 0.55 * b.height))
            lines.back().append(b);
        else
            lines.append(Line{b});
    }
    return lines;
}

}  // namespace

QList<Segment> detail::split_inline(const std::optional<QString>& speaker, const QString& text,
                                    const QSet<QString>* known)
{
    if (!known || known->isEmpty())
        return {{speaker, text}};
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
                if (i + n >= toks.size())
                    continue;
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
    if (!cur.isEmpty())
        out.append({cur_sp, cur.join(u' ')});
    return out;
}

Segments segments(std::span<const OcrItem> items, QSet<QString>* known, bool caps_filter, bool speakers)
{
    QList<Segment> segs;
    QList<double> scores;
    for (Line line : group_lines(items)) {
        std::stable_sort(line.begin(), line.end(), [](const Box& a, const Box& b) { return sort_key(a.x) < sort_key(b.x); });

        std::optional<QString> speaker;
        if (speakers && line.size() > 1 && is_name(line.front().text)) {
            speaker = ustr::strip(ustr::rstrip(line.front().text, u":"));
            line.removeFirst();
            if (known && ustr::len(*speaker) >= 2)
                known->insert(*speaker);
        }
        QStringList texts;
        for (const Box& b : line)
            texts.append(b.text);
        QString text = texts.join(u' ');

        if (speakers) {
            SpeakerSplit prefix = split_speaker(text);
            text = prefix.text;
            if (!speaker || speaker->isEmpty())
                speaker = prefix.speaker;
        }
        text = detail::strip_junk_tokens(text);
        if (!speaker) {
            SpeakerSplit found = detail::strip_known(text, known);
            speaker = found.speaker;
            text = found.text;
        }
        text = ustr::strip(re::sub(TRAIL_CAPS, text, QString()));

        if (caps_filter && !speaker && !text.isEmpty() && ustr::split(text).size() <= 3 && ustr::upper(text) == text
            && ustr::count_alpha(text) >= 2)
            continue;

        auto count_line = [&] {
            for (const Box& b : line)
                scores.append(b.conf);
        };

        if (!speaker && !segs.isEmpty() && !ustr::split(text).isEmpty()) {
            Segment& prev = segs.back();
            const bool lower_start = ustr::islower(ustr::slice(text, 0, 1));
            if (lower_start || !ends_with_any(ustr::rstrip(prev.text), u".!?])\"")) {
                if (prev.text.endsWith(u'-') && lower_start)
                    prev.text = prev.text.chopped(1) + text;
                else
                    prev.text = prev.text + u' ' + text;
                count_line();
                continue;
            }
        }
        if (text.isEmpty())
            continue;
        for (const Segment& part : detail::split_inline(speaker, text, known)) {
            if (!is_known_name(part.text, known))
                segs.append(part);
        }
        count_line();
    }
    const double conf = scores.isEmpty() ? 0.0
                                         : std::accumulate(scores.begin(), scores.end(), 0.0) / double(scores.size());
    return {segs, conf};
}

}  // namespace tirven::text
