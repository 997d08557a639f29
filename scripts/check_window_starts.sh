#!/usr/bin/env bash
# Starts the built program again and again as a new user under a virtual X
# server with a reparenting window manager (openbox), and checks each time
# that its window is mapped and still mapped once the start-up has settled.
# Needs Xvfb, openbox, xdotool, xwininfo and xprop; build the program first
# (scripts/run.sh).
#
# Usage: check_window_starts.sh [starts]    (default 30)
# ORVANE_CHECK_DISPLAY picks the display (e.g. ":57"); by default the X
# server takes a free one. Exits 1 when any start showed no window.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/virtual_display.sh"

ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ORVANE_BUILD="${ORVANE_BUILD_DIR:-$ORVANE_ROOT/build}"
program="$ORVANE_BUILD/host/orvane_rezerer"
starts="${1:-30}"
# How long the window may take to appear, and how long it must then stay.
appear_seconds=60
settle_seconds=3

for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "error: $tool is not installed." >&2; exit 2; }
done
[ -x "$program" ] || { echo "error: no program at $program; build it with scripts/run.sh first." >&2; exit 2; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

orvane_start_virtual_display "$work" "${ORVANE_CHECK_DISPLAY:-}"
display="$DISPLAY"

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

failed=0
for i in $(seq "$starts"); do
  home="$work/home-$i"
  mkdir -p "$home"
  started=$(date +%s%3N)
  HOME="$home" XDG_DATA_HOME= XDG_CONFIG_HOME= XDG_CACHE_HOME= XDG_RUNTIME_DIR= \
    "$program" >"$work/run-$i.log" 2>&1 &
  pid=$!
  window="$(timeout "$appear_seconds" xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)"
  millis=$(($(date +%s%3N) - started))
  result="no window"
  if [ -n "$window" ]; then
    sleep "$settle_seconds"
    if viewable "$window"; then
      result="mapped"
    else
      result="withdrawn after showing"
    fi
  fi
  # Qt says so when another thread touched it before the application
  # object was made: the window may still show, but the program then runs
  # outside what Qt takes for its main thread.
  if grep -q 'QApplication was not created in the main() thread' "$work/run-$i.log"; then
    result="application made outside the main thread"
  fi
  kill -TERM "$pid" 2>/dev/null || true
  code=0
  wait "$pid" || code=$?
  printf 'start %2d: %s (window after %d ms), exit code %d\n' "$i" "$result" "$millis" "$code"
  if [ "$result" != "mapped" ]; then
    failed=$((failed + 1))
    sed 's/^/    /' "$work/run-$i.log" | tail -n 20
  fi
done

echo "$((starts - failed)) of $starts starts mapped the window under openbox on $display"
[ "$failed" -eq 0 ]
