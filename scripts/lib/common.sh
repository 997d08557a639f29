# Shared by the two entry points: installs what is missing and configures the
# build. Sourced, not run.
set -euo pipefail

ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ORVANE_BUILD="${ORVANE_BUILD_DIR:-$ORVANE_ROOT/build}"

ORVANE_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libsqlite3-dev
  nlohmann-json3-dev libtsl-ordered-map-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev
  fonts-dejavu-core fonts-inter fonts-material-design-icons-iconfont
)

orvane_install_deps() {
  local missing=()
  for pkg in "${ORVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

orvane_configure() {
  cmake -S "$ORVANE_ROOT" -B "$ORVANE_BUILD" -G Ninja "$@"
}

orvane_build() {
  cmake --build "$ORVANE_BUILD" --parallel "$(nproc)" "$@"
}
