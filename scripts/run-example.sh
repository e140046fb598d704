#!/usr/bin/env bash
# Builds Aquiron and runs the bundled example model in build/example-run/, then shows the
# opening lines of its listing and its last volumetric budget.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target aquiron
model=${1:-examples/valley}
run=build/example-run
rm -rf "$run" && mkdir -p "$run" && cp -r "$model"/. "$run"/
cd "$run"
status=0
../aquiron "$(ls *.nam | head -n 1)" || status=$?
listing=$(awk 'toupper($1)=="LIST" {print $3; exit}' "$(ls *.nam | head -n 1)")
echo "---- listing file $run/$listing: its opening lines ----"
head -n 40 "$listing"
echo "---- the last volumetric budget ----"
last=$(grep -n 'VOLUMETRIC BUDGET FOR ENTIRE MODEL' "$listing" | tail -n 1 | cut -d: -f1)
[ -n "$last" ] && sed -n "${last},$((last + 32))p" "$listing"
echo "---- exit status $status ----"
exit "$status"
