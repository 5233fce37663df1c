#!/usr/bin/env bash
# Benchmark of the machine-time estimate: draws the 4724 x 7559 board at
# 1200 dpi (as bench/convert.sh does), converts it with the demo's
# Parameter.ini, then times `leiterbahn-cli --estimate` of the written
# program next to the quiet conversion itself, and prints both time figures
# of the program (at the programmed feeds and with acceleration and stops).
#
#   bench/estimate.sh            # 5 runs
#   RUNS=9 bench/estimate.sh
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
source bench/common.sh
bench_targets leiterbahn-cli draw_pcb_board
bench_work_folder estimate
"$draw" board.bmp "$width" "$height" "$dpi" 1


# Runs the converter with the given arguments, standard output to $1;
# prints the nanoseconds it took.
time_once() {
  local out=$1 start end
  shift
  start=$(now)
  "$cli" "$@" >"$out"
  end=$(now)
  echo "$((end - start))"
}

time_once summary.txt board.bmp >/dev/null   # warm-up, and the summary line
: >convert.txt
: >estimate.txt
for _ in $(seq "$runs"); do
  time_once /dev/null -q board.bmp >>convert.txt
  time_once report.txt --estimate board.gcode >>estimate.txt
done

convert_ns=$(median <convert.txt)
estimate_ns=$(median <estimate.txt)
echo "Board: ${width} x ${height} pixels at ${dpi} dpi; program $(stat -c %s board.gcode) bytes"
echo "Summary: $(cat summary.txt)"
echo "Estimate:"
sed 's/^/  /' report.txt
echo "Median of ${runs} runs:"
awk -v c="$convert_ns" -v e="$estimate_ns" 'BEGIN {
  printf "  conversion (-q)         %7.3f s\n", c / 1e9
  printf "  --estimate              %7.3f s  %4.2f x the conversion\n", e / 1e9, e / c
  printf "Target: the estimate under 2 x the conversion\n"
}'
