"""Tirven's translation runner against the reference wheel on the same converted folder.

    .venv/bin/python bench/nmt/bench.py MODEL_DIR TOK_DIR [--limit N] [--data FILE] [--warmup N]
                                        [--threads 1,2] [--beams 1,2]

Translates the English sentences of the data file (English, then Turkish references,
tab-separated) one per call with both engines, which take turns sentence by sentence (after a
few warm-up sentences each, and each going first every other sentence), so that a change of the
machine's load falls on both alike. For each thread count and beam size it prints the share of
identical translations, the mean output length, median and p90 latency per sentence, and memory:
the model's resident size (after the load, above the process before it), the peak working set
above that, and the whole process's peak. BLEU and chrF against the references are shown for real
models only (random_model.py marks its tokenizer folder). Then one JSON line with the headline
figures (beam 2).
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


class Engine:
    """One engine's process, fed one sentence at a time."""

    def __init__(self, command):
        self.proc = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.load = self._read()
        self.pieces, self.ms = [], []

    def _read(self):
        line = self.proc.stdout.readline()
        if not line:
            raise RuntimeError("%s ended early (exit %s)" % (self.proc.args[0], self.proc.wait()))
        return json.loads(line)

    def translate(self, pieces, keep=True):
        self.proc.stdin.write(" ".join(pieces) + "\n")
        self.proc.stdin.flush()
        row = self._read()
        if keep:
            self.pieces.append(row["pieces"])
            self.ms.append(row["ms"])

    def finish(self):
        self.proc.stdin.close()
        end = self._read()
        self.proc.wait()
        model = self.load["loaded_rss_kb"] - self.load["base_rss_kb"]
        return dict(model_mb=model / 1024, working_mb=(end["peak_rss_kb"] - self.load["loaded_rss_kb"]) / 1024,
                    peak_mb=end["peak_rss_kb"] / 1024, load_ms=self.load["load_ms"])


def p90(values):
    return sorted(values)[int(0.9 * (len(values) - 1))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("model")
    ap.add_argument("tok")
    ap.add_argument("--data", default=os.path.join(TOP, "..", "shared", "data", "tatoeba-eng-tur", "sample.tsv"))
    ap.add_argument("--limit", type=int, default=0, help="first N sentences only")
    ap.add_argument("--warmup", type=int, default=3, help="sentences each engine translates before the timing")
    ap.add_argument("--threads", default="1,2")
    ap.add_argument("--beams", default="1,2")
    ap.add_argument("--runner", default=os.path.join(TOP, "build", "bench", "nmt", "nmt_translate_pieces"))
    args = ap.parse_args()

    with open(args.data, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    if args.limit:
        rows = rows[:args.limit]
    english = [r[0] for r in rows]
    references = [r[1:] for r in rows]
    pieces = source_pieces(args.tok, english)
    real = not os.path.exists(os.path.join(args.tok, "random_model.json"))
    if real:
        target_sp = sentencepiece.SentencePieceProcessor(model_file=os.path.join(args.tok, "target.spm"))
        most = max(len(r) for r in references)
        ref_streams = [[r[i] if i < len(r) else "" for r in references] for i in range(most)]

    def quality(hyps):
        text = [target_sp.decode_pieces(h) for h in hyps]
        return (sacrebleu.corpus_bleu(text, ref_streams).score, sacrebleu.corpus_chrf(text, ref_streams).score / 100)

    results = {}
    print(f"{len(pieces)} sentences, {args.warmup} warm-up, model {args.model}" + ("" if real else " (random)"))
    print(f"{'threads':>7} {'beam':>4} {'identical':>9} {'length':>6} {'median ms ours/ref':>19} "
          f"{'p90 ms ours/ref':>17} {'model MB':>11} {'working MB':>11} {'peak MB':>11}"
          + (f" {'BLEU ours/ref':>15} {'chrF ours/ref':>15}" if real else ""))
    for threads in (int(t) for t in args.threads.split(",")):
        for beam in (int(b) for b in args.beams.split(",")):
            ours = Engine([args.runner, args.model, str(threads), str(beam)])
            ref = Engine([sys.executable, os.path.join(HERE, "reference_pieces.py"), args.model, str(threads),
                          str(beam)])
            for p in pieces[:args.warmup]:
                ours.translate(p, keep=False)
                ref.translate(p, keep=False)
            for i, p in enumerate(pieces):
                for engine in ((ours, ref) if i % 2 == 0 else (ref, ours)):
                    engine.translate(p)
            mem_ours, mem_ref = ours.finish(), ref.finish()
            same = sum(a == b for a, b in zip(ours.pieces, ref.pieces)) / len(pieces)
            r = results[(threads, beam)] = dict(
                same=same, length=statistics.mean(len(h) for h in ref.pieces),
                median=(statistics.median(ours.ms), statistics.median(ref.ms)), p90=(p90(ours.ms), p90(ref.ms)),
                memory=(mem_ours, mem_ref))
            line = (f"{threads:>7} {beam:>4} {same:>9.3f} {r['length']:>6.1f} "
                    f"{r['median'][0]:>9.2f}/{r['median'][1]:<9.2f} {r['p90'][0]:>8.2f}/{r['p90'][1]:<8.2f} "
                    + " ".join(f"{mem_ours[k]:>5.0f}/{mem_ref[k]:<5.0f}" for k in ("model_mb", "working_mb", "peak_mb")))
            if real:
                (bo, co), (br, cr) = quality(ours.pieces), quality(ref.pieces)
                r["bleu"], r["chrf"] = (bo, br), (co, cr)
                line += f" {bo:>7.2f}/{br:<7.2f} {co:>7.3f}/{cr:<7.3f}"
            print(line, flush=True)

    summary = {"identical_share": round(statistics.mean(r["same"] for r in results.values()), 4)}
    for (threads, beam), r in sorted(results.items()):
        if beam == 2:
            summary[f"latency_ratio_t{threads}"] = round(r["median"][0] / r["median"][1], 3)
            summary[f"working_mb_t{threads}"] = [round(m["working_mb"], 1) for m in r["memory"]]
    if real and (1, 2) in results:
        summary.update(bleu=[round(x, 2) for x in results[(1, 2)]["bleu"]],
                       chrf=[round(x, 4) for x in results[(1, 2)]["chrf"]])
    print(json.dumps(summary))


if __name__ == "__main__":
    main()
