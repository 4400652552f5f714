/*
 * Recognises speaker names in OCR text and cuts them off the start of a line. split_speaker goes
 * by the shape of the text alone, while strip_known compares it with names already collected;
 * spoken_text in segments.cpp asks strip_known only when it has no speaker yet. Both return the
 * text unchanged and no speaker when nothing fits. Fuzzy comparison goes through name_like, which
 * folds both sides first.
 */
#include "text/speaker.h"

#include "text/cleanup.h"
#include "text/compare.h"
#include "text/regex.h"
#include "text/ustr.h"

#include <algorithm>

namespace tirven::text {

using namespace Qt::StringLiterals;

namespace {

const QRegularExpression NAME_WORD = re::compile(uR"(^(?:[A-Z][a-z]{0,3}\.|[A-Z][a-z'\-]+|[A-Z]{2,}|[A-Z]\.)$)"_s);
const QRegularExpression SPEAKER = re::compile(uR"(^\s*([A-Z][A-Z0-9 .'\-]{1,24}):\s*(.+)$)"_s);
const QRegularExpression NOT_ASCII_LOWER = re::compile(u"[^a-z]"_s);

const QString OPENING = u"[(\"'"_s;

bool name_word(const QString& word) {
    return re::search(NAME_WORD, word).hasMatch();
}

// Turns l and j into i, then drops whatever is not a to z, spaces and digits included: "MlRA" and
// "MIRA" both give "mira". A name can fold to nothing, which name_like refuses.
QString fold(const QString& s) {
    return re::sub(NOT_ASCII_LOWER, ustr::lower(s).replace(u'l', u'i').replace(u'j', u'i'), QString());
}

}  // namespace

bool detail::starts_speech(const QString& rest) {
    const QString first = ustr::slice(rest, 0, 1);
    return ustr::isupper(first) || OPENING.contains(first);
}

bool detail::is_name(const QString& text) {
    const QString stripped = ustr::strip(text);
    const QString t = ustr::strip(ustr::rstrip(stripped, u":"));
    const QStringList words = ustr::split(t);
    const bool rule_a = !words.isEmpty() && words.size() <= 3 && ustr::len(t) <= 26 &&
                        std::all_of(words.begin(), words.end(), name_word) && !t.endsWith(u'.') && !t.endsWith(u'!') &&
                        !t.endsWith(u'?');
    // With a colon the length and the final punctuation no longer count, and only the first three
    // words are checked: "Dr." fails rule_a on its full stop, "Dr.:" passes here.
    const bool rule_b = !words.isEmpty() && stripped.endsWith(u':') &&
                        std::all_of(words.begin(), words.begin() + std::min<qsizetype>(3, words.size()), name_word);
    return rule_a || rule_b;
}

bool detail::name_like(const QString& token, const QString& name) {
    const QString a = fold(token);
    const QString b = fold(name);
    if (a.isEmpty() || b.isEmpty()) return false;
    if (std::abs(a.size() - b.size()) > 1) return false;
    return a == b || match_ratio(a, b) >= 0.8;
}

QStringList detail::longest_first(const QSet<QString>& known) {
    QStringList names(known.begin(), known.end());
    std::sort(names.begin(), names.end(), [](const QString& x, const QString& y) {
        const qsizetype lx = ustr::len(x);
        const qsizetype ly = ustr::len(y);
        // Longer names first, so "Anna Maria" is tried before "Anna"; the tie-break fixes an order
        // that the set itself does not have.
        return lx != ly ? lx > ly : x < y;
    });
    return names;
}

SpeakerSplit detail::strip_known(const QString& text, const QSet<QString>* known) {
    if (!known || known->isEmpty()) return {std::nullopt, text};
    const QStringList names = longest_first(*known);
    const QStringList toks = ustr::split(text);
    for (const QString& name : names) {
        const qsizetype n = ustr::split(name).size();
        if (toks.size() <= n) continue;
        const QString head = ustr::rstrip(toks.mid(0, n).join(u' '), u":");
        const QString rest = strip_junk_tokens(toks.mid(n).join(u' '));
        if (name_like(head, name) && starts_speech(rest)) return {name, rest};
    }
    // From here the spelling must be exact, with or without the name's spaces: "MaryAnn: Go" gives
    // "Mary Ann" and "Go".
    const QString compact = QString(text).remove(u' ');
    for (const QString& name : names) {
        const QString joined = QString(name).remove(u' ');
        for (const QString& cand : {name, joined}) {
            if (text.startsWith(cand + u' ') || text.startsWith(cand + u':')) {
                const QString rest = ustr::lstrip(text.mid(cand.size()), u" :");
                if (starts_speech(rest)) return {name, rest};
            }
        }
        // Spaces misplaced before the colon are ignored, so "M ary Ann: go" still gives "Mary
        // Ann"; here the rest need not pass starts_speech.
        if (compact.startsWith(joined + u':')) return {name, ustr::strip(text.mid(text.indexOf(u':') + 1))};
    }
    return {std::nullopt, text};
}

SpeakerSplit split_speaker(const QString& text) {
    const QRegularExpressionMatch m = re::search(SPEAKER, text);
    if (m.hasMatch() && ustr::len(m.captured(2)) > 1) return {ustr::strip(m.captured(1)), ustr::strip(m.captured(2))};
    return {std::nullopt, text};
}

}  // namespace tirven::text
