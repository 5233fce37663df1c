#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while on a copy
# of its seed corpus (tests/fuzz/corpus/<target>), so that the checked-in
# corpus stays as it is. Any crash, sanitizer report or leak fails the run;
# the input that caused it is kept in build-fuzz/findings/.
#   tests/fuzz/run.sh [seconds per target] [target ...]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(bmp_reader)

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DLEITERBAHN_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --parallel "$(nproc 2>/dev/null || echo 2)"

mkdir -p build-fuzz/findings
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  cp -r "tests/fuzz/corpus/$target/." "$work/"
  echo "fuzzing $target for ${seconds}s"
  if ! build-fuzz/tests/fuzz/${target}_fuzz -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=8192 \
      -artifact_prefix="build-fuzz/findings/${target}-" -print_final_stats=1 "$work" \
      >"build-fuzz/${target}.log" 2>&1; then
    tail -n 40 "build-fuzz/${target}.log"
    echo "fuzzing $target found a fault; the input is in build-fuzz/findings/" >&2
    rm -rf "$work"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^Done' "build-fuzz/${target}.log" || true
  rm -rf "$work"
done
