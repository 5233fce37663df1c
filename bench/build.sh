# Sourced by the benchmark scripts: builds the targets they name in a build
# folder of the benchmarks' own (Release, benchmarks on, no tests, no
# window), so that the settings of run.sh's and test.sh's builds never mix
# with it, and sets bench_build to that folder.
#   source bench/build.sh; bench_targets leiterbahn-cli draw_pcb_board
bench_build="$PWD/build-bench"

bench_targets() {
  if [ ! -f "$bench_build/build.ninja" ]; then
    cmake -S . -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEITERBAHN_BUILD_TESTS=OFF \
      -DLEITERBAHN_BUILD_UI=OFF -DLEITERBAHN_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$bench_build" --target "$@" >/dev/null
}
