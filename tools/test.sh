#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test: the development build,
# then the unit and stress tests again under AddressSanitizer and UndefinedBehaviorSanitizer
# (LeakSanitizer checks the soak runs): that build makes only the test binaries
# labelled unit or stress and what they link,
# then every fuzz target for a short fixed time from its seed corpus (clang),
# then the threaded tests (label tsan) under ThreadSanitizer: that build makes
# only the test binaries labelled tsan and what they link.
# Integration tests that need a display run under Xvfb (xvfb-run).
# Every build tree keeps line tables only (QUILLSCOPE_DEBUG_INFO=lines): enough for
# backtraces and the sanitizers' reports, and a good part of the build time less.
# QUILLSCOPE_PRUNE_BUILDS=1 (set by .ci/run) removes each build tree once its tests
# pass, so that the disk holds one tree at a time.
# Each stage's wall time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh

jobs=$(nproc)
timings=()
started=$SECONDS
stage() {
  local name=$1 from=$SECONDS
  shift
  "$@"
  timings+=("$(printf '%-14s %4d s' "$name" $((SECONDS - from)))")
}
prune() {
  if [ "${QUILLSCOPE_PRUNE_BUILDS:-0}" = 1 ]; then rm -rf "build/$1"; fi
}
xvfb() {
  xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
}

stage "dev configure" cmake --preset dev -DQUILLSCOPE_DEBUG_INFO=lines
stage "dev build" cmake --build --preset dev -j "$jobs"
stage "dev test" xvfb ctest --preset dev -j "$jobs"
prune dev

stage "asan configure" cmake --preset asan
stage "asan build" cmake --build --preset asan -j "$jobs"
stage "asan test" xvfb ctest --preset asan -j "$jobs" -L "unit|stress"
prune asan

# Fuzz targets: only they and the libraries they link are built; each runs
# QUILLSCOPE_FUZZ_SECONDS (20 s) from its corpus, one target per core.
stage "fuzz configure" cmake --preset fuzz
stage "fuzz build" cmake --build --preset fuzz -j "$jobs"
stage "fuzz test" ctest --preset fuzz -j "$jobs"
prune fuzz

stage "tsan configure" cmake --preset tsan
stage "tsan build" cmake --build --preset tsan -j "$jobs"
stage "tsan test" ctest --preset tsan -j "$jobs" -L tsan
prune tsan

echo "Wall time per stage, on $jobs cores:"
printf '  %s\n' "${timings[@]}"
printf '  %-14s %4d s\n' total $((SECONDS - started))
