#!/usr/bin/env bash
# Gives the machine's local user a role on the embedded back end, for walks
# through the staff screens; run it while the program is not running on the
# data folder (XDG_DATA_HOME, as the program uses it):
#
#   scripts/set_local_role.sh ROLE
#
# ROLE: member, sales, salesmanager, dev, accountant, admin or superadmin.
# The local user must have signed in once, so that its record exists.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

if [ $# -ne 1 ]; then
  echo "usage: scripts/set_local_role.sh ROLE" >&2
  exit 2
fi
if [ ! -f "$ORVANE_BUILD/build.ninja" ]; then
  orvane_configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
fi
cmake --build "$ORVANE_BUILD" --target orvane_set_local_role >/dev/null
QT_QPA_PLATFORM=offscreen "$ORVANE_BUILD/tests/orvane_set_local_role" "$1"
