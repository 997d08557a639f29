#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
orvane_install_deps
# A configured build folder configures itself again whenever a build file
# changes. Passing options here would change what the test command built
# with (and rebuild its programs); configuring again would only cost time.
# A first configure takes the test command's options, so that command later
# finds nothing to rebuild.
if [ ! -f "$ORVANE_BUILD/build.ninja" ]; then
  orvane_configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
fi
orvane_build --target orvane_rezerer
exec "$ORVANE_BUILD/host/orvane_rezerer" "$@"
