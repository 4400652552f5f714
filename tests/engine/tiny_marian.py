"""Writes a converted Marian model with random weights whose vocabulary is the keys of a vocab.json.

usage: tiny_marian.py VOCAB_JSON OUT_DIR [--seed N] [--end-bias X]
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "nmt"))
import marian_model  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("vocab")
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--end-bias", type=float, default=4.0)
    a = ap.parse_args()
    with open(a.vocab, encoding="utf-8") as f:
        pieces = json.load(f)
    # The layout of OPUS-MT vocabularies: end and unknown first, "<pad>" last.
    words = ["</s>", "<unk>"] + sorted(set(pieces) - {"</s>", "<unk>", "<pad>"}) + ["<pad>"]
    args = argparse.Namespace(
        seed=a.seed, end_bias=a.end_bias, vocab=len(words), d_model=64, heads=4, ffn=128,
        encoder_layers=2, decoder_layers=2, positions=256, std=1.0, embedding_std=1.0, final_bias=True,
    )
    marian_model.write_ct2(a.out, args, marian_model.random_weights(args), words, "int8")


if __name__ == "__main__":
    main()
