#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
orvane_install_deps
orvane_install_peers
# A compiler warning fails the build.
orvane_configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
orvane_build
cd "$ORVANE_BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
