#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Without a
# display it converts the demo picture with the command-line converter
# instead and says where the G-code went.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages

# The programs only: tests and benchmarks are test.sh's (in build-test/).
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLEITERBAHN_WERROR=OFF \
  -DLEITERBAHN_BUILD_TESTS=OFF -DLEITERBAHN_BUILD_BENCH=OFF
cmake --build build --parallel "$(nproc 2>/dev/null || echo 2)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The window, started in demo/: it reads Parameter.ini from its working
  # folder and names PCB-Demo.bmp, so "BMP Laden" then "G-Code speichern"
  # works at once and writes demo/PCB-Demo.gcode.
  cd demo
  exec ../build/ui/leiterbahn
fi

echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): converting the demo picture with leiterbahn-cli."
output="$PWD/build/PCB-Demo.gcode"
# In demo/, so that the converter finds its Parameter.ini as the window does.
(cd demo && ../build/cli/leiterbahn-cli -o "$output" PCB-Demo.bmp)
echo "G-code of the demo picture written to: $output"
