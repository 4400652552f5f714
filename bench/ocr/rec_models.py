#!/usr/bin/env python3
"""Measures recognition models on rendered subtitle strips with the reference pipeline
(rapidocr_onnxruntime, classifier off, detector limit "max" 960, unclip ratio 2.0 as in our pipeline,
text score 0.5).

Usage: rec_models.py STRIPS_DIR DET_MODEL NAME=REC_MODEL[:KEYS_FILE] ...
Prints, per model, the share of lines read exactly, the character accuracy and the time per strip.
"""
import json
import sys
import time
from pathlib import Path

import cv2
from rapidocr_onnxruntime import RapidOCR


def distance(a, b):
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def lines_of(result):
    """Texts joined into visual lines as the text processing joins them: top to bottom, left to
    right within a line, each text stripped, one space between them."""
    items = []
    for box, text, _score in result or []:
        ys = [p[1] for p in box]
        items.append(((min(ys) + max(ys)) / 2, max(ys) - min(ys), min(p[0] for p in box), text))
    items.sort()
    lines = []
    for yc, h, x, text in items:
        if lines and abs(yc - lines[-1][0]) < h / 2:
            lines[-1][1].append((x, text))
        else:
            lines.append((yc, [(x, text)]))
    return [" ".join(t.strip() for _, t in sorted(parts)) for _, parts in lines]


def main():
    strips = Path(sys.argv[1])
    det = sys.argv[2]
    truth = json.loads((strips / "truth.json").read_text())
    for spec in sys.argv[3:]:
        name, rest = spec.split("=", 1)
        rec, _, keys = rest.partition(":")
        kwargs = dict(det_model_path=det, rec_model_path=rec, use_cls=False, det_limit_type="max",
                      det_limit_side_len=960, text_score=0.5, intra_op_num_threads=1,
                      det_unclip_ratio=2.0)
        if keys:
            kwargs["rec_keys_path"] = keys
        engine = RapidOCR(**kwargs)
        exact = total = chars = errors = 0
        elapsed = 0.0
        misses = []
        for file, t in sorted(truth.items()):
            img = cv2.imread(str(strips / file))
            start = time.perf_counter()
            result, _ = engine(img, use_det=True, use_cls=False, use_rec=True)
            elapsed += time.perf_counter() - start
            got = lines_of(result)
            for i, want in enumerate(t["lines"]):
                read = got[i] if i < len(got) else ""
                total += 1
                exact += read == want
                chars += len(want)
                errors += min(distance(read, want), len(want))
                if read != want:
                    misses.append(f"{file}: {read!r} != {want!r}")
        print(json.dumps({"model": name, "exact_lines": exact, "lines": total,
                          "char_accuracy": round(1 - errors / chars, 4),
                          "ms_per_strip": round(1000 * elapsed / len(truth), 1)}))
        for m in misses[:8]:
            print("   ", m)


if __name__ == "__main__":
    main()
