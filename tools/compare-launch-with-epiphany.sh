#!/usr/bin/env bash
# Launch to the first shown window: quillscope beside GNOME Web (epiphany)
# on the same machine and the same X display, measured the same way from
# outside: from starting the process until X reports its top-level window
# viewable. Installs epiphany-browser for itself (not part of tools/setup.sh,
# not run in CI). The goal: quillscope's median at most 0.5x GNOME Web's.
#
#   tools/compare-launch-with-epiphany.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}

if ! command -v epiphany >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends epiphany-browser
fi
tools/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target quillscope

export QUILLSCOPE_APP="$PWD/build/dev/Quillscope/quillscope" RUNS="$runs"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -euo pipefail
# Milliseconds from start to a viewable top-level window of the process.
launch_ms() {
  local home start pid ms
  home=$(mktemp -d)
  start=$(date +%s%N)
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    QUILLSCOPE_HOME="$home" "$@" </dev/null >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do sleep 0.005; done
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$ms"
}
median() { sort -n | awk "{ a[NR] = \$1 } END { print a[int((NR + 1) / 2)] }"; }

ours=$(for i in $(seq "$RUNS"); do launch_ms "$QUILLSCOPE_APP" --no-automation; done | median)
theirs=$(for i in $(seq "$RUNS"); do launch_ms epiphany --private-instance about:blank; done | median)
echo "quillscope: ${ours} ms (median of $RUNS)"
echo "GNOME Web:  ${theirs} ms (median of $RUNS)"
awk -v a="$ours" -v b="$theirs" "BEGIN { printf \"ratio: %.2f (goal: at most 0.50)\\n\", a / b }"
'
