#!/usr/bin/env bash
# The neural translation model: the Marian checkpoint that fetch-models downloaded into
# models/hf/opus-mt-tc-big-en-tr (or, when the hub refuses it, Helsinki-NLP/opus-tatoeba-en-tr,
# fetched here), converted to 8 bits into models/en-tr by tirven-nmt-convert (built here in
# .cache/nmt-convert), with its tokenizer files in models/en-tr-tok.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
say() { printf 'models.d/nmt: %s\n' "$*"; }
files="config.json pytorch_model.bin vocab.json tokenizer_config.json source.spm target.spm"
complete() { for f in $files; do [ -s "models/hf/$1/$f" ] || return 1; done; }

name=opus-mt-tc-big-en-tr
if ! complete $name; then
  say "Helsinki-NLP/$name is not available; trying Helsinki-NLP/opus-tatoeba-en-tr"
  name=opus-tatoeba-en-tr
  if declare -F fetch >/dev/null; then
    for f in $files; do fetch Helsinki-NLP/$name main "$f" "hf/$name/$f" || break; done
  fi
  if ! complete $name; then
    say "no English-Turkish checkpoint is available (skipped); the tests that need models/en-tr skip"
    exit 1
  fi
  say "using Helsinki-NLP/$name instead of Helsinki-NLP/opus-mt-tc-big-en-tr"
fi

src=models/hf/$name
stamp=models/en-tr/.source
if [ -s models/en-tr/model.bin ] && [ "$(cat "$stamp" 2>/dev/null)" = "$name $(sha256sum "$src/pytorch_model.bin" | cut -c1-16)" ]; then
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
echo "$name $(sha256sum "$src/pytorch_model.bin" | cut -c1-16)" > "$stamp"
