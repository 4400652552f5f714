/*
 * Readings are compared by text keys: normalize_key reduces a text to plain lower-case words, and
 * the equality, similarity and growth tests judge those keys, not the raw text. similar falls back
 * on match_ratio when the keys differ, and stabilize uses similar to carry an earlier reading's
 * text forward. match_ratio builds one Matcher for a pair of texts and adds up the blocks it
 * finds, so the result can depend on which text comes first.
 */
#include "text/compare.h"

#include "text/ustr.h"

#include <QStringList>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tirven::text {

namespace {

using Index = qsizetype;

struct Block {
    Index i = 0;
    Index j = 0;
    Index size = 0;
};

// Longest matching blocks of a and b, as Python's difflib finds them (no junk function, autojunk on).
class Matcher {
public:
    // Both strings are held by reference and must outlive the matcher. b2j_ lists the positions of
    // a character of b in ascending order, which longest relies on to stop at bhi.
    Matcher(const std::u32string& a, const std::u32string& b) : a_(a), b_(b), prev_(b.size() + 1, 0), cur_(b.size() + 1, 0) {
        for (Index j = 0; j < Index(b.size()); ++j) b2j_[b[std::size_t(j)]].push_back(j);
        const Index n = Index(b.size());
        if (n >= 200) {
            // At 200 characters ntest is 3, so a character that occurs four times or more in b
            // loses its positions. It no longer seeds a run, but the widening loops in longest
            // still match it.
            const std::size_t ntest = std::size_t(n / 100 + 1);
            std::erase_if(b2j_, [ntest](const auto& entry) { return entry.second.size() > ntest; });
        }
    }

    Index matched_total() {
        Index total = 0;
        // An explicit stack in place of recursion; the order of the ranges doesn't matter, since
        // only the sum of the sizes is kept. "abcd" against "bcde" yields the block "bcd" and no
        // range with text left on both sides, so the total is 3.
        std::vector<std::pair<std::pair<Index, Index>, std::pair<Index, Index>>> todo{
            {{0, Index(a_.size())}, {0, Index(b_.size())}}};
        while (!todo.empty()) {
            const auto [ra, rb] = todo.back();
            todo.pop_back();
            const auto [alo, ahi] = ra;
            const auto [blo, bhi] = rb;
            const Block m = longest(alo, ahi, blo, bhi);
            if (m.size == 0) continue;
            total += m.size;
            if (alo < m.i && blo < m.j) todo.push_back({{alo, m.i}, {blo, m.j}});
            if (m.i + m.size < ahi && m.j + m.size < bhi) todo.push_back({{m.i + m.size, ahi}, {m.j + m.size, bhi}});
        }
        return total;
    }

private:
    char32_t a(Index i) const { return a_[std::size_t(i)]; }
    char32_t b(Index j) const { return b_[std::size_t(j)]; }

    Block longest(Index alo, Index ahi, Index blo, Index bhi) {
        Block best{alo, blo, 0};
        // prev_[j + 1] is the length of the run ending at a[i - 1], b[j] (0 when none).
        for (Index i = alo; i < ahi; ++i) {
            const auto found = b2j_.find(a(i));
            if (found != b2j_.end()) {
                for (const Index j : found->second) {
                    if (j < blo) continue;
                    if (j >= bhi) break;
                    // The rows are shifted by one, so slot j belongs to b[j - 1]. For j = 0 that
                    // is slot 0, which is never written and stays 0.
                    const Index k = prev_[std::size_t(j)] + 1;
                    cur_[std::size_t(j + 1)] = k;
                    cur_set_.push_back(j + 1);
                    // Strictly greater, so the earliest of equally long runs is kept.
                    if (k > best.size) best = {i - k + 1, j - k + 1, k};
                }
            }
            advance_row();
        }
        // The loop leaves its last row in prev_. This extra step clears it, so that both rows are
        // zero when the next range is searched.
        advance_row();
        // Widening compares the characters directly, which brings in those dropped from b2j_. Even
        // a block of size 0 can grow from alo and blo.
        while (best.i > alo && best.j > blo && a(best.i - 1) == b(best.j - 1)) {
            --best.i;
            --best.j;
            ++best.size;
        }
        while (best.i + best.size < ahi && best.j + best.size < bhi && a(best.i + best.size) == b(best.j + best.size))
            ++best.size;
        return best;
    }

    // The current row becomes the previous one; the new current row is empty.
    void advance_row() {
        // Clearing just the slots that were written makes a row cost as much as its matches, not
        // the length of b.
        for (const Index t : prev_set_) prev_[std::size_t(t)] = 0;
        prev_set_.clear();
        std::swap(prev_, cur_);
        std::swap(prev_set_, cur_set_);
    }

    const std::u32string& a_;
    const std::u32string& b_;
    std::unordered_map<char32_t, std::vector<Index>> b2j_;
    std::vector<Index> prev_;
    std::vector<Index> cur_;
    std::vector<Index> prev_set_;
    std::vector<Index> cur_set_;
};

}  // namespace

QString normalize_key(const QString& text) {
    const QString low = ustr::lower(text);
    QString out;
    out.reserve(low.size());
    bool gap = false;
    for (const QChar c : low) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'\'') {
            // The space is written only when another kept character follows, so none stands at
            // either end: "Hey -- YOU!" becomes "hey you".
            if (gap && !out.isEmpty()) out += u' ';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    return out;
}

// Two texts without a kept character, such as "..." and "?!", both have an empty key and are the
// same here, while similar rejects them.
bool same_text(const QString& a, const QString& b) {
    return normalize_key(a) == normalize_key(b);
}

bool similar(const QString& a, const QString& b, double ratio) {
    const QString ka = normalize_key(a);
    const QString kb = normalize_key(b);
    if (ka.isEmpty() || kb.isEmpty()) return false;
    if (ka == kb) return true;
    return match_ratio(ka, kb) >= ratio;
}

Segment stabilize(const Segment& seg, std::span<const Segment> prev_segs) {
    for (const Segment& prev : prev_segs) {
        const bool compatible = prev.speaker == seg.speaker || !prev.speaker || !seg.speaker;
        if (compatible && similar(seg.text, prev.text)) {
            // The earlier speaker wins unless it is unset or empty. The text is the earlier one in
            // both cases, so a slightly different reading doesn't change the line.
            const bool named = prev.speaker && !prev.speaker->isEmpty();
            return {named ? prev.speaker : seg.speaker, prev.text};
        }
    }
    return seg;
}

bool is_growth(const QString& old_text, const QString& new_text) {
    const QString a = normalize_key(old_text);
    const QString b = normalize_key(new_text);
    if (a.isEmpty() || b.isEmpty() || a == b) return false;
    if (b.startsWith(a) || a.startsWith(b)) return true;
    const QStringList aw = a.split(u' ');
    const QStringList bw = b.split(u' ');
    // The last old word may be cut or misread, so only the words before it must agree: "wait for
    // mi" grows into "wait for me now".
    const qsizetype head = aw.size() - 1;
    return aw.size() >= 2 && bw.mid(0, head) == aw.mid(0, head);
}

double match_ratio(const QString& a, const QString& b) {
    const std::u32string ca = ustr::code_points(a);
    const std::u32string cb = ustr::code_points(b);
    const std::size_t total = ca.size() + cb.size();
    // Avoids 0 / 0. Otherwise "abcd" and "bcde" give 2 * 3 / 8 = 0.75.
    if (total == 0) return 1.0;
    const Index matched = Matcher(ca, cb).matched_total();
    return 2.0 * double(matched) / double(total);
}

}  // namespace tirven::text
