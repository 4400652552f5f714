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

from lines_score import Tally, join_lines


def main():
    truth = json.loads(Path(sys.argv[1]).read_text())
    items = defaultdict(list)
    for line in sys.stdin:
        j = json.loads(line)
        if "text" in j:
            items[Path(j["file"]).name].append((j["y_centre"], j["height"], j["x_left"], j["text"]))
    tally = Tally()
    for file, t in sorted(truth.items()):
        for read, want in tally.add(join_lines(items[file]), t["lines"]):
            print(f"   {file}: {read!r} != {want!r}", file=sys.stderr)
    print(json.dumps({"exact_lines": tally.exact, "lines": tally.total, "char_accuracy": tally.char_accuracy()}))


if __name__ == "__main__":
    main()
