#!/usr/bin/env bash
# Machine time of the raster's orders side by side (classic, rows, bands,
# bands with bridged gaps, the order chosen by the estimate) on the demo
# board and the 4724 x 7559 board, each against the floor: every copper
# cell passed once at the laser feed (the rows' length with the laser on,
# less the outline's), plus the fixed blocks (header, outline, pause: a
# blank board's program). The time is the converter's summary (the
# estimate with acceleration and the firmware's stops at the demo's
# machine values); the desk time is the converter's whole run with -q.
#
#   bench/orders.sh                             # both boards, built in build-bench
#   CLI=build-test/cli/leiterbahn-cli DRAW=build-test/demo/draw_pcb_board BOARDS=demo bench/orders.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/common.sh
if [ -n "${CLI:-}" ]; then
  cli=$(realpath "$CLI")
  draw=$(realpath "${DRAW:-$bench_build/demo/draw_pcb_board}")
else
  bench_targets leiterbahn-cli draw_pcb_board
fi
demo_picture="$PWD/demo/PCB-Demo.bmp"
bench_work_folder orders
cp "$demo_picture" demo.bmp
feed=$(sed -n 's/^Lasergeschwindigkeit: *\([0-9.]*\).*/\1/p' Parameter.ini)  # mm/s

# name|options
configurations=(
  "classic|--controller classic"
  "grbl, rows|--controller grbl --order rows"
  "grbl, bands|--controller grbl --order bands"
  "grbl, bands, bridges 0.25 mm|--controller grbl --order bands --bridge 0.25"
  "grbl, bands, bridges 0.5 mm|--controller grbl --order bands --bridge 0.5"
  "grbl, auto|--controller grbl --order auto"
)

summary_seconds() { sed -n 's/.*etwa \([0-9:]*\) mit Beschleunigung.*/\1/p' | awk -F: '{ print $1 * 3600 + $2 * 60 + $3 }'; }
work_mm() { sed -n 's/.*Weg mit Laser ein \([0-9.]*\) mm.*/\1/p'; }

measure_board() {
  local board=$1
  # A blank board of the same size: the fixed blocks.
  "$cli" --controller grbl -o blank.gcode "${board}.bmp" --threshold 0 >blank.txt 2>&1 || true
  local fixed_s frame_mm rows_mm floor_s
  fixed_s=$(summary_seconds <blank.txt)
  frame_mm=$(work_mm <blank.txt)
  rows_mm=$("$cli" --controller grbl --order rows -o rows.gcode "${board}.bmp" | work_mm)
  floor_s=$(awk -v r="$rows_mm" -v f="$frame_mm" -v v="$feed" -v x="$fixed_s" 'BEGIN { print (r - f) / v + x }')
  echo "Board ${board}.bmp: $("$cli" --info "${board}.bmp" | tr '\n' ' ')"
  awk -v s="$floor_s" 'BEGIN { printf "  floor %d:%02d:%02d (copper at the feed and the fixed blocks)\n", s / 3600, s / 60 % 60, s % 60 }'
  printf "  %-32s %10s %8s %8s\n" "program" "time" "floor" "desk ms"
  for configuration in "${configurations[@]}"; do
    local name=${configuration%%|*} options=${configuration#*|} s t0 t1 choice
    # shellcheck disable=SC2086  # the options are words
    s=$("$cli" $options -o "${board}.gcode" "${board}.bmp" | tee out.txt | summary_seconds)
    choice=$(sed -n 's/^Reihenfolge automatisch: /  -> /p' out.txt)
    t0=$(now)
    # shellcheck disable=SC2086
    "$cli" -q $options -o "${board}.gcode" "${board}.bmp"
    t1=$(now)
    awk -v n="$name" -v s="$s" -v f="$floor_s" -v d="$(((t1 - t0) / 1000000))" 'BEGIN {
      printf "  %-32s %4d:%02d:%02d %7.3fx %8d\n", n, s / 3600, s / 60 % 60, s % 60, s / f, d }'
    [ -z "$choice" ] || echo "$choice"
  done
}

for board in ${BOARDS:-demo large}; do
  if [ "$board" = large ]; then "$draw" large.bmp "$width" "$height" "$dpi" 1 >/dev/null; fi
  measure_board "$board"
done
