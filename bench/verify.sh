#!/usr/bin/env bash
# Benchmark of --verify on the large board: draws the 4724 x 7559 board at
# 1200 dpi (100 x 160 mm) as bench/convert.sh does, then measures the
# conversion alone, the conversion with --verify and a --replay --verify of
# the written program, and prints the median wall times and peak memory
# next to the targets: the replay's share under the conversion's own time
# (so convert + verify stays under 2 x), peak under 2.5 x the 24-bit picture.
#
#   bench/verify.sh            # 5 runs
#   RUNS=9 bench/verify.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages time

runs=${RUNS:-5}
source bench/common.sh
bench_targets leiterbahn-cli draw_pcb_board
bench_work_folder bench
"$draw" board.bmp "$width" "$height" "$dpi" 1


# One run of the converter with the given arguments, its standard output into
# report.txt: prints "<nanoseconds> <peak kB>".
run_once() {
  local start end
  start=$(now)
  /usr/bin/time -v -o time.txt "$cli" "$@" >report.txt
  end=$(now)
  echo "$((end - start)) $(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)"
}

run_once -q board.bmp >/dev/null  # warm-up: page cache, first allocation
: >convert.txt
: >verify.txt
: >replay.txt
for _ in $(seq "$runs"); do
  run_once -q board.bmp >>convert.txt
  run_once -q --verify board.bmp >>verify.txt
  run_once --replay board.gcode --verify board.bmp >>replay.txt
done

picture_bytes=$((width * height * 3))
convert_ns=$(cut -d' ' -f1 convert.txt | median)
verify_ns=$(cut -d' ' -f1 verify.txt | median)
verify_kb=$(cut -d' ' -f2 verify.txt | median)
replay_ns=$(cut -d' ' -f1 replay.txt | median)
replay_kb=$(cut -d' ' -f2 replay.txt | median)

echo "Board: ${width} x ${height} pixels at ${dpi} dpi, 24-bit picture ${picture_bytes} bytes"
echo "Program: $(stat -c %s board.gcode) bytes; $(cat report.txt)"
echo "Median of ${runs} runs:"
awk -v c="$convert_ns" -v v="$verify_ns" -v vkb="$verify_kb" -v r="$replay_ns" -v rkb="$replay_kb" \
    -v pic="$picture_bytes" 'BEGIN {
  printf "  convert -q                  %7.3f s\n", c / 1e9
  printf "  convert -q --verify         %7.3f s  %4.2f x convert  peak %7.1f MiB  %4.2f x picture\n",
         v / 1e9, v / c, vkb / 1024, vkb * 1024 / pic
  printf "  --replay --verify (load + check, no writing)\n"
  printf "                              %7.3f s  %4.2f x convert  peak %7.1f MiB  %4.2f x picture\n",
         r / 1e9, r / c, rkb / 1024, rkb * 1024 / pic
  printf "Targets: convert --verify under 2 x convert, peak under 2.5 x the picture (%.1f MiB)\n", 2.5 * pic / 1048576
}'
