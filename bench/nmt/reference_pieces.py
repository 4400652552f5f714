"""The reference wheel's side of the benchmark, in its own process so that its memory is its own:

    python reference_pieces.py MODEL_DIR THREADS BEAM < pieces.txt

Input and output as translate_pieces: the load line (its base size is the interpreter's with the
wheel imported), one JSON object per sentence, each written at once, then the peak memory.
"""

import json
import sys
import time

import ctranslate2


def status_kb(field):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def main():
    model, threads, beam = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    base = status_kb("VmRSS")
    start = time.perf_counter()
    translator = ctranslate2.Translator(
        model, device="cpu", compute_type="int8", inter_threads=1, intra_threads=threads)
    load_ms = (time.perf_counter() - start) * 1000
    print(json.dumps({"load_ms": load_ms, "base_rss_kb": base, "loaded_rss_kb": status_kb("VmRSS")}), flush=True)
    for line in sys.stdin:
        pieces = line.split()
        start = time.perf_counter()
        result = translator.translate_batch(
            [pieces], beam_size=beam, max_decoding_length=160, repetition_penalty=1.1,
            no_repeat_ngram_size=4, max_batch_size=16)
        ms = (time.perf_counter() - start) * 1000
        print(json.dumps({"pieces": result[0].hypotheses[0], "ms": ms}, ensure_ascii=False), flush=True)
    print(json.dumps({"peak_rss_kb": status_kb("VmHWM")}), flush=True)


if __name__ == "__main__":
    main()
