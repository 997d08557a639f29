#!/usr/bin/env bash
# Fetches the diagram library that draws the chat's Mermaid diagrams from the
# npm package mermaid (MIT licence) into a folder of the build, at a pinned
# version whose archive must match a pinned checksum. Works offline when
# npm's cache holds the archive; fails with a clear message otherwise.
#
# Usage: fetch_mermaid.sh <destination folder>
# Leaves <destination>/package/dist/mermaid.min.js.
set -euo pipefail

ORVANE_MERMAID_VERSION="11.12.0"
ORVANE_MERMAID_INTEGRITY="sha512-ZudVx73BwrMJfCFmSSJT84y6u5brEoV8DOItdHomNLz32uBjNrelm7mg95X7g+C6UoQH/W6mBLGDEDv73JdxBg=="
LIBRARY_FILES=(package/dist/mermaid.min.js package/LICENSE)

dest="${1:?usage: fetch_mermaid.sh <destination folder>}"
fail() {
  echo "error: $*" >&2
  echo "error: the diagram library comes from the npm package mermaid@$ORVANE_MERMAID_VERSION;" \
       "connect to the npm registry once (or put the package in npm's cache) and build again." >&2
  exit 1
}

complete=1
for f in "${LIBRARY_FILES[@]}"; do
  [ -s "$dest/$f" ] || complete=0
done
if [ "$complete" = 1 ] && [ -f "$dest/.verified-$ORVANE_MERMAID_VERSION" ]; then
  # The build runs this script again when the script is newer than the
  # library: only a fresh time tells it the library is up to date, and any
  # other touch would rebuild the resources for nothing.
  for f in "${LIBRARY_FILES[@]}"; do
    if [ "$dest/$f" -ot "${BASH_SOURCE[0]}" ]; then
      touch "$dest/$f"
    fi
  done
  exit 0
fi

command -v npm >/dev/null 2>&1 || fail "no npm command is installed (scripts/test.sh installs one)."
mkdir -p "$dest"
archive="$dest/mermaid-$ORVANE_MERMAID_VERSION.tgz"
rm -f "$archive"
# The cache first, so that a machine without a network builds from it.
if ! (cd "$dest" && npm pack "mermaid@$ORVANE_MERMAID_VERSION" --offline --silent >/dev/null 2>&1); then
  (cd "$dest" && npm pack "mermaid@$ORVANE_MERMAID_VERSION" --prefer-offline --silent >/dev/null) ||
    fail "npm could not fetch mermaid@$ORVANE_MERMAID_VERSION (offline and not in npm's cache?)."
fi
[ -s "$archive" ] || fail "npm left no archive at $archive."

actual="sha512-$(openssl dgst -sha512 -binary "$archive" 2>/dev/null | base64 -w0 ||
                 node -e 'const c=require("crypto"),f=require("fs");process.stdout.write(c.createHash("sha512").update(f.readFileSync(process.argv[1])).digest("base64"))' "$archive")"
if [ "$actual" != "$ORVANE_MERMAID_INTEGRITY" ]; then
  rm -f "$archive"
  fail "the mermaid archive does not match its pinned checksum."
fi

rm -rf "$dest/package"
# -m: the archive's own dates (1985) would leave the build's steps always due.
tar -xzmf "$archive" -C "$dest" "${LIBRARY_FILES[@]}" ||
  fail "could not unpack the diagram library from $archive."
# Only the library is kept: the archive is large and npm's cache holds it.
rm -f "$archive"
touch "$dest/.verified-$ORVANE_MERMAID_VERSION"
