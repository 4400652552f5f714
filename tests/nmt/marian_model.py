"""Writes a Marian model with random weights, fixed by a seed.

--hf DIR   a Hugging Face checkpoint: config.json, vocab.json and the weights
           (model.safetensors, or pytorch_model.bin with --torch)
--ct2 DIR  the converted folder, made with the reference's specification API
"""

import argparse
import json
import math
import os
import pickle
import sys
import zipfile

import numpy as np


def vocabulary(size):
    # The layout of OPUS-MT vocabularies: end and unknown first, "<pad>" last.
    words = ["</s>", "<unk>", ">>tur<<"]
    words += ["\u2581w%d" % i for i in range(size - len(words) - 1)]
    return words + ["<pad>"]


def sinusoids(positions, dim):
    # The table of transformers' MarianSinusoidalPositionalEmbedding.
    pos = np.arange(positions, dtype=np.float64)[:, None]
    rate = np.power(10000, 2 * (np.arange(dim) // 2) / dim)
    enc = pos / rate
    out = np.zeros((positions, dim), dtype=np.float64)
    half = dim // 2 + dim % 2
    out[:, :half] = np.sin(enc[:, 0::2])
    out[:, half:] = np.cos(enc[:, 1::2])
    return out.astype(np.float32)


def random_weights(args):
    rng = np.random.default_rng(args.seed)
    d, f, v = args.d_model, args.ffn, args.vocab

    def mat(rows, cols, std):
        return (rng.standard_normal((rows, cols)) * std).astype(np.float32)

    def vec(n, mean=0.0, std=0.1):
        return (mean + rng.standard_normal(n) * std).astype(np.float32)

    w = {"model.shared.weight": mat(v, d, args.embedding_std)}

    def linear(name, rows, cols):
        w[name + ".weight"] = mat(rows, cols, args.std / math.sqrt(cols))
        w[name + ".bias"] = vec(rows)

    def norm(name):
        w[name + ".weight"] = vec(d, 1.0)
        w[name + ".bias"] = vec(d)

    for side, layers in (("encoder", args.encoder_layers), ("decoder", args.decoder_layers)):
        for i in range(layers):
            p = "model.%s.layers.%d." % (side, i)
            attentions = ["self_attn"] + (["encoder_attn"] if side == "decoder" else [])
            for a in attentions:
                for proj in ("q_proj", "k_proj", "v_proj", "out_proj"):
                    linear(p + a + "." + proj, d, d)
                norm(p + a + "_layer_norm")
            linear(p + "fc1", f, d)
            linear(p + "fc2", d, f)
            norm(p + "final_layer_norm")
    bias = np.zeros((1, v), dtype=np.float32)
    if args.final_bias:
        bias[0] = vec(v, std=1.0)
    bias[0, 0] += args.end_bias
    w["final_logits_bias"] = bias
    if getattr(args, "own_tables", False):  # other callers pass arguments without it
        # Tables of their own, as some checkpoints hold them: the encoder's embeddings named
        # rather than shared, an output projection and position tables.
        w["model.encoder.embed_tokens.weight"] = w.pop("model.shared.weight")
        w["lm_head.weight"] = mat(v, d, args.embedding_std)
        for side in ("encoder", "decoder"):
            w["model.%s.embed_positions.weight" % side] = mat(args.positions, d, 1.0)
    return w


def hf_config(args):
    v = args.vocab
    return {
        "architectures": ["MarianMTModel"],
        "model_type": "marian",
        "activation_function": "swish",
        "d_model": args.d_model,
        "encoder_layers": args.encoder_layers,
        "decoder_layers": args.decoder_layers,
        "encoder_attention_heads": args.heads,
        "decoder_attention_heads": args.heads,
        "encoder_ffn_dim": args.ffn,
        "decoder_ffn_dim": args.ffn,
        "vocab_size": v,
        "decoder_vocab_size": v,
        "max_position_embeddings": args.positions,
        "scale_embedding": True,
        "share_encoder_decoder_embeddings": True,
        "static_position_embeddings": True,
        "normalize_embedding": False,
        "pad_token_id": v - 1,
        "eos_token_id": 0,
        "decoder_start_token_id": v - 1,
        "torch_dtype": "float32",
    }


class _Storage:
    def __init__(self, array):
        self.array = array


def _torch_globals():
    # Stand-ins of the torch objects that a state dict pickle names.
    import types

    torch = types.ModuleType("torch")
    utils = types.ModuleType("torch._utils")

    def _rebuild_tensor_v2(*a):
        raise NotImplementedError

    _rebuild_tensor_v2.__module__ = "torch._utils"
    _rebuild_tensor_v2.__qualname__ = "_rebuild_tensor_v2"
    utils._rebuild_tensor_v2 = _rebuild_tensor_v2

    class FloatStorage:
        pass

    FloatStorage.__module__ = "torch"
    FloatStorage.__qualname__ = "FloatStorage"
    torch.FloatStorage = FloatStorage
    torch._utils = utils
    sys.modules["torch"] = torch
    sys.modules["torch._utils"] = utils
    return _rebuild_tensor_v2, FloatStorage


def write_torch(path, weights):
    # The zip layout of torch.save: archive/data.pkl and one file per storage.
    import collections

    rebuild, storage_type = _torch_globals()

    class Tensor:
        def __init__(self, key, array):
            self.key, self.array = key, array

        def __reduce__(self):
            a = self.array
            strides = tuple(s // 4 for s in a.strides)
            return (rebuild, (_Storage((self.key, a)), 0, a.shape, strides, False, collections.OrderedDict()))

    class Pickler(pickle.Pickler):
        def persistent_id(self, obj):
            if isinstance(obj, _Storage):
                key, a = obj.array
                return ("storage", storage_type, key, "cpu", a.size)
            return None

    state = collections.OrderedDict()
    for i, (name, a) in enumerate(weights.items()):
        state[name] = Tensor(str(i), np.ascontiguousarray(a))
    import io

    buf = io.BytesIO()
    Pickler(buf, protocol=2).dump(state)
    # The stand-ins must not look like torch to the reference's specification API.
    del sys.modules["torch"], sys.modules["torch._utils"]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as z:
        z.writestr("archive/data.pkl", buf.getvalue())
        for t in state.values():
            z.writestr("archive/data/" + t.key, t.array.tobytes())
        z.writestr("archive/version", "3\n")


def write_hf(out, args, weights, words):
    from safetensors.numpy import save_file

    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "config.json"), "w") as f:
        json.dump(hf_config(args), f, indent=2)
    with open(os.path.join(out, "vocab.json"), "w") as f:
        json.dump({w: i for i, w in enumerate(words)}, f, ensure_ascii=False, indent=2)
    if args.torch:
        write_torch(os.path.join(out, "pytorch_model.bin"), weights)
    else:
        save_file(weights, os.path.join(out, "model.safetensors"))


def write_ct2(out, args, weights, words, quantization):
    # What the reference's Marian converter does, without torch and transformers.
    from ctranslate2.specs import common_spec, transformer_spec

    spec = transformer_spec.TransformerSpec.from_config(
        (args.encoder_layers, args.decoder_layers),
        args.heads,
        pre_norm=False,
        activation=common_spec.Activation.SWISH,
        layernorm_embedding=False,
    )
    w = weights
    positions = sinusoids(args.positions, args.d_model)

    def linear(s, name):
        s.weight = w[name + ".weight"]
        s.bias = w[name + ".bias"]

    def fused(s, names):
        s.weight = np.concatenate([w[n + ".weight"] for n in names])
        s.bias = np.concatenate([w[n + ".bias"] for n in names])

    def norm(s, name):
        s.gamma = w[name + ".weight"]
        s.beta = w[name + ".bias"]

    def attention(s, p, self_attention):
        q, k, v = (p + "." + x for x in ("q_proj", "k_proj", "v_proj"))
        if self_attention:
            fused(s.linear[0], [q, k, v])
        else:
            fused(s.linear[0], [q])
            fused(s.linear[1], [k, v])
        linear(s.linear[-1], p + ".out_proj")

    shared = "model.shared.weight" if "model.shared.weight" in w else "model.encoder.embed_tokens.weight"
    vocab = w[shared][:-1]
    for side, s in (("encoder", spec.encoder), ("decoder", spec.decoder)):
        s.scale_embeddings = math.sqrt(args.d_model)
        s.position_encodings.encodings = w.get("model.%s.embed_positions.weight" % side, positions)
        emb = s.embeddings[0] if side == "encoder" else s.embeddings
        emb.weight = vocab
        for i, layer in enumerate(s.layer):
            p = "model.%s.layers.%d." % (side, i)
            attention(layer.self_attention, p + "self_attn", True)
            norm(layer.self_attention.layer_norm, p + "self_attn_layer_norm")
            if side == "decoder":
                attention(layer.attention, p + "encoder_attn", False)
                norm(layer.attention.layer_norm, p + "encoder_attn_layer_norm")
            linear(layer.ffn.linear_0, p + "fc1")
            linear(layer.ffn.linear_1, p + "fc2")
            norm(layer.ffn.layer_norm, p + "final_layer_norm")
    spec.decoder.start_from_zero_embedding = True
    spec.decoder.projection.weight = w["lm_head.weight"][:-1] if "lm_head.weight" in w else vocab
    bias = w["final_logits_bias"][0]
    if np.count_nonzero(bias):
        spec.decoder.projection.bias = bias[:-1]
    spec.config.eos_token = "</s>"
    spec.config.unk_token = "<unk>"
    spec.config.decoder_start_token = "</s>"
    spec.register_source_vocabulary(words[:-1])
    spec.register_target_vocabulary(words[:-1])
    spec.validate()
    spec.optimize(quantization=quantization)
    os.makedirs(out, exist_ok=True)
    spec.save(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--hf")
    ap.add_argument("--ct2")
    ap.add_argument("--quantization", default="int8")
    ap.add_argument("--torch", action="store_true")
    ap.add_argument("--encoder-layers", type=int, default=2)
    ap.add_argument("--decoder-layers", type=int, default=2)
    ap.add_argument("--d-model", type=int, default=64)
    ap.add_argument("--heads", type=int, default=4)
    ap.add_argument("--ffn", type=int, default=128)
    ap.add_argument("--vocab", type=int, default=120)
    ap.add_argument("--positions", type=int, default=256)
    ap.add_argument("--std", type=float, default=1.0)
    ap.add_argument("--embedding-std", type=float, default=1.0)
    ap.add_argument("--final-bias", action="store_true")
    ap.add_argument("--own-tables", action="store_true", help="embed_tokens, lm_head and position tables")
    ap.add_argument("--end-bias", type=float, default=0.0, help="added to the end token's output bias")
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    weights = random_weights(args)
    words = vocabulary(args.vocab)
    if args.hf:
        write_hf(args.hf, args, weights, words)
    if args.ct2:
        write_ct2(args.ct2, args, weights, words, args.quantization)


if __name__ == "__main__":
    main()
