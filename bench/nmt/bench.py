"""Tirven's translation runner against the reference wheel on the same converted folder.

    .venv/bin/python bench/nmt/bench.py MODEL_DIR TOK_DIR [--limit N] [--data FILE]

Translates the English sentences of the data file (English, then Turkish references,
tab-separated) one per call with both, for threads 1 and 2 and beam 1 and 2, and prints the
share of identical translations, BLEU and chrF of both against the references, median and
p90 latency per sentence and peak memory; then one JSON line with the headline figures.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys

import sacrebleu
import sentencepiece

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "nmt"))
from pieces import source_pieces  # noqa: E402


def run(command, pieces):
    out = subprocess.run(command, input="\n".join(" ".join(p) for p in pieces) + "\n", capture_output=True,
                         text=True, check=True).stdout.splitlines()
    rows = [json.loads(line) for line in out]
    return [r["pieces"] for r in rows[:-1]], [r["ms"] for r in rows[:-1]], rows[-1]["peak_rss_kb"]


def p90(values):
    return sorted(values)[int(0.9 * (len(values) - 1))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("model")
    ap.add_argument("tok")
    ap.add_argument("--data", default=os.path.join(TOP, "..", "shared", "data", "tatoeba-eng-tur", "sample.tsv"))
    ap.add_argument("--limit", type=int, default=0, help="first N sentences only")
    ap.add_argument("--runner", default=os.path.join(TOP, "build-nmt", "bench", "nmt", "nmt_translate_pieces"))
    args = ap.parse_args()

    with open(args.data, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    if args.limit:
        rows = rows[:args.limit]
    english = [r[0] for r in rows]
    references = [r[1:] for r in rows]
    target_sp = sentencepiece.SentencePieceProcessor(model_file=os.path.join(args.tok, "target.spm"))
    pieces = source_pieces(args.tok, english)
    most = max(len(r) for r in references)
    ref_streams = [[r[i] if i < len(r) else "" for r in references] for i in range(most)]

    def quality(hyps):
        text = [target_sp.decode_pieces(h) for h in hyps]
        return (sacrebleu.corpus_bleu(text, ref_streams).score, sacrebleu.corpus_chrf(text, ref_streams).score / 100)

    results = {}
    print(f"{len(pieces)} sentences, model {args.model}")
    print(f"{'threads':>7} {'beam':>4} {'identical':>9} {'BLEU ours/ref':>15} {'chrF ours/ref':>15} "
          f"{'median ms ours/ref':>20} {'p90 ms ours/ref':>18} {'peak MB ours/ref':>18}")
    for threads in (1, 2):
        for beam in (1, 2):
            ours = run([args.runner, args.model, str(threads), str(beam)], pieces)
            ref = run([sys.executable, os.path.join(HERE, "reference_pieces.py"), args.model, str(threads), str(beam)],
                      pieces)
            same = sum(a == b for a, b in zip(ours[0], ref[0])) / len(pieces)
            (bo, co), (br, cr) = quality(ours[0]), quality(ref[0])
            results[(threads, beam)] = dict(same=same, bleu=(bo, br), chrf=(co, cr),
                                            median=(statistics.median(ours[1]), statistics.median(ref[1])),
                                            p90=(p90(ours[1]), p90(ref[1])), peak=(ours[2], ref[2]))
            r = results[(threads, beam)]
            print(f"{threads:>7} {beam:>4} {same:>9.3f} {bo:>7.2f}/{br:<7.2f} {co:>7.3f}/{cr:<7.3f} "
                  f"{r['median'][0]:>9.2f}/{r['median'][1]:<10.2f} {r['p90'][0]:>8.2f}/{r['p90'][1]:<9.2f} "
                  f"{ours[2] / 1024:>8.0f}/{ref[2] / 1024:<9.0f}", flush=True)

    main_run = results[(1, 2)]
    summary = {
        "identical_share": round(statistics.mean(r["same"] for r in results.values()), 4),
        "bleu_ours": round(main_run["bleu"][0], 2),
        "bleu_ref": round(main_run["bleu"][1], 2),
        "chrf_ours": round(main_run["chrf"][0], 4),
        "chrf_ref": round(main_run["chrf"][1], 4),
        "latency_ratio_t1": round(results[(1, 2)]["median"][0] / results[(1, 2)]["median"][1], 3),
        "latency_ratio_t2": round(results[(2, 2)]["median"][0] / results[(2, 2)]["median"][1], 3),
        "memory_ratio": round(max(r["peak"][0] for r in results.values()) /
                              max(r["peak"][1] for r in results.values()), 3),
    }
    print(json.dumps(summary))


if __name__ == "__main__":
    main()
