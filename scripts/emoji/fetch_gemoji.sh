#!/usr/bin/env bash
# Fetches the emoji shortcode list from the npm package gemoji (MIT licence)
# into a folder of the build, at a pinned version whose archive must match a
# pinned checksum. Works offline when npm's cache holds the archive; fails
# with a clear message otherwise.
#
# Usage: fetch_gemoji.sh <destination folder>
# Leaves <destination>/package/index.js.
set -euo pipefail

ORVANE_GEMOJI_VERSION="8.1.0"
ORVANE_GEMOJI_INTEGRITY="sha512-HA4Gx59dw2+tn+UAa7XEV4ufUKI4fH1KgcbenVA9YKSj1QJTT0xh5Mwv5HMFNN3l2OtUe3ZIfuRwSyZS5pLIWw=="
DATA_FILE=package/index.js

dest="${1:?usage: fetch_gemoji.sh <destination folder>}"
fail() {
  echo "error: $*" >&2
  echo "error: the emoji shortcodes come from the npm package gemoji@$ORVANE_GEMOJI_VERSION;" \
       "connect to the npm registry once (or put the package in npm's cache) and build again." >&2
  exit 1
}

if [ -s "$dest/$DATA_FILE" ] && [ -f "$dest/.verified-$ORVANE_GEMOJI_VERSION" ]; then
  # The build runs this script again when the script is newer than the data
  # file: only then does a fresh time tell it the file is up to date. Any
  # other touch would make the generated table look stale and rebuild it.
  if [ "$dest/$DATA_FILE" -ot "${BASH_SOURCE[0]}" ]; then
    touch "$dest/$DATA_FILE"
  fi
  exit 0
fi

command -v npm >/dev/null 2>&1 || fail "no npm command is installed (scripts/test.sh installs one)."
mkdir -p "$dest"
archive="$dest/gemoji-$ORVANE_GEMOJI_VERSION.tgz"
rm -f "$archive"
# The cache first, so that a machine without a network builds from it.
if ! (cd "$dest" && npm pack "gemoji@$ORVANE_GEMOJI_VERSION" --offline --silent >/dev/null 2>&1); then
  (cd "$dest" && npm pack "gemoji@$ORVANE_GEMOJI_VERSION" --prefer-offline --silent >/dev/null) ||
    fail "npm could not fetch gemoji@$ORVANE_GEMOJI_VERSION (offline and not in npm's cache?)."
fi
[ -s "$archive" ] || fail "npm left no archive at $archive."

actual="sha512-$(openssl dgst -sha512 -binary "$archive" 2>/dev/null | base64 -w0 ||
                 node -e 'const c=require("crypto"),f=require("fs");process.stdout.write(c.createHash("sha512").update(f.readFileSync(process.argv[1])).digest("base64"))' "$archive")"
if [ "$actual" != "$ORVANE_GEMOJI_INTEGRITY" ]; then
  rm -f "$archive"
  fail "the gemoji archive does not match its pinned checksum."
fi

rm -rf "$dest/package"
# -m: the archive's own dates (1985) would leave the build's steps always due.
tar -xzmf "$archive" -C "$dest" "$DATA_FILE" ||
  fail "could not unpack $DATA_FILE from $archive."
touch "$dest/.verified-$ORVANE_GEMOJI_VERSION"
