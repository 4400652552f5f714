#!/usr/bin/env python3
"""Measures recognition models on rendered subtitle strips with the reference pipeline
(rapidocr_onnxruntime, classifier off, detector limit "max" 960, unclip ratio 2.4 as in our pipeline,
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

from lines_score import Tally, join_lines, reference_items


def main():
    strips = Path(sys.argv[1])
    det = sys.argv[2]
    truth = json.loads((strips / "truth.json").read_text())
    for spec in sys.argv[3:]:
        name, rest = spec.split("=", 1)
        rec, _, keys = rest.partition(":")
        kwargs = dict(det_model_path=det, rec_model_path=rec, use_cls=False, det_limit_type="max",
                      det_limit_side_len=960, text_score=0.5, intra_op_num_threads=1,
                      det_unclip_ratio=2.4)
        if keys:
            kwargs["rec_keys_path"] = keys
        engine = RapidOCR(**kwargs)
        tally = Tally()
        elapsed = 0.0
        misses = []
        for file, t in sorted(truth.items()):
            img = cv2.imread(str(strips / file))
            start = time.perf_counter()
            result, _ = engine(img, use_det=True, use_cls=False, use_rec=True)
            elapsed += time.perf_counter() - start
            for read, want in tally.add(join_lines(reference_items(result)), t["lines"]):
                misses.append(f"{file}: {read!r} != {want!r}")
        print(json.dumps({"model": name, "exact_lines": tally.exact, "lines": tally.total,
                          "char_accuracy": tally.char_accuracy(),
                          "ms_per_strip": round(1000 * elapsed / len(truth), 1)}))
        for m in misses[:8]:
            print("   ", m)


if __name__ == "__main__":
    main()
