#!/usr/bin/env bash
# Runs the bundled example and draws its two pictures: the heads of the pumped gravel (layer
# 2) at the end of the run, and the budget of every printed time step. Writes them to the
# directory given (default docs/), as valley-heads.png and valley-budget.png.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-docs}")
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target aquiron aquiron-dump
run=build/example-run
rm -rf "$run" && mkdir -p "$run" "$out" && cp -r examples/valley/. "$run"/
(cd "$run" && ../aquiron valley.nam >/dev/null)
export PYTHONPATH=$PWD/python
/usr/bin/python3 -m aquiron.plot heads "$run/valley.hds" --layer 2 --listing "$run/valley.lst" \
  -o "$out/valley-heads.png"
/usr/bin/python3 -m aquiron.plot budget "$run/valley.lst" -o "$out/valley-budget.png"
echo "pictures: $out/valley-heads.png $out/valley-budget.png"
