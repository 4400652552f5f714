"""Writes a Hugging Face Llama checkpoint (LlamaForCausalLM with a byte-level BPE tokenizer, such as
HuggingFaceTB/SmolLM2-135M-Instruct) as a GGUF file for llama.cpp, with the `gguf` package and
without torch: weights in 16 bits (norms in 32), the tokenizer's vocabulary and merges, its
special tokens and its chat template.

usage: llama_gguf.py CHECKPOINT-FOLDER OUT.gguf
"""
import json
import struct
import sys
from pathlib import Path

import gguf
import numpy as np

DTYPES = {"BF16": np.uint16, "F16": np.float16, "F32": np.float32}


def tensors(path: Path):
    """(name, float32 array) of a .safetensors file, in file order."""
    with path.open("rb") as f:
        (n,) = struct.unpack("<Q", f.read(8))
        header = json.loads(f.read(n))
        data = f.read()
    header.pop("__metadata__", None)
    for name, info in sorted(header.items(), key=lambda kv: kv[1]["data_offsets"][0]):
        begin, end = info["data_offsets"]
        a = np.frombuffer(data[begin:end], dtype=DTYPES[info["dtype"]]).reshape(info["shape"])
        if info["dtype"] == "BF16":
            a = (a.astype(np.uint32) << 16).view(np.float32)
        yield name, a.astype(np.float32)


def rotary_rows(w: np.ndarray, heads: int) -> np.ndarray:
    """Query or key rows from the checkpoint's rotary layout (two halves per head) to llama.cpp's
    (pairs side by side)."""
    return w.reshape(heads, 2, w.shape[0] // heads // 2, *w.shape[1:]).swapaxes(1, 2).reshape(w.shape)


def vocabulary(folder: Path, size: int):
    """Tokens and their types, by id; ids the tokenizer leaves out become padding tokens."""
    tok = json.loads((folder / "tokenizer.json").read_text(encoding="utf-8"))
    tokens = [f"[PAD{i}]" for i in range(size)]
    types = [gguf.TokenType.UNUSED] * size
    for text, i in tok["model"]["vocab"].items():
        tokens[i], types[i] = text, gguf.TokenType.NORMAL
    for added in tok.get("added_tokens", []):
        i = added["id"]
        tokens[i] = added["content"]
        types[i] = gguf.TokenType.CONTROL if added.get("special") else gguf.TokenType.USER_DEFINED
    return tokens, types


def main(folder: Path, out: Path) -> None:
    cfg = json.loads((folder / "config.json").read_text())
    if cfg.get("architectures") != ["LlamaForCausalLM"]:
        sys.exit(f"{folder}: not a LlamaForCausalLM checkpoint")
    heads, kv_heads, layers = cfg["num_attention_heads"], cfg["num_key_value_heads"], cfg["num_hidden_layers"]
    w = gguf.GGUFWriter(str(out), gguf.MODEL_ARCH_NAMES[gguf.MODEL_ARCH.LLAMA])
    w.add_name(folder.name)
    w.add_context_length(cfg["max_position_embeddings"])
    w.add_embedding_length(cfg["hidden_size"])
    w.add_block_count(layers)
    w.add_feed_forward_length(cfg["intermediate_size"])
    w.add_head_count(heads)
    w.add_head_count_kv(kv_heads)
    w.add_rope_dimension_count(cfg["hidden_size"] // heads)
    w.add_rope_freq_base(float(cfg["rope_theta"]))
    w.add_layer_norm_rms_eps(cfg["rms_norm_eps"])
    w.add_vocab_size(cfg["vocab_size"])
    w.add_file_type(gguf.LlamaFileType.MOSTLY_F16)

    tokens, types = vocabulary(folder, cfg["vocab_size"])
    w.add_tokenizer_model("gpt2")
    w.add_tokenizer_pre("smollm")
    w.add_token_list(tokens)
    w.add_token_types(types)
    special = gguf.SpecialVocab(folder, load_merges=True, n_vocab=len(tokens))
    if not special.merges:
        sys.exit(f"{folder}: the tokenizer has no merges")
    special.add_to_gguf(w)

    names = gguf.get_tensor_name_map(gguf.MODEL_ARCH.LLAMA, layers)
    for name, a in tensors(folder / "model.safetensors"):
        if name.endswith("q_proj.weight"):
            a = rotary_rows(a, heads)
        elif name.endswith("k_proj.weight"):
            a = rotary_rows(a, kv_heads)
        target = names.get_name(name, try_suffixes=(".weight", ".bias"))
        if target is None:
            sys.exit(f"{folder}: no GGUF name for the tensor {name}")
        w.add_tensor(target, a if a.ndim == 1 else a.astype(np.float16))

    w.write_header_to_file()
    w.write_kv_data_to_file()
    w.write_tensors_to_file()
    w.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(Path(sys.argv[1]), Path(sys.argv[2]))
