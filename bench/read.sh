#!/usr/bin/env bash
# Reading 4724 x 7559 BMP files (24-bit, 1-bit, RLE8) with ReadBmpFile next
# to reading the same files' bytes with `cat FILE > /dev/null`, in one run.
# It builds what it needs (in build-bench/):  bench/read.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/common.sh
bench_targets bmp_reader_bench
bench="$bench_build/bench/bmp_reader_bench"
export LEITERBAHN_BENCH_DIR=${LEITERBAHN_BENCH_DIR:-$(mktemp -d)}
trap 'rm -rf "$LEITERBAHN_BENCH_DIR"' EXIT


for kind in 24Bit 1Bit Rle8; do
  read_ms=$("$bench" --benchmark_filter="^BM_ReadFile_${kind}\$" --benchmark_repetitions="$runs" \
      --benchmark_format=csv 2>/dev/null | awk -F, '/_median"/ { print $3 }')
  file="$LEITERBAHN_BENCH_DIR/bench-$(echo "$kind" | tr 'A-Z' 'a-z').bmp"
  cat_ms=$(for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    cat "$file" >/dev/null
    echo $(( ($(date +%s%N) - start) / 1000 ))
  done | median)
  awk -v kind="$kind" -v r="$read_ms" -v c="$cat_ms" -v b="$(stat -c %s "$file")" 'BEGIN {
    printf "%-6s file %6.1f MB  ReadBmpFile %6.1f ms (%6.1f MB/s of picture)  cat %5.1f ms\n",
      kind, b / 1e6, r, 107.126148 / (r / 1000), c / 1000 }'
done
