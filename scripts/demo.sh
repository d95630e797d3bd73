#!/usr/bin/env bash
# Builds the SDK and its examples and runs them in a fresh output folder: the
# sample application (a capture through the capture interface, then a replay
# of its raw frame) and a few seconds of live display through the camera
# manager, both on the simulated USB bus.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kz_require_packages cmake ninja-build g++

# A build tree of its own, without tests and benchmarks: the demo needs
# nothing beyond a compiler, and leaves the test builds alone.
build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKZSDK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target kz_capture kz_live

# The examples read their configuration files from Settings/ in the folder
# they run in.
out="$PWD/build/demo-output"
rm -rf "$out"
mkdir -p "$out"
cp -r examples/Settings "$out/"
cd "$out"
echo "=== Capture interface: kz_capture"
"../demo/examples/kz_capture"
echo "=== Live display through the camera manager: kz_live"
"../demo/examples/kz_live" --seconds 3

echo
echo "Files written to $out:"
echo "  kz_capture_last.bmp    the last display bitmap captured"
echo "  kz_capture_frame.bin   its raw frame: headerless samples, rows top first (size above)"
echo "  kz_capture_replay.bmp  that raw frame replayed through the raw-file manager"
echo "  kz_capture.log         the configurations of the capture and the replay"
echo "  kz_live.log            the configuration of the live display"
echo "  Settings/              the configuration files the examples read"
