"""A Marian checkpoint with random weights and the shapes of OPUS-MT tc-big (or smaller), with
SentencePiece tokenizers trained on the benchmark data, for measuring without the real model:

    python random_model.py OUT_DIR [--shape tc-big|mid] [--data FILE] [--end-bias B] [--seed N]

Writes OUT_DIR/hf (config.json, vocab.json, model.safetensors) and OUT_DIR/tok (source.spm,
target.spm, vocab.json); convert OUT_DIR/hf with tirven-nmt-convert. The vocabulary is the
trained pieces filled up to the model's size, as in the real model's layout.
"""

import argparse
import io
import json
import math
import os
import sys

import sentencepiece
from sentencepiece import sentencepiece_model_pb2

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "nmt"))
import marian_model  # noqa: E402

SHAPES = {
    "tc-big": dict(d_model=1024, encoder_layers=6, decoder_layers=6, heads=16, ffn=4096, vocab=57059, positions=1024),
    "mid": dict(d_model=512, encoder_layers=6, decoder_layers=6, heads=8, ffn=2048, vocab=32000, positions=512),
}
# The end token's bias of each shape, for outputs of about 20 pieces (the median over the 36
# subtitle lines of bench/ocr/make_strips.py with the program's search settings, seed 1: 22 for
# tc-big, 23 for mid; 15 to 16 for mid with seeds 2 and 3). The lengths fall steeply with the bias:
# for mid, 5.5 gives a median of 58 pieces and 6.5 one piece.
END_BIAS = {"tc-big": 5.9, "mid": 5.8}


def train(sentences, size):
    out = io.BytesIO()
    sentencepiece.SentencePieceTrainer.train(sentence_iterator=iter(sentences), model_writer=out, vocab_size=size,
                                             model_type="unigram", character_coverage=1.0, hard_vocab_limit=False)
    return out.getvalue()


CONSONANTS = "bcçdfghjklmnprsştvyz"
VOWELS = "aeıioöuü"


def filler_pieces(count, taken):
    """count distinct pieces of Turkish letters (two syllables, then a syllable and a consonant),
    every other one starting a word, none of them in taken."""
    syllables = [c + v for c in CONSONANTS for v in VOWELS]
    bodies = [a + b for a in syllables for b in syllables] + [a + c for a in syllables for c in CONSONANTS]
    out = [p for body in bodies for p in ("\u2581" + body, body) if p not in taken]
    if len(out) < count:
        raise SystemExit("not enough filler pieces: %d of %d" % (len(out), count))
    return out[:count]


def with_pieces(model, pieces):
    """The SentencePiece model with pieces added at the lowest score: decoding joins them as it
    joins the trained pieces, encoding never picks them."""
    proto = sentencepiece_model_pb2.ModelProto()
    proto.ParseFromString(model)
    for piece in pieces:
        p = proto.pieces.add()
        p.piece = piece
        p.score = -1000.0
        p.type = sentencepiece_model_pb2.ModelProto.SentencePiece.NORMAL
    return proto.SerializeToString()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--shape", default="tc-big", choices=sorted(SHAPES))
    ap.add_argument("--data", default=os.path.join(TOP, "..", "shared", "data", "tatoeba-eng-tur", "sample.tsv"))
    ap.add_argument("--end-bias", type=float, help="default: the shape's (END_BIAS)")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    with open(args.data, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    tok = os.path.join(args.out, "tok")
    os.makedirs(tok, exist_ok=True)
    models = {"source.spm": train([r[0] for r in rows], 2000), "target.spm": train([t for r in rows for t in r[1:]], 2000)}
    words = ["</s>", "<unk>", ">>tur<<"]
    for data in models.values():
        sp = sentencepiece.SentencePieceProcessor(model_proto=data)
        words += [sp.id_to_piece(i) for i in range(sp.get_piece_size()) if not sp.is_control(i) and not sp.is_unknown(i)]
    words = list(dict.fromkeys(words))
    shape = SHAPES[args.shape]
    fillers = filler_pieces(shape["vocab"] - 1 - len(words), set(words))
    words += fillers + ["<pad>"]
    # The fillers are target pieces too, so that an output made of them reads as words of subtitle
    # length ("kalesi mozu ..."), not as one unbreakable run of unknown pieces.
    models["target.spm"] = with_pieces(models["target.spm"], fillers)
    for name, data in models.items():
        with open(os.path.join(tok, name), "wb") as f:
            f.write(data)
    end_bias = END_BIAS[args.shape] if args.end_bias is None else args.end_bias
    # A logit is the sum of d_model products of a normalised state and an embedding: embeddings
    # scaled by 1/sqrt(d_model) give the logits the same spread at every width, so that the end
    # bias means the same in every shape (with tc-big's 0.05 at 512 wide, every output ended after
    # one piece).
    embedding_std = 0.05 * math.sqrt(1024 / shape["d_model"])
    model_args = argparse.Namespace(**shape, std=1.0, embedding_std=embedding_std, final_bias=False, end_bias=end_bias,
                                    seed=args.seed, torch=False)
    weights = marian_model.random_weights(model_args)
    # The end token's row is zero, so that its logit is the end bias alone: an output ends when
    # the repetition penalty has worn the best other logits down below it, after about 20 pieces
    # (median, with the default bias) and at lengths spread like subtitles'. With a random row
    # most outputs end at once and some never, by the row's angle to the sentence's states.
    weights["model.shared.weight"][words.index("</s>")] = 0
    marian_model.write_hf(os.path.join(args.out, "hf"), model_args, weights, words)
    with open(os.path.join(tok, "vocab.json"), "w", encoding="utf-8") as f:
        json.dump({w: i for i, w in enumerate(words)}, f, ensure_ascii=False)
    # The mark of a random model, whose translations mean nothing against references.
    with open(os.path.join(tok, "random_model.json"), "w", encoding="utf-8") as f:
        json.dump({"shape": args.shape, "end_bias": end_bias, "seed": args.seed}, f)


if __name__ == "__main__":
    main()
