#!/usr/bin/env bash
# Machine time of the controller profiles and raster path options, side by
# side with the classic program, on the demo board and on the 4724 x 7559
# board of bench/convert.sh: each program is written by leiterbahn-cli and
# its machine time estimated with acceleration and the firmware's stops
# (leiterbahn-cli --estimate), all with the same machine values. Where the
# converter has --verify, each program is verified against its picture too.
#
#   bench/profiles.sh                          # demo board and the large board
#   BOARDS=demo bench/profiles.sh
#   ESTIMATE_CLI=path/to/leiterbahn-cli bench/profiles.sh   # another build's estimate
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target leiterbahn-cli draw_pcb_board >/dev/null
cli="$PWD/build/cli/leiterbahn-cli"
draw="$PWD/build/demo/draw_pcb_board"
estimate="${ESTIMATE_CLI:-$cli}"
machine=(--accel 500 --max-rate 6000)
gap=${RAPID_GAP:-3}
overscan=${OVERSCAN:-2}

work=$(mktemp -d "${TMPDIR:-/tmp}/leiterbahn-profiles.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp demo/Parameter.ini "$work/"
cp demo/PCB-Demo.bmp "$work/demo.bmp"
cd "$work"

configurations=(
  "classic|"
  "classic, beidseitig|--bidirectional"
  "classic, gekürzt|--trim"
  "classic, Eilgang ab ${gap} mm|--rapid-gap ${gap}"
  "classic, alle drei|--bidirectional --trim --rapid-gap ${gap}"
  "grbl|--controller grbl"
  "grbl, beidseitig|--controller grbl --bidirectional"
  "grbl, gekürzt|--controller grbl --trim"
  "grbl, Eilgang ab ${gap} mm|--controller grbl --rapid-gap ${gap}"
  "grbl, alle drei|--controller grbl --bidirectional --trim --rapid-gap ${gap}"
  "grbl, alle drei, Überlauf ${overscan} mm|--controller grbl --bidirectional --trim --rapid-gap ${gap} --overscan ${overscan}"
  "marlin|--controller marlin"
  "marlin, alle drei|--controller marlin --bidirectional --trim --rapid-gap ${gap}"
)

verify=()
if "$cli" --help | grep -q -- '--verify'; then verify=(--verify); fi

seconds_of() { sed -n 's/.*(\([0-9.]*\) s) mit Beschleunigung.*/\1/p'; }

measure_board() {
  local board=$1 classic_s=""
  echo "Board ${board}.bmp: $("$cli" --info "${board}.bmp" | tr '\n' ' ')"
  printf "  %-44s %12s %9s %10s  %s\n" "Programm" "Zeit" "Gewinn" "Bytes" "${verify[*]:-}"
  for configuration in "${configurations[@]}"; do
    local name=${configuration%%|*} options=${configuration#*|} checked="" s
    # shellcheck disable=SC2086  # the options are words
    if [ ${#verify[@]} -gt 0 ]; then
      checked=$("$cli" -q "${verify[@]}" $options -o "${board}.gcode" "${board}.bmp" 2>&1 | tail -1)
    else
      "$cli" -q $options -o "${board}.gcode" "${board}.bmp"
    fi
    s=$("$estimate" "${machine[@]}" --estimate "${board}.gcode" | seconds_of)
    [ -n "$classic_s" ] || classic_s=$s
    awk -v n="$name" -v s="$s" -v c="$classic_s" -v b="$(stat -c %s "${board}.gcode")" -v v="$checked" 'BEGIN {
      printf "  %-44s %4d:%02d:%02d %8.2fx %10d  %s\n", n, s / 3600, s / 60 % 60, s % 60, c / s, b, v }'
  done
}

for board in ${BOARDS:-demo large}; do
  if [ "$board" = large ]; then "$draw" large.bmp 4724 7559 1200 1; fi
  measure_board "$board"
done
