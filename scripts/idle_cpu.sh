#!/usr/bin/env bash
# What the program costs at rest, beside a bare Qt window: under a virtual X
# server with openbox it starts the program as a new user with the demo's
# seeded project, prints the dashboard's resident memory next to the bare
# window's (bench/bare_window), then opens the project, switches to Dev,
# opens a file, clicks into the editor so the caret blinks there, and prints
# the processor time the program takes over the next seconds (60 by
# default), with the bare window's over the same seconds. The budgets: 1 %
# of a core with the caret in the editor, 100 MiB on the dashboard.
#
# Usage: idle_cpu.sh [seconds]
# ORVANE_BUILD_DIR picks the build (a Release build gives the figures that
# matter; the demo seed comes from ORVANE_SEED_BUILD_DIR, a build with the
# tests, default: the same); ORVANE_IDLE_DISPLAY the display (e.g. ":45").
# The clicks are at places of a 1600x1000 screen; the pictures of each step
# are kept in the work folder it names, to see where they landed.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/virtual_display.sh"

ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$ORVANE_ROOT/build}"
seed_build="${ORVANE_SEED_BUILD_DIR:-$build}"
program="$build/host/orvane_rezerer"
bare="$build/bench/bare_window/first_frame_bare_window"
seed="$seed_build/tests/orvane_demo_seed"
seconds="${1:-60}"

for tool in Xvfb openbox xdotool xwininfo xprop import bc; do
  command -v "$tool" >/dev/null 2>&1 || { echo "error: $tool is not installed." >&2; exit 2; }
done
for file in "$program" "$bare" "$seed"; do
  [ -x "$file" ] || { echo "error: no program at $file; build it first." >&2; exit 2; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-idle.XXXXXX")"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
}
trap cleanup EXIT

orvane_start_virtual_display "$work" "${ORVANE_IDLE_DISPLAY:-}"

export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export QT_QPA_PLATFORM=xcb
export ORVANE_REACHABILITY_PROBE_HOST=localhost
unset ORVANE_SETTINGS_FILE
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
"$seed" >"$work/seed.txt" 2>&1 || { echo "error: the demo seed failed:" >&2; tail -5 "$work/seed.txt" >&2; exit 1; }

# Clock ticks of a process's own processor time (user and system).
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mib() { awk '/VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$1/status"; }
hz="$(getconf CLK_TCK)"
shot() { import -window root "$work/$1.png"; }
click() { xdotool mousemove "$1" "$2" click 1; }

"$bare" >"$work/bare.log" 2>&1 &
bare_pid=$!
pids+=("$bare_pid")
"$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
timeout 60 xdotool search --sync --onlyvisible --pid "$program_pid" >/dev/null
timeout 60 xdotool search --sync --onlyvisible --pid "$bare_pid" >/dev/null
sleep 10
shot 1-dashboard
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'resident memory, dashboard: %s MiB   bare window: %s MiB\n' "$(rss_mib "$program_pid")" "$(rss_mib "$bare_pid")"

click 488 283   # the seeded project's card
sleep 6
shot 2-computer
click 591 541   # the included computer
sleep 10
shot 3-project
click 776 15    # Dev
sleep 6
shot 4-dev
click 124 230   # lib/motion.ts in the project tree
sleep 6
click 760 200   # into the editor: the caret blinks there
sleep 3
xdotool mousemove 1500 950
sleep 3
shot 5-editor

p0=$(ticks "$program_pid")
b0=$(ticks "$bare_pid")
sleep "$seconds"
p1=$(ticks "$program_pid")
b1=$(ticks "$bare_pid")
shot 6-after
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'processor time over %s s with the caret in the editor: program %s %% of a core   bare window %s %%\n' \
  "$seconds" "$(echo "scale=2; 100 * ($p1 - $p0) / $hz / $seconds" | bc)" \
  "$(echo "scale=2; 100 * ($b1 - $b0) / $hz / $seconds" | bc)"
printf 'resident memory with the file open: %s MiB\n' "$(rss_mib "$program_pid")"
echo "pictures and logs: $work"
