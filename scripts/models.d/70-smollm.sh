#!/usr/bin/env bash
# The quality mode's test model: HuggingFaceTB/SmolLM2-135M-Instruct (models/hf/SmolLM2-135M-Instruct,
# fetched through scripts/models.txt) written as GGUF by tests/engine/llama_gguf.py into models/llm-test.
# A stamp holds the digests of the weights and of the converter: nothing is done while they match.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
say() { printf 'models.d/smollm: %s\n' "$*"; }
src=models/hf/SmolLM2-135M-Instruct
out=models/llm-test/SmolLM2-135M-Instruct-f16.gguf
for f in config.json tokenizer.json tokenizer_config.json model.safetensors; do
  [ -s "$src/$f" ] || { say "$src/$f is missing (skipped); the tests against the real server skip"; exit 1; }
done
sum="$(sha256sum "$src/model.safetensors" | cut -c1-16) $(sha256sum tests/engine/llama_gguf.py | cut -c1-16)"
stamp=models/llm-test/.source
if [ -s "$out" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$sum" ]; then
  exit 0
fi
say "writing $out"
mkdir -p models/llm-test
.venv/bin/python tests/engine/llama_gguf.py "$src" "$out.part"
mv "$out.part" "$out"
echo "$sum" > "$stamp"
