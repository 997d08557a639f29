# Fetches files of an npm package at a pinned version whose archive must
# match a pinned checksum, into a folder of the build. Works offline when
# npm's cache holds the archive; fails with a clear message otherwise.
# Sourced by the fetch scripts, not run.
#
# orvane_fetch_pinned_npm <script> <package> <version> <integrity> <what> <dest> <file>...
#   script: the calling script, whose time tells the build the files are up
#           to date; what: the files' description for messages ("the emoji
#           shortcodes come"); file: paths inside the archive to keep.
orvane_fetch_pinned_npm() {
  local script="$1" package="$2" version="$3" integrity="$4" what="$5" dest="$6"
  shift 6
  local files=("$@")
  fail() {
    echo "error: $*" >&2
    echo "error: $what from the npm package $package@$version;" \
         "connect to the npm registry once (or put the package in npm's cache) and build again." >&2
    exit 1
  }

  local complete=1 f
  for f in "${files[@]}"; do
    [ -s "$dest/$f" ] || complete=0
  done
  if [ "$complete" = 1 ] && [ -f "$dest/.verified-$version" ]; then
    # The build runs the script again when the script is newer than the
    # files: only a fresh time tells it they are up to date, and any other
    # touch would rebuild what is made from them for nothing.
    for f in "${files[@]}"; do
      if [ "$dest/$f" -ot "$script" ]; then
        touch "$dest/$f"
      fi
    done
    return 0
  fi

  command -v npm >/dev/null 2>&1 || fail "no npm command is installed (scripts/test.sh installs one)."
  mkdir -p "$dest"
  # npm names a scoped package's archive without the @ and with - for /.
  local archive_name="${package#@}"
  local archive="$dest/${archive_name//\//-}-$version.tgz"
  rm -f "$archive"
  # The cache first, so that a machine without a network builds from it.
  if ! (cd "$dest" && npm pack "$package@$version" --offline --silent >/dev/null 2>&1); then
    (cd "$dest" && npm pack "$package@$version" --prefer-offline --silent >/dev/null) ||
      fail "npm could not fetch $package@$version (offline and not in npm's cache?)."
  fi
  [ -s "$archive" ] || fail "npm left no archive at $archive."

  local actual
  actual="sha512-$(openssl dgst -sha512 -binary "$archive" 2>/dev/null | base64 -w0 ||
                   node -e 'const c=require("crypto"),f=require("fs");process.stdout.write(c.createHash("sha512").update(f.readFileSync(process.argv[1])).digest("base64"))' "$archive")"
  if [ "$actual" != "$integrity" ]; then
    rm -f "$archive"
    fail "the $package archive does not match its pinned checksum."
  fi

  rm -rf "$dest/package"
  # -m: the archive's own dates (1985) would leave the build's steps always due.
  tar -xzmf "$archive" -C "$dest" "${files[@]}" ||
    fail "could not unpack ${files[*]} from $archive."
  # Only the files are kept: npm's cache holds the archive.
  rm -f "$archive"
  touch "$dest/.verified-$version"
}
