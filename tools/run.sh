#!/usr/bin/env bash
# Sets up the machine, builds the app and runs it. Arguments go to the app,
# e.g. tools/run.sh --headless
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target quillscope
exec build/dev/Quillscope/quillscope "$@"
