#!/usr/bin/env bash
# End-to-end benchmark of leiterbahn-cli on two boards of 4724 x 7559 pixels
# at 1200 dpi (100 x 160 mm): a realistic board (draw_pcb_board) and a dense
# one, a checkerboard of single pixels, whose program is as long as a
# picture of that size can make it. Each is converted several times with the
# demo's Parameter.ini; the script prints the median wall time and peak
# memory next to the floor measured in the same run: reading the picture
# plus writing the output's bytes into a new file in 64 KiB blocks. A second
# floor writes them as the converter must, into a new file that then
# replaces the last run's through a rename: on ext4 that rename first sends
# the new file's data on its way to the disk (so that a crash cannot leave
# an empty file in the old one's place), which for the dense board's 879 MB
# is most of the difference between the two. The converter is also timed
# writing into a new file, its last program removed as the floor removes
# its own, which compares with the first floor as like with like.
#
#   bench/convert.sh            # 5 runs of each
#   RUNS=9 bench/convert.sh
#   CONVERT_OPTIONS="--controller grbl --bidirectional --trim --rapid-gap 3" bench/convert.sh
#   CLI=/tmp/leiterbahn-cli-before bench/convert.sh   # another build of the converter, to compare
#   BOARDS=realistic bench/convert.sh                 # the realistic board only
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/ensure-packages.sh
ensure_packages time

runs=${RUNS:-5}
source bench/common.sh
pixels_per_metre=47244
bench_targets leiterbahn-cli draw_pcb_board
cli="${CLI:-$cli}"  # CLI= compares another build of the converter

