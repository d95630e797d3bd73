#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, the fuzz preset) and runs each for about
# the given number of seconds on a copy of its seed corpus; fails on a crash.
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kz_require_packages "${KZ_BUILD_PACKAGES[@]}" clang libclang-rt-14-dev

seconds="${1:-60}"
build=build/fuzz
cmake --preset fuzz >/dev/null

for source in tests/fuzz/fuzz_*.cpp; do
    target="$(basename "$source" .cpp)"
    name="${target#fuzz_}"
    # Only the fuzz targets; the fuzzers link the libraries' object code.
    cmake --build "$build" --target "$target" -j "$(nproc)"

    # libFuzzer adds what it finds to its first corpus folder; keep the seeds
    # in tests/ as they are.
    corpus="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    rm -rf "$corpus"
    mkdir -p "$corpus" "$artifacts"
    cp tests/fuzz/corpus/"$name"/* "$corpus"/
    echo "=== $target for $seconds s"
    "$build/tests/fuzz/$target" "$corpus" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
        -artifact_prefix="$artifacts/" -print_final_stats=1
done
