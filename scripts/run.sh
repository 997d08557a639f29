#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
orvane_install_deps
orvane_configure -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF
orvane_build --target orvane_rezerer
exec "$ORVANE_BUILD/host/orvane_rezerer" "$@"
