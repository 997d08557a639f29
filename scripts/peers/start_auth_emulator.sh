#!/usr/bin/env bash
# Runs the authentication emulator of the pinned firebase-tools for a demo
# project, every port on 127.0.0.1, until it is stopped. It prints
# "All emulators ready" once it answers.
#
# start_auth_emulator.sh <project id, demo-...> <auth port> <hub port> <logging port>
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
project="${1:?project id}"
auth_port="${2:?auth port}"
hub_port="${3:?hub port}"
logging_port="${4:?logging port}"

case "$project" in
  demo-*) ;;
  *) echo "error: the emulator runs only for a demo- project (got $project)" >&2; exit 2 ;;
esac

firebase="$here/node_modules/.bin/firebase"
if [ ! -x "$firebase" ]; then
  echo "error: the peers are not installed; run: (cd $here && npm ci --ignore-scripts)" >&2
  exit 1
fi

# A folder of its own: the emulator writes its logs beside its configuration.
work="$(mktemp -d "${TMPDIR:-/tmp}/orvane-auth-emulator-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cat > "$work/firebase.json" <<JSON
{
  "emulators": {
    "auth": {"host": "127.0.0.1", "port": $auth_port},
    "hub": {"host": "127.0.0.1", "port": $hub_port},
    "logging": {"host": "127.0.0.1", "port": $logging_port},
    "ui": {"enabled": false},
    "singleProjectMode": true
  }
}
JSON
cd "$work"
# The suite keeps its instance files in the temporary folder: each emulator
# gets its own, so emulators started side by side do not meet there.
export TMPDIR="$work"
export FIREBASE_CLI_DISABLE_UPDATE_CHECK=true
export FIREBASE_CLI_EXPERIMENTS=""
# No telemetry and no update check: the tests run without the internet.
export NO_UPDATE_NOTIFIER=1
exec "$firebase" emulators:start --only auth --project "$project" --config "$work/firebase.json" </dev/null
