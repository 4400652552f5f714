#!/usr/bin/env python3
"""The reference pipeline (rapidocr_onnxruntime) on PNG files, for bench_ocr --compare, with the
settings of our reader: classifier off, detector limit "max" 960, unclip ratio 2.4, text score 0.5.

Usage: reference.py DET_MODEL REC_MODEL THREADS FILE...
Prints one JSON line per file: {"file", "texts", "ms"}, ms being the time of the OCR call alone.
"""
import json
import sys
import time

import cv2
from rapidocr_onnxruntime import RapidOCR


def main():
    det, rec, threads, files = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    engine = RapidOCR(det_model_path=det, rec_model_path=rec, use_cls=False, det_limit_type="max",
                      det_limit_side_len=960, det_unclip_ratio=2.4, text_score=0.5,
                      intra_op_num_threads=threads)
    images = [cv2.imread(f) for f in files]
    if images:
        engine(images[0], use_det=True, use_cls=False, use_rec=True)  # warm-up
    for file, img in zip(files, images):
        start = time.perf_counter()
        result, _ = engine(img, use_det=True, use_cls=False, use_rec=True)
        ms = 1000 * (time.perf_counter() - start)
        print(json.dumps({"file": file, "texts": [r[1] for r in result or []], "ms": ms}, ensure_ascii=False),
              flush=True)


if __name__ == "__main__":
    main()
