#!/usr/bin/env bash
# Generate against its floor: the time Generate takes for the 1200-dpi board
# and for the alternating worst case, next to copying the same output with
# 128-byte writes (dd ibs=64K obs=128), all in one run. It builds what it
# needs (in build-bench/):  bench/generate.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
source bench/common.sh
bench_targets generate_bench
bench="$bench_build/bench/generate_bench"
export LEITERBAHN_BENCH_DIR=${LEITERBAHN_BENCH_DIR:-$(mktemp -d)}
trap 'rm -rf "$LEITERBAHN_BENCH_DIR"' EXIT


for name in Board Alternating BoardPaths AlternatingPaths; do
  lower=$(echo "$name" | tr 'A-Z' 'a-z')
  generate_ms=$("$bench" --benchmark_filter="^BM_Generate_${name}\$" --benchmark_repetitions="$runs" \
      --benchmark_min_time=0 --benchmark_format=csv 2>/dev/null |
    awk -F, '/_median"/ { print $3 }')
  out="$LEITERBAHN_BENCH_DIR/bench-$lower.gcode"
  bytes=$(stat -c %s "$out")
  dd_ms=$(for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    dd if="$out" of="$out.copy" ibs=64K obs=128 status=none
    echo $(( ($(date +%s%N) - start) / 1000 ))
  done | median)
  awk -v name="$name" -v g="$generate_ms" -v d="$dd_ms" -v b="$bytes" 'BEGIN {
    printf "%-12s output %.1f MB  Generate %.1f ms (%.1f MB/s)  dd obs=128 %.1f ms  ratio %.2f\n",
      name, b / 1e6, g, b / 1e3 / g, d / 1000, g / (d / 1000) }'
done
