#!/usr/bin/env bash
# The neural translation model: the Marian checkpoint of Helsinki-NLP/opus-mt-tc-big-en-tr in
# models/hf/opus-mt-tc-big-en-tr (or, when the hub refuses it, Helsinki-NLP/opus-tatoeba-en-tr),
# converted to 8 bits into models/en-tr by tirven-nmt-convert (built here in .cache/nmt-convert),
# with its tokenizer files in models/en-tr-tok.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
say() { printf 'models.d/nmt: %s\n' "$*"; }
files="config.json vocab.json tokenizer_config.json source.spm target.spm"
# weights <name>: the weights file of a downloaded checkpoint
weights() { for w in model.safetensors pytorch_model.bin; do [ -s "models/hf/$1/$w" ] && { echo "$w"; return 0; }; done; return 1; }
complete() { for f in $files; do [ -s "models/hf/$1/$f" ] || return 1; done; weights "$1" >/dev/null; }
# get <name>: the checkpoint's files from the hub, the weights as safetensors where the hub has them
get() {
  declare -F fetch >/dev/null || return 1
  for f in $files; do [ -s "models/hf/$1/$f" ] || fetch "Helsinki-NLP/$1" main "$f" "hf/$1/$f" || return 1; done
  weights "$1" >/dev/null && return 0
  local w
  w=$(tree_json "Helsinki-NLP/$1" main | jq -r 'if any(.[]; .path == "model.safetensors") then "model.safetensors" else "pytorch_model.bin" end') || return 1
  fetch "Helsinki-NLP/$1" main "$w" "hf/$1/$w"
}

name=opus-mt-tc-big-en-tr
if ! { get $name && complete $name; }; then
  say "Helsinki-NLP/$name is not available; trying Helsinki-NLP/opus-tatoeba-en-tr"
  name=opus-tatoeba-en-tr
  if ! { get $name && complete $name; }; then
    say "no English-Turkish checkpoint is available (skipped); the tests that need models/en-tr skip"
    exit 1
  fi
  say "using Helsinki-NLP/$name instead of Helsinki-NLP/opus-mt-tc-big-en-tr"
fi

src=models/hf/$name
sum=$(sha256sum "$src/$(weights $name)" | cut -c1-16)
stamp=models/en-tr/.source
if [ -s models/en-tr/model.bin ] && [ "$(cat "$stamp" 2>/dev/null)" = "$name $sum" ]; then
  exit 0
fi
say "building the converter"
cmake -S . -B .cache/nmt-convert -G Ninja -DTIRVEN_ONLY=nmt -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build .cache/nmt-convert --target tirven-nmt-convert >/dev/null
say "converting $src to models/en-tr (int8)"
rm -rf models/en-tr.part
.cache/nmt-convert/src/nmt/tirven-nmt-convert "$src" models/en-tr.part
rm -rf models/en-tr
mv models/en-tr.part models/en-tr
mkdir -p models/en-tr-tok
cp "$src/source.spm" "$src/target.spm" "$src/vocab.json" models/en-tr-tok/
echo "$name $sum" > "$stamp"
