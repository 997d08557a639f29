# Shared by the two entry points: installs what is missing and configures the
# build. Sourced, not run.
set -euo pipefail

ORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
ORVANE_BUILD="${ORVANE_BUILD_DIR:-$ORVANE_ROOT/build}"

ORVANE_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  qt6-webengine-dev qt6-webchannel-dev qt6-multimedia-dev xvfb xauth
  qcoro-qt6-dev qtkeychain-qt6-dev libsqlite3-dev libicu-dev
  nlohmann-json3-dev libyaml-cpp-dev libtsl-ordered-map-dev libpcre2-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev libphonenumber-dev
  libsodium-dev libarchive-dev libfontconfig-dev libcmark-gfm-dev libcmark-gfm-extensions-dev git
  libgrpc++-dev protobuf-compiler-grpc
  python3-fonttools
  ffmpeg
  fonts-dejavu-core fonts-inter fonts-jetbrains-mono fonts-material-design-icons-iconfont fonts-noto-color-emoji
)

orvane_install_deps() {
  local missing=()
  for pkg in "${ORVANE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  # Node.js builds come with their own npm, which conflicts with Debian's
  # npm package: only a machine without an npm command gets Debian's.
  if ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
  fi
  if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
      sudo="sudo"
    fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
  orvane_fetch_tokenizer_data
  orvane_fetch_emoji_data
  orvane_fetch_mermaid_library
}

# The tokenizer's rank tables from npm, into the build folder, where the
# build's conversion step expects them.
orvane_fetch_tokenizer_data() {
  bash "$ORVANE_ROOT/scripts/tokenizer/fetch_js_tiktoken.sh" "$ORVANE_BUILD/tokenizer/js-tiktoken"
}

# The diagram library from npm, into the build folder, where the build's
# resource step expects it.
orvane_fetch_mermaid_library() {
  bash "$ORVANE_ROOT/scripts/mermaid/fetch_mermaid.sh" "$ORVANE_BUILD/mermaid/mermaid"
}

# The emoji shortcodes from npm, into the build folder, where the build's
# generation step expects them.
orvane_fetch_emoji_data() {
  bash "$ORVANE_ROOT/scripts/emoji/fetch_gemoji.sh" "$ORVANE_BUILD/emoji/gemoji"
}

# The programs we did not write that the hosted back end's tests talk to
# (the authentication emulator), exactly as the lock file pins them. Their
# install scripts do not run: nothing downloaded runs unasked.
orvane_install_peers() {
  local peers="$ORVANE_ROOT/scripts/peers" major
  major="$(node --version 2>/dev/null | sed -E 's/^v([0-9]+).*/\1/')"
  if [ -z "$major" ] || [ "$major" -lt 20 ]; then
    # The other tests still run; those that need the peers fail naming them.
    echo "error: the test peers need Node.js 20 or later (found: $(node --version 2>/dev/null || echo none))." >&2
    return 0
  fi
  if [ -f "$peers/node_modules/.package-lock.json" ] &&
     [ ! "$peers/package-lock.json" -nt "$peers/node_modules/.package-lock.json" ]; then
    return 0
  fi
  (cd "$peers" && npm ci --ignore-scripts --no-audit --no-fund --prefer-offline)
}

orvane_configure() {
  cmake -S "$ORVANE_ROOT" -B "$ORVANE_BUILD" -G Ninja "$@"
}

orvane_build() {
  cmake --build "$ORVANE_BUILD" --parallel "$(nproc)" "$@"
}
