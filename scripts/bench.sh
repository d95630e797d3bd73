#!/usr/bin/env bash
# Builds the SDK in Release and runs its comparison with OpenCV, the
# pipeline's benchmark and the resident-memory count.
# Usage: scripts/bench.sh [--avx2] [compare_opencv options: --rounds N --size WxH ...]
#   --avx2  caps the kernels at AVX2 (KZSDK_CPU_LEVEL_CAP=avx2) and OpenCV's
#           dispatch likewise, as a processor without AVX-512 would run both.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kz_require_packages "${KZ_BUILD_PACKAGES[@]}" libopencv-dev

dir=build/bench
cap=avx512
if [ "${1:-}" = "--avx2" ]; then
    shift
    dir=build/bench-avx2
    cap=avx2
    # OpenCV's own switch for its run-time dispatch.
    export OPENCV_CPU_DISABLE=AVX512F
fi
jobs="$(nproc)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKZSDK_CPU_LEVEL_CAP="$cap"
cmake --build "$dir" -j "$jobs" --target compare_opencv resident_memory bench_pipeline
echo "== $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), kernels up to $cap"
"$dir/bench/compare_opencv" "$@"
echo
"$dir/bench/bench_pipeline" --benchmark_filter='BM_FrameCopy12|BM_ColourPass12'
echo
"$dir/bench/resident_memory"
