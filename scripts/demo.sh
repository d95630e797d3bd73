#!/usr/bin/env bash
# Builds the SDK and runs the example program in a fresh output folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kz_require_packages cmake ninja-build g++

cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target kz_demo
out="build/demo-output"
rm -rf "$out"
mkdir -p "$out"
cp -r examples/Settings "$out/" 2>/dev/null || true
(cd "$out" && ../default/examples/kz_demo)
echo "Output written to $out:"
ls -l "$out"
