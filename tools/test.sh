#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the development build,
# then the unit and stress tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer checks the soak runs),
# then every fuzz target for a short fixed time from its seed corpus (clang),
# then the threaded tests (label tsan) under ThreadSanitizer: that build makes
# only the test binaries labelled tsan and what they link.
# Integration tests that need a display run under Xvfb (xvfb-run).
# QUILLSCOPE_PRUNE_BUILDS=1 (set by .ci/run) removes each build tree once its tests
# pass, so that the disk holds one tree at a time.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

jobs=$(nproc)
prune() {
  if [ "${QUILLSCOPE_PRUNE_BUILDS:-0}" = 1 ]; then rm -rf "build/$1"; fi
}
cmake --preset dev
cmake --build --preset dev -j "$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset dev -j "$jobs"
prune dev

cmake --preset asan
cmake --build --preset asan -j "$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset asan -j "$jobs" -L "unit|stress"
prune asan

# Fuzz targets: only they and the libraries they link are built; each runs
# QUILLSCOPE_FUZZ_SECONDS (20 s) from its corpus, one target per core.
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"
prune fuzz

cmake --preset tsan
cmake --build --preset tsan -j "$jobs"
ctest --preset tsan -j "$jobs" -L tsan
prune tsan
