#!/usr/bin/env bash
# Fetches the emoji shortcode list from the npm package gemoji (MIT licence)
# into a folder of the build, at a pinned version whose archive must match a
# pinned checksum. Works offline when npm's cache holds the archive; fails
# with a clear message otherwise.
#
# Usage: fetch_gemoji.sh <destination folder>
# Leaves <destination>/package/index.js.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/fetch_pinned_npm.sh"

dest="${1:?usage: fetch_gemoji.sh <destination folder>}"
orvane_fetch_pinned_npm "${BASH_SOURCE[0]}" gemoji 8.1.0 \
  "sha512-HA4Gx59dw2+tn+UAa7XEV4ufUKI4fH1KgcbenVA9YKSj1QJTT0xh5Mwv5HMFNN3l2OtUe3ZIfuRwSyZS5pLIWw==" \
  "the emoji shortcodes come" "$dest" package/index.js
