#!/usr/bin/env bash
# Fetches the rank tables of the byte-pair encodings from the npm package
# js-tiktoken (MIT licence) into a folder of the build, at a pinned version
# whose archive must match a pinned checksum. Works offline when npm's cache
# holds the archive; fails with a clear message otherwise.
#
# Usage: fetch_js_tiktoken.sh <destination folder>
# Leaves <destination>/package/dist/ranks/{cl100k_base,o200k_base}.js.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/fetch_pinned_npm.sh"

dest="${1:?usage: fetch_js_tiktoken.sh <destination folder>}"
orvane_fetch_pinned_npm "${BASH_SOURCE[0]}" js-tiktoken 1.0.21 \
  "sha512-biOj/6M5qdgx5TKjDnFT1ymSpM5tbd3ylwDtrQvFQSu0Z7bBYko2dF+W/aUkXUPuk6IVpRxk/3Q2sHOzGlS36g==" \
  "the tokenizer's rank tables come" "$dest" package/dist/ranks/cl100k_base.js package/dist/ranks/o200k_base.js
