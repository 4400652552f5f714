#!/usr/bin/env python3
"""Scores our reader (bench_ocr) and the reference pipeline (rapidocr_onnxruntime) side by side on
the strips of make_strips.py, with the same models, parameter map and thread count: characters
right, strips read exactly, the share of each true line's width that the boxes cover (sets whose
truth holds the lines' boxes) and the time per strip; then characters right by background, by text
style and by colour (where the truth has one).

Usage: side_by_side.py STRIPS_DIR [--threads N] [--repeat N] [--bench PATH] [--models DIR] [--misses]
       [--only ours|reference] [--param KEY=VALUE]... [--ref KEY=VALUE]...
--param goes to bench_ocr (an entry of our parameter map), --ref to RapidOCR's constructor (for
example det_unclip_ratio=2.0); --misses lists the strips that either side did not read exactly; with --repeat each side reads the set
N times and a strip's time is its shortest, which loaded machines need.
"""
import argparse
import json
import subprocess
import time
from collections import defaultdict
from pathlib import Path

import cv2
from rapidocr_onnxruntime import RapidOCR

from lines_score import Tally, covered_width, join_lines, reference_items

TOP = Path(__file__).resolve().parents[2]


def value(text):
    """A command-line value as JSON reads it (numbers, true, false), else as text."""
    try:
        return json.loads(text)
    except json.JSONDecodeError:
        return text


def ours(args, files):
    """Our items and time of each file, from bench_ocr."""
    cmd = [str(args.bench), "--threads", str(args.threads), "--models", str(args.models)]
    for p in args.param:
        cmd += ["--param", p]
    out = subprocess.run(cmd + [str(f) for f in files] * args.repeat, check=True, capture_output=True,
                         text=True).stdout
    items, ms = defaultdict(list), {}
    for line in out.splitlines():
        j = json.loads(line)
        name = Path(j["file"]).name
        if "text" in j and name not in ms:
            items[name].append((j["y_centre"], j["height"], j["x_left"], j["text"], j["x_right"]))
        elif "ms" in j:
            ms[name] = min(ms.get(name, j["ms"]), j["ms"])
    return items, ms


def reference(args, files):
    """The reference pipeline's items and time of each file, with our reader's parameter map."""
    kwargs = dict(det_model_path=str(args.models / "ch_PP-OCRv4_det_mobile.onnx"),
                  rec_model_path=str(args.models / "PP-OCRv6_rec_small.onnx"), use_cls=False, text_score=0.5,
                  det_limit_type="max", det_limit_side_len=960, intra_op_num_threads=args.threads)
    for r in args.ref:
        k, v = r.split("=", 1)
        kwargs[k] = value(v)
    engine = RapidOCR(**kwargs)
    images = {f.name: cv2.imread(str(f)) for f in files}
    engine(next(iter(images.values())), use_det=True, use_cls=False, use_rec=True)  # warm-up
    items, ms = {}, defaultdict(lambda: float("inf"))
    for _ in range(args.repeat):
        for name, img in images.items():
            start = time.perf_counter()
            result, _ = engine(img, use_det=True, use_cls=False, use_rec=True)
            ms[name] = min(ms[name], 1000 * (time.perf_counter() - start))
            items[name] = reference_items(result)
    return items, ms


def score(truth, items, ms):
    """The row of one side: its tally and figures, and per strip whether it was read exactly."""
    tally, widths, exact = Tally(), [], {}
    by_kind = defaultdict(Tally)
    for name, t in sorted(truth.items()):
        lines = join_lines(items.get(name, []))
        exact[name] = not tally.add(lines, t["lines"])
        for key in ("background", "style", "colour"):
            if key in t:
                by_kind[f"{key}={t[key]}"].add(lines, t["lines"])
        if "boxes" in t:
            widths += covered_width(items.get(name, []), t["boxes"])
    row = {"chars_right": tally.char_accuracy(), "strips_exact": sum(exact.values()), "strips": len(truth),
           "lines_exact": tally.exact, "lines": tally.total,
           "covered_width": round(sum(widths) / len(widths), 4) if widths else None,
           "ms_per_strip": round(sum(ms.values()) / max(1, len(ms)), 1)}
    return row, {k: v.char_accuracy() for k, v in sorted(by_kind.items())}, exact


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("strips", type=Path)
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--repeat", type=int, default=1)
    ap.add_argument("--bench", type=Path, default=TOP / "build/bench/ocr/bench_ocr")
    ap.add_argument("--models", type=Path, default=TOP / "models/ocr-test")
    ap.add_argument("--param", action="append", default=[])
    ap.add_argument("--ref", action="append", default=[])
    ap.add_argument("--misses", action="store_true")
    ap.add_argument("--only", choices=["ours", "reference"])
    args = ap.parse_args()
    truth = json.loads((args.strips / "truth.json").read_text())
    files = [args.strips / name for name in sorted(truth)]
    sides = {side: run(args, files) for side, run in (("ours", ours), ("reference", reference))
             if args.only in (None, side)}
    scored = {side: score(truth, *result) for side, result in sides.items()}
    for side, (row, _, _) in scored.items():
        print(json.dumps({"side": side, **row}))
    if not args.only:
        print(json.dumps({"time_ratio": round(scored["ours"][0]["ms_per_strip"] /
                                              max(1e-9, scored["reference"][0]["ms_per_strip"]), 3)}))
    for kind in next(iter(scored.values()))[1]:
        print(f"  {kind:24}" + "".join(f" {side} {row[1][kind]:.4f}" for side, row in scored.items()))
    if args.misses:
        for name, t in sorted(truth.items()):
            if all(exact[name] for _, _, exact in scored.values()):
                continue
            print(f"{name} ({t['background']}, {t['style']}, {t['size']} px): {t['lines']}")
            for side, (items, _) in sides.items():
                print(f"    {side:9} {join_lines(items.get(name, []))}")


if __name__ == "__main__":
    main()
