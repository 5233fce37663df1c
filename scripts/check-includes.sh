#!/usr/bin/env bash
# Checks the include rules of core/: each folder may include its own
# headers and those of the folders listed for it, nothing else.
#   io       nothing of the others (files, texts, numbers)
#   picture  io
#   job      picture, io
#   raster   job, picture, io, isolation (the ring writer places the rings)
#   machine  job, picture, io, isolation (the check of rings proves them;
#            never the raster writer)
#   isolation job, picture, io (never raster or machine)
# Prints every include that breaks a rule and exits 1 if there is one.
set -euo pipefail
cd "$(dirname "$0")/../core"

declare -A allowed=(
  [io]="io"
  [picture]="picture io"
  [job]="job picture io"
  [raster]="raster job picture io isolation"
  [machine]="machine job picture io isolation"
  [isolation]="isolation job picture io"
)

broken=0
files=()
for folder in "${!allowed[@]}"; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] && files+=("$file")
  done
done
# One grep over all files: a process per file took seconds on a busy machine.
while IFS=: read -r file line; do
  folder=${file%%/*}
  included=${line#'#include "'}
  included=${included%'"'}
  target=${included%%/*}
  if [ "$target" = "$included" ]; then
    echo "$file: #include \"$included\" names no folder"
    broken=1
  elif [[ " ${allowed[$folder]} " != *" $target "* ]]; then
    echo "$file: #include \"$included\" ($folder may include: ${allowed[$folder]})"
    broken=1
  fi
done < <(grep -H -o '^#include "[^"]*"' "${files[@]}" || true)
for file in *.h *.cpp; do
  [ -e "$file" ] && { echo "core/$file: stands outside the folders"; broken=1; }
done
exit "$broken"
