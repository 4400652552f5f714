"""Translates piece lists with the reference wheel, with the translator's options.

    python reference.py MODEL_DIR BEAM THREADS < sources.json > hypotheses.json
"""

import json
import os
import sys

# The oneDNN and AVX2 paths of the wheel, those that the runner rounds like, on any processor.
os.environ.setdefault("CT2_USE_MKL", "0")
os.environ.setdefault("CT2_FORCE_CPU_ISA", "AVX2")

import ctranslate2  # noqa: E402


def main():
    model, beam, threads = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    sources = json.load(sys.stdin)
    translator = ctranslate2.Translator(
        model, device="cpu", compute_type="int8", inter_threads=1, intra_threads=threads)
    results = translator.translate_batch(
        sources, beam_size=beam, max_decoding_length=160, repetition_penalty=1.1,
        no_repeat_ngram_size=4, max_batch_size=16)
    json.dump([r.hypotheses[0] for r in results], sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
