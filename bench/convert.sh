#!/usr/bin/env bash
# End-to-end benchmark of leiterbahn-cli: draws a 4724 x 7559 board at
# 1200 dpi (100 x 160 mm), converts it several times with the demo's
# Parameter.ini and prints the median wall time and peak memory next to the
# floor measured in the same run: copying the picture's bytes plus writing
# the output's bytes with 128-byte writes (the program's own write size).
#
#   bench/convert.sh            # 5 runs
#   RUNS=9 bench/convert.sh
#   CONVERT_OPTIONS="--controller grbl --bidirectional --trim --rapid-gap 3" bench/convert.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages time

runs=${RUNS:-5}
width=4724
height=7559
dpi=1200

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target leiterbahn-cli draw_pcb_board >/dev/null
cli="$PWD/build/cli/leiterbahn-cli"
draw="$PWD/build/demo/draw_pcb_board"

work=$(mktemp -d "${TMPDIR:-/tmp}/leiterbahn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp demo/Parameter.ini "$work/"
cd "$work"
"$draw" board.bmp "$width" "$height" "$dpi" 1

now() { date +%s%N; }
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One conversion, its standard output into the file $1: prints
# "<nanoseconds> <peak kB>".
convert_once() {
  local out=$1 start end
  shift
  start=$(now)
  # shellcheck disable=SC2086  # the options are words
  /usr/bin/time -v -o time.txt "$cli" ${CONVERT_OPTIONS:-} "$@" board.bmp >"$out"
  end=$(now)
  echo "$((end - start)) $(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)"
}

# The floor: the picture's bytes copied, the output's bytes written 128 at a time.
floor_once() {
  local start end
  start=$(now)
  dd if=board.bmp of=copy.bmp bs=64K status=none
  dd if=board.gcode of=floor.gcode ibs=64K obs=128 status=none
  end=$(now)
  echo "$((end - start))"
}

convert_once summary.txt >/dev/null  # warm-up: page cache, first allocation
: >full.txt
: >quiet.txt
: >floor.txt
for _ in $(seq "$runs"); do
  convert_once summary.txt >>full.txt
  convert_once /dev/null -q >>quiet.txt
  floor_once >>floor.txt
done

picture_bytes=$((width * height * 3))
file_bytes=$(stat -c %s board.bmp)
output_bytes=$(stat -c %s board.gcode)
full_ns=$(cut -d' ' -f1 full.txt | median)
full_kb=$(cut -d' ' -f2 full.txt | median)
quiet_ns=$(cut -d' ' -f1 quiet.txt | median)
quiet_kb=$(cut -d' ' -f2 quiet.txt | median)
floor_ns=$(median <floor.txt)

echo "Board: ${width} x ${height} pixels at ${dpi} dpi; BMP file ${file_bytes} bytes, 24-bit picture ${picture_bytes} bytes"
echo "Options: ${CONVERT_OPTIONS:-none}"
echo "Output: ${output_bytes} bytes"
echo "Summary: $(cat summary.txt)"
echo "Median of ${runs} runs:"
awk -v full="$full_ns" -v quiet="$quiet_ns" -v floor="$floor_ns" -v fkb="$full_kb" -v qkb="$quiet_kb" \
    -v pic="$picture_bytes" 'BEGIN {
  printf "  leiterbahn-cli          %7.3f s  %5.2f x floor  peak %7.1f MiB  %4.2f x picture\n",
         full / 1e9, full / floor, fkb / 1024, fkb * 1024 / pic
  printf "  leiterbahn-cli -q       %7.3f s  %5.2f x floor  peak %7.1f MiB  %4.2f x picture\n",
         quiet / 1e9, quiet / floor, qkb / 1024, qkb * 1024 / pic
  printf "  floor (copy + 128 B)    %7.3f s\n", floor / 1e9
  printf "Targets: within 1.5 x the floor, peak under 2.5 x the picture (%.1f MiB)\n", 2.5 * pic / 1048576
}'
