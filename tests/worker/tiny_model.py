"""Writes a converted translation model with random weights over the pieces of a tokenizer folder.

    python tiny_model.py TOKENIZER_DIR MODEL_DIR
"""

import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "nmt"))
import marian_model  # noqa: E402


def main():
    tok_dir, out = sys.argv[1], sys.argv[2]
    with open(os.path.join(tok_dir, "vocab.json"), encoding="utf-8") as f:
        pieces = json.load(f)
    first = ["</s>", "<unk>", ">>tur<<"]
    words = first + sorted(p for p in pieces if p not in first + ["<pad>"]) + ["<pad>"]
    marian_model.vocabulary = lambda size: words
    sys.argv = [sys.argv[0], "--ct2", out, "--vocab", str(len(words)), "--end-bias", "2", "--seed", "7"]
    marian_model.main()


if __name__ == "__main__":
    main()
