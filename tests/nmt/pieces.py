"""Source pieces of English sentences for the translator: ">>tur<<" when the vocabulary has
it, the SentencePiece pieces of the sentence, "</s>".

    python pieces.py TOK_DIR < sentences.txt > pieces.json
"""

import json
import os
import sys

import sentencepiece


def main():
    tok = sys.argv[1]
    sp = sentencepiece.SentencePieceProcessor(model_file=os.path.join(tok, "source.spm"))
    with open(os.path.join(tok, "vocab.json"), encoding="utf-8") as f:
        prefix = [">>tur<<"] if ">>tur<<" in json.load(f) else []
    lines = sys.stdin.read().splitlines()
    json.dump([prefix + sp.encode(line, out_type=str) + ["</s>"] for line in lines], sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
