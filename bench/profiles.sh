#!/usr/bin/env bash
# Machine time of the controller profiles and raster path options, side by
# side with the classic program, on the demo board and on the 4724 x 7559
# board of bench/convert.sh: each program is written by leiterbahn-cli and
# its machine time estimated with acceleration and the firmware's stops
# (leiterbahn-cli --estimate), all with the same machine values. The
# controller stands in the parameter file of each run ("Steuerung:"), so that
# the estimate times G0 and G4 as that firmware does. Where the converter has
# --replay and --verify, each program is verified against its picture too.
#
#   bench/profiles.sh                          # demo board and the large board
#   BOARDS=demo bench/profiles.sh
#   ESTIMATE_CLI=path/to/leiterbahn-cli bench/profiles.sh   # estimate and verify by another build
set -euo pipefail
cd "$(dirname "$0")/.."

source bench/common.sh
bench_targets leiterbahn-cli draw_pcb_board
estimate="${ESTIMATE_CLI:-$cli}"
machine=(--accel 500 --max-rate 6000)
gap=${RAPID_GAP:-3}
overscan=${OVERSCAN:-2}

demo_picture="$PWD/demo/PCB-Demo.bmp"
bench_work_folder profiles
cp "$demo_picture" demo.bmp

# controller|name|options
configurations=(
  "classic|classic|"
  "classic|classic, both ways|--bidirectional"
  "classic|classic, trimmed|--trim"
  "classic|classic, rapid gaps ${gap} mm|--rapid-gap ${gap}"
  "classic|classic, all three|--bidirectional --trim --rapid-gap ${gap}"
  "grbl|grbl, rows|--order rows"
  "grbl|grbl, rows both ways|--order rows --bidirectional"
  "grbl|grbl, rows trimmed|--order rows --trim"
  "grbl|grbl, rows, rapid gaps ${gap} mm|--order rows --rapid-gap ${gap}"
  "grbl|grbl, rows, all three|--order rows --bidirectional --trim --rapid-gap ${gap}"
  "grbl|grbl, rows, all three, overscan ${overscan} mm|--order rows --bidirectional --trim --rapid-gap ${gap} --overscan ${overscan}"
  "grbl|grbl, bands|"
  "grbl|grbl, bands, overscan ${overscan} mm|--overscan ${overscan}"
  "grbl|grbl, bands, line interval 0.1 mm|--line-interval 0.1"
  "marlin|marlin, rows|--order rows"
  "marlin|marlin, rows, all three|--order rows --bidirectional --trim --rapid-gap ${gap}"
  "marlin|marlin, bands|"
)

verifying=false
if "$estimate" --help | grep -- '--replay' >/dev/null; then verifying=true; fi  # grep -q would cut the pipe

seconds_of() { sed -n 's/.*(\([0-9.]*\) s) mit Beschleunigung.*/\1/p'; }

measure_board() {
  local board=$1 classic_s=""
  echo "Board ${board}.bmp: $("$cli" --info "${board}.bmp" | tr '\n' ' ')"
  printf "  %-36s %10s %8s %10s  %s\n" "program" "time" "gain" "bytes" "verify"
  for configuration in "${configurations[@]}"; do
    local controller=${configuration%%|*} rest=${configuration#*|}
    local name=${rest%%|*} options=${rest#*|} checked="" s
    { cat Parameter.ini; printf 'Steuerung: %s\r\n' "$controller"; } >"params-${controller}.ini"
    # shellcheck disable=SC2086  # the options are words
    "$cli" -q -p "params-${controller}.ini" $options -o "${board}.gcode" "${board}.bmp"
    s=$("$estimate" -p "params-${controller}.ini" "${machine[@]}" --estimate "${board}.gcode" | seconds_of)
    if $verifying; then
      # shellcheck disable=SC2086  # the options are words; a line interval is checked at its cells
      checked=$("$estimate" -q -p "params-${controller}.ini" $options --replay "${board}.gcode" --verify "${board}.bmp" 2>&1 |
        sed -n 1p || true)  # exit status 1 for a deviation: shown, not fatal
    fi
    [ -n "$classic_s" ] || classic_s=$s
    awk -v n="$name" -v s="$s" -v c="$classic_s" -v b="$(stat -c %s "${board}.gcode")" -v v="$checked" 'BEGIN {
      printf "  %-36s %4d:%02d:%02d %7.2fx %10d  %s\n", n, s / 3600, s / 60 % 60, s % 60, c / s, b, v }'
  done
}

for board in ${BOARDS:-demo large}; do
  if [ "$board" = large ]; then "$draw" large.bmp 4724 7559 1200 1; fi
  measure_board "$board"
done
