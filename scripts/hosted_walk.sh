#!/usr/bin/env bash
# Starts a hosted back end on this machine and three programs that share it,
# as three users on three machines would (two team members and an outsider): the authentication emulator
# (scripts/peers), the document service served from an embedded store
# (orvane_fake_firestore), the Storage emulator's REST layer
# (scripts/peers/storage_peer.js), the remote configuration
# (orvane_fake_remote_config), and three programs (alpha, bravo, charlie)
# under a virtual X server with openbox, each with its own data folder and
# its own host name, so each signs in as its own user
# (<login>@<host>.localhost).
#
#   scripts/hosted_walk.sh [--work FOLDER] [--display :N] [--indexes] [program options...]
#
# --work     where the data folders and logs go (default: a new temporary
#            folder, removed afterwards)
# --display  the X display to use (default: a free one)
# --indexes  the document service refuses, as the hosted one does, every
#            query that needs a composite index hosted/firestore.indexes.json
#            does not declare (the programs log "The query requires an
#            index: ...")
#
# It prints the display, the users' e-mail addresses and the programs' window
# ids, and runs until every program has ended (or it is stopped). A template
# is published to the programs with
#   curl -X POST http://127.0.0.1:<config port>/publish -d '{"isMaintenance":"true"}'
# (the port is printed).
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
source "$ORVANE_ROOT/scripts/lib/virtual_display.sh"

work=""
display=""
index_options=()
while [ $# -gt 0 ]; do
  case "$1" in
    --work) work="$2"; shift 2 ;;
    --display) display="$2"; shift 2 ;;
    --indexes) index_options=(--indexes "$ORVANE_ROOT/hosted/firestore.indexes.json"); shift ;;
    *) break ;;
  esac
done

if ! unshare --uts true 2>/dev/null; then
  echo "error: each program needs a host name of its own (unshare --uts), which needs root." >&2
  exit 2
fi

orvane_install_deps
if [ ! -f "$ORVANE_BUILD/build.ninja" ]; then
  orvane_configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
fi
orvane_build --target orvane_rezerer orvane_fake_firestore orvane_fake_remote_config
peers="$ORVANE_ROOT/scripts/peers"
if [ ! -f "$peers/node_modules/.package-lock.json" ]; then
  (cd "$peers" && npm ci --ignore-scripts)
fi

keep_work=1
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-hosted-walk.XXXXXX")"
  keep_work=0
fi
mkdir -p "$work"
work="$(realpath "$work")"

pids=()
finish() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null || true
    wait "${pids[$i]}" 2>/dev/null || true
  done
  if [ "$keep_work" = 0 ]; then
    rm -rf "$work"
  fi
}
trap finish EXIT

# Ports nothing listens on now, taken by the emulator at once.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

# Waits until `pattern` appears in `log` while process `pid` lives; prints the match.
wait_for_line() {
  local log="$1" pattern="$2" pid="$3" found=""
  for _ in $(seq 1 1200); do
    found="$(grep -m1 -oE "$pattern" "$log" 2>/dev/null || true)"
    if [ -n "$found" ] || ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ -z "$found" ]; then
    echo "error: a peer did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  echo "$found"
}

project="demo-orvane"
auth_port="$(free_port)"
"$peers/start_auth_emulator.sh" "$project" "$auth_port" "$(free_port)" "$(free_port)" >"$work/auth-emulator.log" 2>&1 &
pids+=($!)
wait_for_line "$work/auth-emulator.log" "All emulators ready" "${pids[-1]}" >/dev/null

# New users start with tokens, as the back end's sign-up trigger would give
# them, so a walk can send a prompt (ORVANE_WALK_STARTING_BALANCE=0: none).
"$ORVANE_BUILD/tests/fixtures/fake_firestore/orvane_fake_firestore" --project "$project" \
  --starting-balance "${ORVANE_WALK_STARTING_BALANCE:-100000}" "${index_options[@]}" >"$work/documents.log" 2>&1 &
pids+=($!)
documents_port="$(wait_for_line "$work/documents.log" "listening [0-9]+" "${pids[-1]}" | cut -d' ' -f2)"

storage_port="$(free_port)"
node "$peers/storage_peer.js" "$project" "$storage_port" \
  "http://127.0.0.1:$auth_port/identitytoolkit.googleapis.com" >"$work/storage.log" 2>&1 &
pids+=($!)
wait_for_line "$work/storage.log" "listening [0-9]+" "${pids[-1]}" >/dev/null

"$ORVANE_BUILD/tests/fixtures/fake_remote_config/orvane_fake_remote_config" >"$work/remote-config.log" 2>&1 &
pids+=($!)
config_port="$(wait_for_line "$work/remote-config.log" "listening [0-9]+" "${pids[-1]}" | cut -d' ' -f2)"

orvane_start_virtual_display "$work" "$display"

# The hosted back end's settings, the same for every program.
export ORVANE_BACKEND=hosted
export ORVANE_FIREBASE_PROJECT_ID="$project"
# The emulator wants a key and checks none.
export ORVANE_FIREBASE_API_KEY="hosted-walk-key"
export ORVANE_IDENTITY_TOOLKIT_BASE_URL="http://127.0.0.1:$auth_port/identitytoolkit.googleapis.com"
export ORVANE_SECURE_TOKEN_BASE_URL="http://127.0.0.1:$auth_port/securetoken.googleapis.com"
export ORVANE_FIRESTORE_HOST="127.0.0.1:$documents_port"
export ORVANE_FILE_STORE_BASE_URL="http://127.0.0.1:$storage_port"
export ORVANE_STORAGE_BUCKET="$project.appspot.com"
export ORVANE_FIREBASE_APP_ID="1:1000000000:web:0000000000000000"
export ORVANE_INSTALLATIONS_BASE_URL="http://127.0.0.1:$config_port"
export ORVANE_REMOTE_CONFIG_BASE_URL="http://127.0.0.1:$config_port"
export ORVANE_REMOTE_CONFIG_REALTIME_BASE_URL="http://127.0.0.1:$config_port"
export ORVANE_REACHABILITY_PROBE_HOST="${ORVANE_REACHABILITY_PROBE_HOST:-localhost}"
unset ORVANE_SETTINGS_FILE
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# start_member NAME: the program on its own data folder and host name.
start_member() {
  local name="$1"
  shift
  local data="$work/$name"
  mkdir -p "$data"
  # Pictures asked for with ORVANE_RENDER_PNG=1 land in its folder.
  (cd "$data" && XDG_DATA_HOME="$data/data" XDG_CONFIG_HOME="$data/config" XDG_CACHE_HOME="$data/cache" \
    exec unshare --uts sh -c 'hostname "$0" && exec "$@"' "$name" "$ORVANE_BUILD/host/orvane_rezerer" "$@" \
    >"$data/program.log" 2>&1) &
  pids+=($!)
  echo "$name: $(id -un)@$name.localhost (log: $data/program.log)"
}

echo "Display $DISPLAY; documents at $ORVANE_FIRESTORE_HOST; accounts at 127.0.0.1:$auth_port;" \
  "files at 127.0.0.1:$storage_port; configuration at 127.0.0.1:$config_port; work in $work"
start_member alpha "$@"
start_member bravo "$@"
start_member charlie "$@"
program_pids=("${pids[-3]}" "${pids[-2]}" "${pids[-1]}")
wait "${program_pids[@]}" || true
