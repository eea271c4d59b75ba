#!/usr/bin/env bash
# The long soak of the real player: builds kvrplayer and kvrtool with AddressSanitizer (and
# UndefinedBehaviorSanitizer) and drives the player under a virtual X server with random
# commands on a set of recordings for MINUTES (default 60), the same seed repeating a run (SEED,
# or one from the clock). It reports the commands given, the errors, the player's resident memory
# each minute (the least read after any command of that minute) and every 5 minutes settled (the
# exports written, the set opened anew, playing from its start) and any sanitizer report, and
# fails on a sanitizer report, a crash or end of the player, a hang, or settled resident memory
# growing more than 10 % after the first 5 minutes (after the first third in runs under 10
# minutes). The build goes to KVR_SOAK_BUILD (default build/soak); KVRPLAYER and KVRTOOL name
# binaries to use instead.
# With KVR_SOAK_LOCK set the build step takes that lock file (flock), for machines where one
# build runs at a time.
# The logs and the screenshots taken each minute are kept in the build folder's soak-results.
#   scripts/soak.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."

minutes="${1:-60}"
case "$minutes" in '' | *[!0-9]* | 0) echo "usage: scripts/soak.sh [MINUTES]" >&2; exit 2 ;; esac

scripts/install-deps.sh --test

build="${KVR_SOAK_BUILD:-build/soak}"
player="${KVRPLAYER:-}"
kvrtool="${KVRTOOL:-}"
if [ -z "$player" ] || [ -z "$kvrtool" ]; then
  echo "=== AddressSanitizer build in $build ==="
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_SANITIZE=address \
    -DKVR_BUILD_BENCH=OFF > /dev/null
  lock=()
  if [ -n "${KVR_SOAK_LOCK:-}" ]; then lock=(flock "$KVR_SOAK_LOCK"); fi
  "${lock[@]}" cmake --build "$build" -j 2 --target kvrplayer kvrtool
  player="${player:-$build/app/kvrplayer}"
  kvrtool="${kvrtool:-$build/tools/kvrtool}"
fi

# What the sanitizer keeps for itself would otherwise read as the player's growth. Freed memory is
# held back a while to catch its use: 32 MB of it, which fills within the first minutes, where
# the default 256 MB takes most of an hour at the soak's pace. Each allocation's stack is kept for
# reports, once for each different stack, never freed: walked through the libraries built without
# frame pointers, the stacks come out different nearly every time (1.6 million kept, 88 MB, in
# 30 minutes), so only the allocating call is kept. An error is still caught and shown where it
# happens; SEED repeats the run, and ASAN_OPTIONS=malloc_context_size=30 gives whole stacks.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:quarantine_size_mb=32:malloc_context_size=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export KVR_SOAK_KEEP="${KVR_SOAK_KEEP:-$build/soak-results}"
rm -rf "$KVR_SOAK_KEEP"

echo "=== soak: $minutes minutes ==="
tests/app/xvfb_soak.sh "$player" "$kvrtool" $((minutes * 60))