work=$(mktemp -d "${TMPDIR:-/tmp}/leiterbahn-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp demo/Parameter.ini "$work/"
cd "$work"

# Four bytes of a little-endian number, as printf escapes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

# A 24-bit BMP of black and white single pixels in a checkerboard.
draw_checkerboard() {
  local file=$1 w=$2 h=$3 ppm=$4
  local stride=$(((w * 3 + 3) / 4 * 4))
  local size=$((stride * h))
  local x row_a=() pad=""
  for ((x = 0; x < w; x++)); do
    if ((x % 2 == 0)); then row_a+=('\x00\x00\x00'); else row_a+=('\xff\xff\xff'); fi
  done
  for ((x = w * 3; x < stride; x++)); do pad+='\x00'; done
  local row_b=("${row_a[@]:1}" "${row_a[0]}")
  printf "$(printf '%s' "${row_a[@]}")$pad" >row_a
  printf "$(printf '%s' "${row_b[@]}")$pad" >row_b
  cat row_a row_b >rows
  while (($(stat -c %s rows) < size)); do cat rows rows >rows2 && mv rows2 rows; done
  {
    printf "BM$(le32 $((54 + size)))\\x00\\x00\\x00\\x00$(le32 54)"
    printf "$(le32 40)$(le32 "$w")$(le32 "$h")\\x01\\x00\\x18\\x00$(le32 0)$(le32 "$size")"
    printf "$(le32 "$ppm")$(le32 "$ppm")$(le32 0)$(le32 0)"
    head -c "$size" rows
  } >"$file"
  rm -f row_a row_b rows
}

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# One conversion of $1.bmp, its standard output into the file $2: prints
# "<nanoseconds> <peak kB>". With FRESH=1 the last run's program is removed
# first, inside the timed part as in the floor, so that the program goes
# into a new file and no rename replaces one.
convert_once() {
  local board=$1 out=$2 start end
  shift 2
  start=$(now)
  if [ "${FRESH:-0}" = 1 ]; then rm -f "$board.gcode"; fi
  # shellcheck disable=SC2086  # the options are words
  /usr/bin/time -v -o time.txt "$cli" ${CONVERT_OPTIONS:-} "$@" "$board.bmp" >"$out"
  end=$(now)
  echo "$((end - start)) $(awk -F': ' '/Maximum resident set size/ { print $2 }' time.txt)"
}

# The floor: the picture read, the output's bytes written into a new file
# 64 KiB at a time.
floor_once() {
  local board=$1 blocks=$2 start end
  start=$(now)
  dd if="$board.bmp" of=/dev/null bs=64K status=none
  rm -f floor.gcode
  dd if=/dev/zero of=floor.gcode bs=64K count="$blocks" status=none
  end=$(now)
  echo "$((end - start))"
}

# The floor of replacing a file: the picture read, the output's bytes written
# into a new file 64 KiB at a time, renamed over the last run's file.
floor_replacing_once() {
  local board=$1 blocks=$2 start end
  start=$(now)
  dd if="$board.bmp" of=/dev/null bs=64K status=none
  dd if=/dev/zero of=floor-replacing.tmp bs=64K count="$blocks" status=none
  mv -f floor-replacing.tmp floor-replacing.gcode
  end=$(now)
  echo "$((end - start))"
}

bench_board() {
  local board=$1 label=$2
  convert_once "$board" summary.txt >/dev/null  # warm-up: page cache, first allocation
  local output_bytes blocks
  output_bytes=$(stat -c %s "$board.gcode")
  blocks=$(((output_bytes + 65535) / 65536))
  : >full.txt
  : >quiet.txt
  : >fresh-full.txt
  : >fresh-quiet.txt
  : >floor.txt
  : >replacing.txt
  floor_replacing_once "$board" "$blocks" >/dev/null  # the file the first run replaces
  # Each round starts one measurement later than the last, so that none of
  # them always comes first after the floors' large writes, whose write-out
  # to the disk slows whatever runs next.
  local measurements=(
    'convert_once "$board" summary.txt >>full.txt'
    'convert_once "$board" /dev/null -q >>quiet.txt'
    'FRESH=1 convert_once "$board" /dev/null >>fresh-full.txt'
    'FRESH=1 convert_once "$board" /dev/null -q >>fresh-quiet.txt'
    'floor_once "$board" "$blocks" >>floor.txt'
    'floor_replacing_once "$board" "$blocks" >>replacing.txt'
  )
  local round i count=${#measurements[@]}
  for ((round = 0; round < runs; round++)); do
    for ((i = 0; i < count; i++)); do eval "${measurements[(round + i) % count]}"; done
  done
  rm -f floor.gcode floor-replacing.gcode

  local picture_bytes=$((width * height * 3))
  echo "${label}: ${width} x ${height} pixels at ${dpi} dpi; BMP file $(stat -c %s "$board.bmp") bytes, 24-bit picture ${picture_bytes} bytes"
  echo "  Options: ${CONVERT_OPTIONS:-none}"
  echo "  Output: ${output_bytes} bytes"
  echo "  Summary: $(cat summary.txt)"
  echo "  Median of ${runs} runs:"
  awk -v full="$(cut -d' ' -f1 full.txt | median)" -v quiet="$(cut -d' ' -f1 quiet.txt | median)" \
      -v freshfull="$(cut -d' ' -f1 fresh-full.txt | median)" -v freshquiet="$(cut -d' ' -f1 fresh-quiet.txt | median)" \
      -v floor="$(median <floor.txt)" -v replacing="$(median <replacing.txt)" -v fkb="$(cut -d' ' -f2 full.txt | median)" \
      -v qkb="$(cut -d' ' -f2 quiet.txt | median)" -v pic="$picture_bytes" 'BEGIN {
    printf "    leiterbahn-cli          %7.3f s  %5.2f x floor  peak %7.1f MiB  %4.2f x picture\n",
           full / 1e9, full / floor, fkb / 1024, fkb * 1024 / pic
    printf "    leiterbahn-cli -q       %7.3f s  %5.2f x floor  peak %7.1f MiB  %4.2f x picture\n",
           quiet / 1e9, quiet / floor, qkb / 1024, qkb * 1024 / pic
    printf "    floor (read + 64 KiB)   %7.3f s\n", floor / 1e9
    printf "    floor, replacing        %7.3f s  (the converter: %4.2f x, -q %4.2f x)\n",
           replacing / 1e9, full / replacing, quiet / replacing
    printf "    into a new file, as the floor: leiterbahn-cli %7.3f s  %5.2f x floor, -q %7.3f s  %5.2f x floor\n",
           freshfull / 1e9, freshfull / floor, freshquiet / 1e9, freshquiet / floor
  }'
  rm -f "$board.gcode"
}

"$draw" board.bmp "$width" "$height" "$dpi" 1
bench_board board "Realistic board"
rm -f board.bmp
if [ "${BOARDS:-all}" != realistic ]; then
  draw_checkerboard dense.bmp "$width" "$height" "$pixels_per_metre"
  bench_board dense "Dense board (one-pixel checkerboard)"
fi
echo "Targets: within 2 x the floor, peak under 2.5 x the picture ($(awk -v p=$((width * height * 3)) 'BEGIN { printf "%.1f", 2.5 * p / 1048576 }') MiB)"
