#!/usr/bin/env bash
# Builds a release archive of this checkout for the staff release tool.
#
# The build runs on an isolated copy in the staging folder, so the checkout
# (and a program running from it) is never touched apart from the output
# folder. The archive holds the install folder the self-updater installs:
# the program in bin/, its libraries in lib/, the install marker at the top.
#
# Progress goes to the status file as JSON ({"fraction", "detail"}, then
# "installerPath" on success or "error" on failure); everything the tools
# print goes to the log. Exits 0 only on success. Signing is not done here:
# the release tool signs the archive after this script has finished, so no
# key ever reaches the build.
#
# Options (all required): --checkout DIR --staging DIR --output DIR
#   --version X.Y.Z --status FILE --log FILE
# ORVANE_RELEASE_JOBS sets the build's parallelism (default 2);
# ORVANE_RELEASE_CMAKE_ARGS adds words to the configure step.
set -euo pipefail

checkout="" staging="" output="" version="" status="" logfile=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --checkout) checkout="$2"; shift 2 ;;
    --staging) staging="$2"; shift 2 ;;
    --output) output="$2"; shift 2 ;;
    --version) version="$2"; shift 2 ;;
    --status) status="$2"; shift 2 ;;
    --log) logfile="$2"; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
for name in checkout staging output version status logfile; do
  if [[ -z "${!name}" ]]; then
    echo "missing option for $name" >&2
    exit 2
  fi
done

archive_name="orvane-builder-linux.tar.gz"
# Inside the copy, as in a checkout, so that a compiler cache keyed on
# relative paths serves the copy as it serves the checkout.
build_dir="$staging/build"
install_dir="$staging/../install"

json_text() {
  # A JSON string: backslashes and quotes escaped, control characters dropped.
  local text="${1//\\/\\\\}"
  text="${text//\"/\\\"}"
  printf '"%s"' "$(printf '%s' "$text" | tr -d '\000-\037')"
}

write_status() { # fraction detail [key value]
  local body="{\"fraction\": $1, \"detail\": $(json_text "$2")"
  if [[ $# -ge 4 ]]; then
    body="$body, \"$3\": $(json_text "$4")"
  fi
  printf '%s}\n' "$body" > "$status.partial"
  mv -f "$status.partial" "$status"
}

step="starting"
fail() {
  write_status 1 "Build failed." error "Linux release build failed while $step (see $logfile)."
}
trap 'fail' ERR

mkdir -p "$(dirname "$status")" "$(dirname "$logfile")" "$output"
: > "$logfile"
exec >>"$logfile" 2>&1
echo "== release build of $checkout, version $version, $(date -u +%FT%TZ)"

step="copying the checkout"
write_status 0.05 "Copying checkout…"
rm -rf "$staging"
mkdir -p "$staging"
tar -C "$checkout" --exclude=./.git --exclude=./build --exclude='./build-*' -cf - . | tar -C "$staging" -xf -
# The tokenizer tables come from a package download; reuse the checkout's.
if [[ -d "$checkout/build/tokenizer/js-tiktoken" ]]; then
  mkdir -p "$build_dir/tokenizer"
  rm -rf "$build_dir/tokenizer/js-tiktoken"
  cp -a "$checkout/build/tokenizer/js-tiktoken" "$build_dir/tokenizer/"
fi

step="configuring"
write_status 0.1 "Configuring release build…"
# shellcheck disable=SC2086
cmake -S "$staging" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF \
  -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON '-DCMAKE_INSTALL_RPATH=$ORIGIN/../lib' \
  ${ORVANE_RELEASE_CMAKE_ARGS:-}

step="compiling"
write_status 0.15 "Compiling Orvane Vivodur…"
cmake --build "$build_dir" --target orvane_rezerer --parallel "${ORVANE_RELEASE_JOBS:-2}" | \
  while IFS= read -r line; do
    printf '%s\n' "$line"
    if [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      done_count="${BASH_REMATCH[1]}" total="${BASH_REMATCH[2]}"
      if (( total > 0 && done_count % 10 == 0 )); then
        write_status "$(awk -v d="$done_count" -v t="$total" 'BEGIN { printf "%.3f", 0.15 + 0.7 * d / t }')" \
          "Compiling Orvane Vivodur… ($done_count/$total)"
      fi
    fi
  done

step="assembling the install folder"
write_status 0.87 "Assembling install folder…"
rm -rf "$install_dir"
mkdir -p "$install_dir/bin" "$install_dir/lib"
cp "$build_dir/host/orvane_rezerer" "$install_dir/bin/"
find "$build_dir" -maxdepth 2 -name 'lib*.so*' -exec cp -a {} "$install_dir/lib/" \;
printf 'Orvane Vivodur %s\n' "$version" > "$install_dir/orvane-install"

step="packing the archive"
write_status 0.92 "Packing release archive…"
tar -C "$install_dir" -czf "$output/$archive_name.partial" .
mv -f "$output/$archive_name.partial" "$output/$archive_name"

trap - ERR
write_status 0.95 "Release archive packed." installerPath "$output/$archive_name"
echo "== done: $output/$archive_name"
exit 0
