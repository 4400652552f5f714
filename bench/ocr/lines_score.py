"""Scoring of read subtitle lines against true lines, shared by rec_models.py and truth_score.py."""


def distance(a, b):
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def join_lines(items):
    """(y_centre, height, x_left, text) items joined into visual lines as the text processing joins
    them: top to bottom, left to right within a line, each text stripped, one space between them."""
    lines = []
    for yc, h, x, text, *_ in sorted(items):
        if lines and abs(yc - lines[-1][0]) < h / 2:
            lines[-1][1].append((x, text))
        else:
            lines.append((yc, [(x, text)]))
    return [" ".join(t.strip() for _, t in sorted(parts)) for _, parts in lines]


def reference_items(result):
    """The reference pipeline's result as (y_centre, height, x_left, text, x_right) items."""
    items = []
    for box, text, _score in result or []:
        xs, ys = [p[0] for p in box], [p[1] for p in box]
        items.append((sum(ys) / len(ys), max(ys) - min(ys), min(xs), text, max(xs)))
    return items


def covered_width(items, boxes):
    """The mean share of each true line's width (boxes: x0, y0, x1, y1) that the items' spans
    (y_centre, height, x_left, text, x_right) cover, counting items that cross the line's middle."""
    shares = []
    for x0, y0, x1, y1 in boxes:
        mid = (y0 + y1) / 2
        spans = sorted((max(x0, it[2]), min(x1, it[4])) for it in items
                       if abs(it[0] - mid) <= it[1] / 2 and it[4] > x0 and it[2] < x1)
        covered, end = 0.0, x0
        for a, b in spans:
            a = max(a, end)
            if b > a:
                covered, end = covered + b - a, b
        shares.append(covered / max(1, x1 - x0))
    return shares


class Tally:
    """Lines read exactly and character errors, over all true lines scored."""

    def __init__(self):
        self.exact = self.total = self.chars = self.errors = 0

    def add(self, got, want):
        """Scores the read lines `got` against the true lines `want`; returns the misses as
        (read, true) pairs."""
        misses = []
        for i, line in enumerate(want):
            read = got[i] if i < len(got) else ""
            self.total += 1
            self.exact += read == line
            self.chars += len(line)
            self.errors += min(distance(read, line), len(line))
            if read != line:
                misses.append((read, line))
        return misses

    def char_accuracy(self):
        return round(1 - self.errors / self.chars, 4)
