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
    for yc, h, x, text in sorted(items):
        if lines and abs(yc - lines[-1][0]) < h / 2:
            lines[-1][1].append((x, text))
        else:
            lines.append((yc, [(x, text)]))
    return [" ".join(t.strip() for _, t in sorted(parts)) for _, parts in lines]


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
