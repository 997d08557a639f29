#!/usr/bin/env bash
# Starts the program on a fresh data folder with the local user signed in, a
# project with a chat, and a loopback workspace gateway that plays one
# scripted agent turn for every prompt sent from the assistant panel.
#
#   scripts/demo_turn.sh [--script FILE] [--data FOLDER] [program options...]
#
# --script  the turn to play (default scripts/demo/login_screen_turn.jsonl)
# --data    the data folder to use and keep; one seeded before is reused
#           (default: a new temporary folder, removed afterwards)
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

turn_script="$ORVANE_ROOT/scripts/demo/login_screen_turn.jsonl"
data=""
while [ $# -gt 0 ]; do
  case "$1" in
    --script) turn_script="$(realpath "$2")"; shift 2 ;;
    --data) data="$2"; shift 2 ;;
    *) break ;;
  esac
done

orvane_install_deps
if [ ! -f "$ORVANE_BUILD/build.ninja" ]; then
  orvane_configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
fi
orvane_build --target orvane_rezerer orvane_demo_gateway orvane_demo_seed

keep_data=1
if [ -z "$data" ]; then
  data="$(mktemp -d "${TMPDIR:-/tmp}/orvane-demo.XXXXXX")"
  keep_data=0
fi
mkdir -p "$data"
data="$(realpath "$data")"

# Everything the program keeps goes below the one folder: the user's own
# settings, account and projects stay out of the demo.
export XDG_DATA_HOME="$data/data"
export XDG_CONFIG_HOME="$data/config"
export XDG_CACHE_HOME="$data/cache"
unset ORVANE_SETTINGS_FILE
# The web engine that draws the reply's diagrams cannot keep its sandbox as
# root: the demo, run as root on a throwaway machine, lifts it on purpose.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
# Everything the demo talks to is on loopback: a machine without a name
# server still counts as online.
export ORVANE_REACHABILITY_PROBE_HOST="${ORVANE_REACHABILITY_PROBE_HOST:-localhost}"

gateway_pid=""
finish() {
  if [ -n "$gateway_pid" ]; then
    kill "$gateway_pid" 2>/dev/null || true
    wait "$gateway_pid" 2>/dev/null || true
  fi
  if [ "$keep_data" = 0 ]; then
    rm -rf "$data"
  fi
}
trap finish EXIT

seed_file="$data/demo-seed.txt"
if [ ! -s "$seed_file" ]; then
  echo "Seeding $data"
  "$ORVANE_BUILD/tests/orvane_demo_seed" >"$seed_file.part"
  mv "$seed_file.part" "$seed_file"
fi
project="$(sed -n 's/^project=//p' "$seed_file")"
if [ -z "$project" ]; then
  echo "The seeding named no project (see $seed_file)." >&2
  exit 1
fi

gateway_log="$data/gateway.log"
"$ORVANE_BUILD/tests/orvane_demo_gateway" --script "$turn_script" --project "$project" >"$gateway_log" 2>&1 &
gateway_pid=$!
# The gateway names its address on its first line once it listens.
endpoint=""
for _ in $(seq 1 300); do
  endpoint="$(sed -n 's/^demo gateway listening on //p' "$gateway_log")"
  if [ -n "$endpoint" ] || ! kill -0 "$gateway_pid" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$endpoint" ]; then
  echo "The demo gateway did not start:" >&2
  cat "$gateway_log" >&2
  exit 1
fi
echo "Demo gateway at $endpoint (log: $gateway_log)"
echo "Open the demo project from the dashboard, then send a prompt from the assistant panel."

export ORVANE_WORKSPACE_GATEWAY_ENDPOINT="$endpoint"
set +e
"$ORVANE_BUILD/host/orvane_rezerer" "$@"
code=$?
set -e
exit "$code"
