#!/usr/bin/env bash
# Launch to the first painted window: quillscope beside GNOME Web (epiphany)
# on the same machine and the same private X display (Xvfb), measured the
# same way from outside: from starting the process until its top-level window
# is viewable and shows something other than the black of a window nothing
# has drawn into yet (the pixel at its centre, read back from the X server).
# Installs epiphany-browser for itself (not part of tools/setup.sh, not run
# in CI). The goal: quillscope's median at most 0.5x GNOME Web's.
#
#   tools/compare-launch-with-epiphany.sh [runs]
#
# A desktop session always has a session bus, so both run under a fresh one
# of their own (dbus-run-session): GNOME Web cannot start without one, and
# without one GTK spends seconds looking for a bus to start (dbus-launch
# --autolaunch on every PATH entry). On it, the first of them to ask starts
# the accessibility bus (at-spi-bus-launcher), as on a fresh login. GNOME
# Web's web process is started without the bubblewrap sandbox: in a
# container its sandboxed web process crashes at every start. That makes
# GNOME Web's figure, if anything, a little faster. When GNOME Web still
# cannot show its window here, the script says why and exits with 2 after
# printing quillscope's own figure.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}

sudo_cmd=""
[ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
if ! command -v epiphany >/dev/null 2>&1 || ! command -v dbus-run-session >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends epiphany-browser dbus
fi
tools/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target quillscope

export QUILLSCOPE_APP="$PWD/build/dev/Quillscope/quillscope" RUNS="$runs"
export LOGS=$(mktemp -d)
trap 'rm -rf "$LOGS"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
set -euo pipefail
# Milliseconds from start to a painted top-level window of class $1; the
# command follows. Prints "failed: <why>" instead when the process ends
# first or nothing shows within 60 s. Each launch has a fresh home and its
# own process group, which is ended afterwards. tools/first-painted-window.py
# watches the X server (every 5 ms) for the window and its centre pixel.
launch_ms() {
  local class=$1 home start pid ms log
  shift
  home=$(mktemp -d)
  log="$LOGS/$class.log"
  start=$(date +%s%N)
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    QUILLSCOPE_HOME="$home" setsid "$@" </dev/null >"$log" 2>&1 &
  pid=$!
  ms=$(/usr/bin/python3 tools/first-painted-window.py "$class" "$pid" "$start")
  case "$ms" in failed:*) ms="$ms (log: $log)" ;; esac
  kill -TERM -- "-$pid" 2>/dev/null || true
  sleep 0.5
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$ms"
}
median() { sort -n | awk "{ a[NR] = \$1 } END { print a[int((NR + 1) / 2)] }"; }
measure() {
  local name=$1 all=() one
  shift
  for i in $(seq "$RUNS"); do
    one=$(launch_ms "$@")
    case "$one" in failed:*) echo "$name $one" >&2; return 1 ;; esac
    all+=("$one")
  done
  printf "%s\n" "${all[@]}" | median
}

ours=$(QUILLSCOPE_SOFTWARE_RENDERING=1 measure quillscope org.quillscope.Quillscope dbus-run-session -- "$QUILLSCOPE_APP") || exit 1
echo "quillscope: ${ours} ms (median of $RUNS)"
if ! theirs=$(WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 measure "GNOME Web" epiphany dbus-run-session -- epiphany --private-instance about:blank); then
  echo "GNOME Web cannot run on this machine, so there is no comparison (see the reason above)."
  exit 2
fi
echo "GNOME Web:  ${theirs} ms (median of $RUNS)"
awk -v a="$ours" -v b="$theirs" "BEGIN { printf \"ratio: %.2f (goal: at most 0.50)\\n\", a / b }"
'
