#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through ctest,
# then each test program once more as one process with its tests shuffled.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
orvane_install_deps
orvane_install_peers
# A compiler warning fails the build.
orvane_configure -DORVANE_TESTS=ON -DORVANE_WERROR=ON
orvane_build
cd "$ORVANE_BUILD"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"

# Tests that pass only in the order the shards run them, or only in a fresh
# process, fail here: every program runs all its tests in one process, in an
# order drawn from the seed. ORVANE_TEST_SEED repeats a failing order.
# A fixed order by default, so a run on a clean machine is repeatable; any
# other seed (ORVANE_TEST_SEED) draws a new order to look for more.
seed="${ORVANE_TEST_SEED:-4242}"
echo "Shuffled pass, seed ${seed} (ORVANE_TEST_SEED=${seed} repeats it)"
mkdir -p shuffled
programs=()
for program in tests/test_*; do
  # The web engine's programs need a display of their own; ctest ran them.
  case "$(basename "$program")" in
    test_webengine|test_web_engine_module) continue ;;
  esac
  if [ -f "$program" ] && [ -x "$program" ]; then
    programs+=("$program")
  fi
done
printf '%s\n' "${programs[@]}" | QT_QPA_PLATFORM=offscreen ORVANE_TEST_TIME_LIMIT=120 \
  xargs -P "$(nproc)" -I{} sh -c \
  'log="shuffled/$(basename "$1").log"
   if "$1" --gtest_shuffle --gtest_random_seed="$2" >"$log" 2>&1; then
     echo "shuffled $(basename "$1"): passed"
   else
     echo "shuffled $(basename "$1") failed (seed $2):"; grep -a -E "^\[  FAILED  \]|Failure" "$log" | head -40
     exit 1
   fi' _ {} "$seed"
