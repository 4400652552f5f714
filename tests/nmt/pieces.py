"""Source pieces of English sentences for the translator: ">>tur<<" when the vocabulary has
it, the SentencePiece pieces of the sentence, "</s>".

    python pieces.py TOK_DIR < sentences.txt > pieces.json
"""

import json
import os
import sys

import sentencepiece


def source_pieces(tok, sentences):
    """The piece lists of the sentences with the tokenizer files of TOK_DIR."""
    sp = sentencepiece.SentencePieceProcessor(model_file=os.path.join(tok, "source.spm"))
    with open(os.path.join(tok, "vocab.json"), encoding="utf-8") as f:
        prefix = [">>tur<<"] if ">>tur<<" in json.load(f) else []
    return [prefix + sp.encode(s, out_type=str) + ["</s>"] for s in sentences]


def main():
    json.dump(source_pieces(sys.argv[1], sys.stdin.read().splitlines()), sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
