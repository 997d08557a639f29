#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer in a
# build folder of its own and runs them all through ctest. Any report (memory
# error, undefined behaviour or leak) fails the test that raised it. Slow: run
# it before work is called done, not on every change.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
ORVANE_BUILD="${ORVANE_SANITIZE_BUILD_DIR:-$ORVANE_ROOT/build-sanitize}"

# GCC leaves float-cast-overflow out of "undefined"; a stored or received
# number converted to an integer out of range is exactly that fault.
sanitizers="address,undefined,float-cast-overflow"
sanitize_flags="-fsanitize=$sanitizers -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer"

orvane_install_deps
orvane_install_peers
orvane_configure -DORVANE_TESTS=ON -DORVANE_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS="$sanitize_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$sanitizers" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$sanitizers"
orvane_build --parallel "${ORVANE_SANITIZE_JOBS:-$(nproc)}"

# Leaks count as failures; no suppressions are needed for the system
# libraries on Debian 12.
export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
cd "$ORVANE_BUILD"
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "${ORVANE_SANITIZE_JOBS:-$(nproc)}" \
  -E '^WebEngine\.' "$@" || status=$?
# Chromium inside Qt WebEngine frees its own objects through a sized delete
# that ASan takes for a type mismatch, and keeps process-wide objects to the
# end that LSan takes for leaks; those two checks are off for the
# engine's test only, every other report still fails it.
ASAN_OPTIONS="$ASAN_OPTIONS:new_delete_type_mismatch=0:detect_leaks=0" \
  ctest --output-on-failure -R '^WebEngine\.' "$@" || status=$?
exit "$status"
