#!/usr/bin/env python3
"""Scores bench_ocr's output (stdin) against the truth.json of make_strips.py.

Usage: bench_ocr STRIPS/*.png | truth_score.py STRIPS/truth.json
Items are joined into visual lines as the text processing joins them (top to bottom, left to
right, each text stripped, one space between them) and compared with the true lines: the share of
lines read exactly and the character accuracy.
"""
import json
import sys
from collections import defaultdict
from pathlib import Path

from rec_models import distance


def main():
    truth = json.loads(Path(sys.argv[1]).read_text())
    items = defaultdict(list)
    for line in sys.stdin:
        j = json.loads(line)
        if "text" in j:
            items[Path(j["file"]).name].append((j["y_centre"], j["height"], j["x_left"], j["text"]))
    exact = total = chars = errors = 0
    for file, t in sorted(truth.items()):
        lines = []
        for yc, h, x, text in sorted(items[file]):
            if lines and abs(yc - lines[-1][0]) < h / 2:
                lines[-1][1].append((x, text))
            else:
                lines.append((yc, [(x, text)]))
        got = [" ".join(s.strip() for _, s in sorted(parts)) for _, parts in lines]
        for i, want in enumerate(t["lines"]):
            read = got[i] if i < len(got) else ""
            total += 1
            exact += read == want
            chars += len(want)
            errors += min(distance(read, want), len(want))
            if read != want:
                print(f"   {file}: {read!r} != {want!r}", file=sys.stderr)
    print(json.dumps({"exact_lines": exact, "lines": total, "char_accuracy": round(1 - errors / chars, 4)}))


if __name__ == "__main__":
    main()
