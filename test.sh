#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and
# runs every test. A build that fails stops the script; a test run that
# fails does not keep the later ones from running, and the script ends
# naming every one that failed.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages clang libclang-rt-dev

jobs=$(nproc 2>/dev/null || echo 2)
failed=()
run_tests() {
  local name=$1
  shift
  "$@" || failed+=("$name")
}

# A build folder of its own, so that its settings never reach run.sh's build.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEITERBAHN_WERROR=ON
cmake --build build-test --parallel "$jobs"
run_tests "ctest build-test" ctest --test-dir build-test --output-on-failure --parallel "$jobs"

# The core, the converter and their tests again under the address and
# undefined-behaviour sanitizers; any report fails the run.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEITERBAHN_SANITIZE=ON \
  -DLEITERBAHN_BUILD_BENCH=OFF -DLEITERBAHN_BUILD_UI=OFF
cmake --build build-sanitize --parallel "$jobs"
run_tests "ctest build-sanitize" ctest --test-dir build-sanitize --output-on-failure --parallel "$jobs"

# A short fuzzing run of each libFuzzer target.
run_tests "fuzzing bmp_reader" tests/fuzz/run.sh 20 bmp_reader
run_tests "fuzzing the other targets" tests/fuzz/run.sh 10 format_fixed integer_value parameter_file gcode_replay estimate

if [ ${#failed[@]} -gt 0 ]; then
  printf 'failed: %s\n' "${failed[@]}" >&2
  exit 1
fi
