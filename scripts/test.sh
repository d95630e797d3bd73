#!/usr/bin/env bash
# Configures, builds and runs every test. Usage: scripts/test.sh [preset]
# Presets: default (Release), debug, ci-release (warnings as errors), asan, tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
kz_require_packages "${KZ_BUILD_PACKAGES[@]}"

preset="${1:-default}"
jobs="$(nproc)"
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
