#!/usr/bin/env bash
# Isolation rings against the raster, side by side in one run, on the 4724 x
# 7559 board of bench/convert.sh (and the demo board for the figures): the
# conversion's median wall time and peak memory (maximum resident set, with
# the summary) for the classic raster, the raster of the inverted picture
# (the free area burned) and one, two and three rings of 0.1 mm, and each
# program's lines, bytes and estimated machine time at the demo's machine
# values. The board holds a few pairs of copper closer than 0.1 mm, so its
# rings are written with --accept-narrow-gaps. The classes of the board,
# the size the memory is compared with, take a bit per pixel.
#
# Ceiling: the median of two rings on the large board within
# RINGS_CEILING seconds (2 unless set); the script fails when it is missed.
#
#   bench/rings.sh                  # 5 runs of each
#   RUNS=9 BOARDS=large bench/rings.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages time

runs=${RUNS:-5}
ceiling=${RINGS_CEILING:-2}
missed=0
source bench/common.sh
bench_targets leiterbahn-cli draw_pcb_board
demo_picture="$PWD/demo/PCB-Demo.bmp"
bench_work_folder rings
cp "$demo_picture" demo.bmp

# name|options
configurations=(
  "raster|"
  "raster of the free area (--invert)|--invert"
  "1 ring|--isolation 1 --accept-narrow-gaps"
  "2 rings|--isolation 2 --accept-narrow-gaps"
  "3 rings|--isolation 3 --accept-narrow-gaps"
)

measure_board() {
  local board=$1
  local classes_mib
  classes_mib=$("$cli" --info "${board}.bmp" | awk '/Pixelzahl Breite/ { w = $3 } /Pixelzahl Höhe/ { h = $3 }
    END { printf "%.1f", w * h / 8 / 1048576 }')
  echo "Board ${board}.bmp: $("$cli" --info "${board}.bmp" | tr '\n' ' ')(classes ${classes_mib} MiB)"
  printf "  %-36s %9s %10s %8s %10s %10s\n" "program" "convert" "peak MiB" "lines" "bytes" "machine"
  for configuration in "${configurations[@]}"; do
    local name=${configuration%%|*} options=${configuration#*|} times=() peak=0 summary
    for ((run = 0; run < runs; run++)); do
      # shellcheck disable=SC2086  # the options are words
      /usr/bin/time -f "%e %M" -o time.txt "$cli" $options -o "${board}.gcode" "${board}.bmp" >summary.txt 2>/dev/null
      times+=("$(cut -d' ' -f1 time.txt)")
      peak=$(awk -v p="$peak" '{ print ($2 > p ? $2 : p) }' time.txt)
    done
    summary=$(cat summary.txt)
    local lines bytes machine median_time
    median_time=$(printf '%s\n' "${times[@]}" | median)
    lines=$(sed -n 's/.*: \([0-9]*\) Zeilen.*/\1/p' <<<"$summary")
    bytes=$(sed -n 's/.* \([0-9]*\) Bytes.*/\1/p' <<<"$summary")
    machine=$(sed -n 's/.*etwa \([0-9:]*\) mit Beschleunigung.*/\1/p' <<<"$summary")
    printf "  %-36s %8ss %10.1f %8s %10s %10s\n" "$name" "$median_time" \
      "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$lines" "$bytes" "$machine"
    if [ "$board" = large ] && [ "$name" = "2 rings" ]; then
      check_ceiling "$median_time"
    fi
  done
}

check_ceiling() {
  if awk -v t="$1" -v c="$ceiling" 'BEGIN { exit !(t > c) }'; then
    echo "  CEILING MISSED: two rings took $1 s, the ceiling is $ceiling s"
    missed=1
  else
    echo "  ceiling met: two rings in $1 s (at most $ceiling s)"
  fi
}

for board in ${BOARDS:-demo large}; do
  if [ "$board" = large ]; then "$draw" large.bmp "$width" "$height" "$dpi" 1; fi
  measure_board "$board"
done
exit "$missed"
