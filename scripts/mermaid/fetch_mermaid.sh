#!/usr/bin/env bash
# Fetches the diagram library that draws the chat's Mermaid diagrams from the
# npm package mermaid (MIT licence) into a folder of the build, at a pinned
# version whose archive must match a pinned checksum. Works offline when
# npm's cache holds the archive; fails with a clear message otherwise.
#
# Usage: fetch_mermaid.sh <destination folder>
# Leaves <destination>/package/dist/mermaid.min.js.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib/fetch_pinned_npm.sh"

dest="${1:?usage: fetch_mermaid.sh <destination folder>}"
orvane_fetch_pinned_npm "${BASH_SOURCE[0]}" mermaid 11.12.0 \
  "sha512-ZudVx73BwrMJfCFmSSJT84y6u5brEoV8DOItdHomNLz32uBjNrelm7mg95X7g+C6UoQH/W6mBLGDEDv73JdxBg==" \
  "the diagram library comes" "$dest" package/dist/mermaid.min.js package/LICENSE
