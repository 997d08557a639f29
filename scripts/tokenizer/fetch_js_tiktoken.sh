#!/usr/bin/env bash
# Fetches the rank tables of the byte-pair encodings from the npm package
# js-tiktoken (MIT licence) into a folder of the build, at a pinned version
# whose archive must match a pinned checksum. Works offline when npm's cache
# holds the archive; fails with a clear message otherwise.
#
# Usage: fetch_js_tiktoken.sh <destination folder>
# Leaves <destination>/package/dist/ranks/{cl100k_base,o200k_base}.js.
set -euo pipefail

ORVANE_JS_TIKTOKEN_VERSION="1.0.21"
ORVANE_JS_TIKTOKEN_INTEGRITY="sha512-biOj/6M5qdgx5TKjDnFT1ymSpM5tbd3ylwDtrQvFQSu0Z7bBYko2dF+W/aUkXUPuk6IVpRxk/3Q2sHOzGlS36g=="
RANK_FILES=(package/dist/ranks/cl100k_base.js package/dist/ranks/o200k_base.js)

dest="${1:?usage: fetch_js_tiktoken.sh <destination folder>}"
fail() {
  echo "error: $*" >&2
  echo "error: the tokenizer's rank tables come from the npm package js-tiktoken@$ORVANE_JS_TIKTOKEN_VERSION;" \
       "connect to the npm registry once (or put the package in npm's cache) and build again." >&2
  exit 1
}

complete=1
for f in "${RANK_FILES[@]}"; do
  [ -s "$dest/$f" ] || complete=0
done
if [ "$complete" = 1 ] && [ -f "$dest/.verified-$ORVANE_JS_TIKTOKEN_VERSION" ]; then
  # The build runs this script again when the script is newer than the
  # tables: only then does a fresh time tell it they are up to date. Any
  # other touch would make the converted tables look stale and rebuild the
  # program.
  for f in "${RANK_FILES[@]}"; do
    if [ "$dest/$f" -ot "${BASH_SOURCE[0]}" ]; then
      touch "$dest/$f"
    fi
  done
  exit 0
fi

command -v npm >/dev/null 2>&1 || fail "no npm command is installed (scripts/test.sh installs one)."
mkdir -p "$dest"
archive="$dest/js-tiktoken-$ORVANE_JS_TIKTOKEN_VERSION.tgz"
rm -f "$archive"
# The cache first, so that a machine without a network builds from it.
if ! (cd "$dest" && npm pack "js-tiktoken@$ORVANE_JS_TIKTOKEN_VERSION" --offline --silent >/dev/null 2>&1); then
  (cd "$dest" && npm pack "js-tiktoken@$ORVANE_JS_TIKTOKEN_VERSION" --prefer-offline --silent >/dev/null) ||
    fail "npm could not fetch js-tiktoken@$ORVANE_JS_TIKTOKEN_VERSION (offline and not in npm's cache?)."
fi
[ -s "$archive" ] || fail "npm left no archive at $archive."

actual="sha512-$(openssl dgst -sha512 -binary "$archive" 2>/dev/null | base64 -w0 ||
                 node -e 'const c=require("crypto"),f=require("fs");process.stdout.write(c.createHash("sha512").update(f.readFileSync(process.argv[1])).digest("base64"))' "$archive")"
if [ "$actual" != "$ORVANE_JS_TIKTOKEN_INTEGRITY" ]; then
  rm -f "$archive"
  fail "the js-tiktoken archive does not match its pinned checksum."
fi

rm -rf "$dest/package"
# -m: the archive's own dates (1985) would leave the build's steps always due.
tar -xzmf "$archive" -C "$dest" "${RANK_FILES[@]}" ||
  fail "could not unpack the rank tables from $archive."
touch "$dest/.verified-$ORVANE_JS_TIKTOKEN_VERSION"
