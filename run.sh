#!/usr/bin/env bash
# Installs what is missing and builds the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure-packages.sh
ensure_packages

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --parallel "$(nproc 2>/dev/null || echo 2)"
echo "Built the conversion core and its tests. The window and the command-line converter do not exist yet."
