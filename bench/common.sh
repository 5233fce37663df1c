# Sourced by the benchmark scripts. bench_targets builds the targets they
# name in a build folder of the benchmarks' own (Release, benchmarks on, no
# tests, no window), so that the settings of run.sh's and test.sh's builds
# never mix with it; bench_work_folder makes a fresh folder for a run's
# files, with the demo's Parameter.ini, removed when the script ends.
#   source bench/common.sh
#   bench_targets leiterbahn-cli draw_pcb_board
#   bench_work_folder estimate        # now in that folder
bench_build="$PWD/build-bench"
cli="$bench_build/cli/leiterbahn-cli"
draw="$bench_build/demo/draw_pcb_board"

# The 1200-dpi board of the benchmarks: 100 x 160 mm.
width=4724
height=7559
dpi=1200

bench_targets() {
  if [ ! -f "$bench_build/build.ninja" ]; then
    cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEITERBAHN_BUILD_TESTS=OFF \
      -DLEITERBAHN_BUILD_UI=OFF -DLEITERBAHN_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$bench_build" --target "$@" >/dev/null
}

bench_work_folder() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/leiterbahn-$1.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  cp demo/Parameter.ini "$work/"
  cd "$work"
}

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
