"""Writes a converted model whose decoder logits are scripted: with every attention and
feed-forward weight zero, the logit of token j after token a at step t is
    0.02 * (step[t][j] + follow[a][j]) + bias[j]
to about 1e-6, in whole units of the 8-bit weight grid, so that the
quantised model computes it exactly.

    python scripted_model.py OUT_DIR SCRIPT.json
SCRIPT.json: {"tokens": [...], "step": [[...]...], "follow": [[...]...], "bias": [...]}
with "step" one row per step (steps past the last row use the last) and "follow" one
row per previous token; entries are integers in [-127, 127].
"""

import json
import os
import sys

import numpy as np
from ctranslate2.specs import common_spec, transformer_spec

D = 256
STEPS = 200
SPARE = D - 1    # fixes each projection row's 8-bit scale to the grid
SECOND = D - 2   # the second hot dimension of step 0, which starts from a zero embedding


def after_norms(x, norms=3, eps=1e-5):
    for _ in range(norms):
        x = (x - x.mean()) / np.sqrt(x.var() + eps)
    return x


def build(out, script):
    tokens = script["tokens"]
    v = len(tokens)
    assert v + STEPS < SPARE
    step = np.array(script["step"], dtype=np.int64)
    step = np.concatenate([step, np.repeat(step[-1:], STEPS - len(step), axis=0)])
    follow = np.array(script["follow"], dtype=np.int64)
    bias = np.array(script.get("bias", [0.0] * v), dtype=np.float32)

    # One-hot inputs: the previous token in dimension a, the step in dimension v + t.
    eye = np.eye(D, dtype=np.float32)
    embeddings = eye[:v]
    positions = eye[v:v + STEPS].copy()
    positions[0, SECOND] = 1
    # Decoder output after the layer norms: h at the two hot dimensions, c elsewhere,
    # with c / h = -1/127, so its 8-bit form is exactly 127 and -1.
    two_hot = np.zeros(D)
    two_hot[:2] = 1
    h, c = after_norms(two_hot)[[0, 2]]
    grid = 0.02 / (h - c)
    units = np.zeros((v, D))
    units[:, :v] = follow.T
    units[:, v:v + STEPS] = step.T
    units[:, SPARE] = 127
    w = (units * grid).astype(np.float32)
    bias = bias - (c * w.astype(np.float64).sum(axis=1)).astype(np.float32)

    spec = transformer_spec.TransformerSpec.from_config(
        (1, 1), 4, pre_norm=False, activation=common_spec.Activation.SWISH)

    def zero_linear(s, rows, cols):
        s.weight = np.zeros((rows, cols), dtype=np.float32)
        s.bias = np.zeros(rows, dtype=np.float32)

    def unit_norm(s):
        s.gamma = np.ones(D, dtype=np.float32)
        s.beta = np.zeros(D, dtype=np.float32)

    for side in (spec.encoder, spec.decoder):
        side.scale_embeddings = 1.0
        side.position_encodings.encodings = positions
        for layer in side.layer:
            zero_linear(layer.self_attention.linear[0], 3 * D, D)
            zero_linear(layer.self_attention.linear[1], D, D)
            unit_norm(layer.self_attention.layer_norm)
            zero_linear(layer.ffn.linear_0, 8, D)
            zero_linear(layer.ffn.linear_1, D, 8)
            unit_norm(layer.ffn.layer_norm)
    layer = spec.decoder.layer[0]
    zero_linear(layer.attention.linear[0], D, D)
    zero_linear(layer.attention.linear[1], 2 * D, D)
    zero_linear(layer.attention.linear[2], D, D)
    unit_norm(layer.attention.layer_norm)
    spec.encoder.embeddings[0].weight = embeddings
    spec.decoder.embeddings.weight = embeddings + 0  # not aliased with the projection
    spec.decoder.start_from_zero_embedding = True
    spec.decoder.projection.weight = w
    spec.decoder.projection.bias = bias
    spec.config.eos_token = "</s>"
    spec.config.unk_token = "<unk>"
    spec.config.decoder_start_token = "</s>"
    spec.register_source_vocabulary(tokens)
    spec.register_target_vocabulary(tokens)
    spec.validate()
    spec.optimize(quantization="int8")
    os.makedirs(out, exist_ok=True)
    spec.save(out)


if __name__ == "__main__":
    with open(sys.argv[2]) as f:
        build(sys.argv[1], json.load(f))
