#!/usr/bin/env bash
# Drawing gerbv's hellboard front layer at 1200 dpi: our drawing into the
# classes (gerber_draw, the child process of a run included) beside
# `gerbv -x png` of the same layer at the same resolution, each run five
# times; prints every run's wall time and peak memory (GNU time's maximum
# resident set, which covers the child that draws).
#   bench/gerber.sh [LAYER.gbr] [DPI]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
layer=${1:-/usr/share/doc/gerbv/examples/hellboard/hellboard.front.gbr}
layer_dpi=${2:-1200}
bench_targets gerber_draw
bench_work_folder gerber
for run in 1 2 3 4 5; do
  /usr/bin/time -f "leiterbahn: %e s, %M KiB" "$bench_build/bench/gerber_draw" "$layer" "$layer_dpi"
  /usr/bin/time -f "gerbv -x png: %e s, %M KiB" gerbv -x png -D "$layer_dpi" -B 0 -o layer.png "$layer" 2>&1 |
    grep -v '^$' | grep -v 'WARNING' || true
done
