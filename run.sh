#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc 2>/dev/null || echo 2)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The window, started in demo/: it reads Parameter.ini from its working
  # folder and names PCB-Demo.bmp, so "BMP Laden" then "G-Code speichern"
  # works at once and writes demo/PCB-Demo.gcode.
  cd demo
  exec ../build/ui/leiterbahn
fi
echo "No display found (DISPLAY and WAYLAND_DISPLAY are empty): the window build/ui/leiterbahn needs one."
