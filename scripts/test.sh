#!/usr/bin/env bash
# Builds and runs every suite: the format, tidy and lint checks, unit tests, the same under the
# sanitizers and under the race checker, the page's tests, short fuzz runs and the end-to-end
# tests of the real program.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}  # JOBS limits the parallel build and checks on a shared machine

echo "== unit tests"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
ctest --preset default

echo "== format, tidy and lint"
JOBS=$jobs scripts/check_style.sh

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --preset sanitize

echo "== unit tests under ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
# GLib, GIO and libsoup are not built with the race checker, which cannot see their own locks:
# the memory functions they call (malloc, free, strlen) would seem to race with each other.
# ignore_noninstrumented_modules leaves out the accesses made from inside such libraries only;
# every access of our own code is checked, and the hand-overs through those libraries still
# order them.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1 ctest --preset tsan

echo "== fuzzing"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
for f in build/fuzz/bin/fuzz_*; do
  [[ -x $f ]] || continue
  name=${f##*/fuzz_}
  work=$(mktemp -d)
  cp fuzz/corpus/"$name"/* "$work"/ 2>/dev/null || true
  echo "-- $name"
  "$f" -max_total_time=20 -timeout=10 -rss_limit_mb=2048 "$work" fuzz/corpus/"$name" 2>&1 | tail -n 3
  rm -rf "$work"
done

if [[ -f page/package.json ]]; then
  echo "== page tests"
  (cd page && npx vitest run)
fi

if [[ -x tests/e2e/run.sh ]]; then
  echo "== end-to-end tests"
  tests/e2e/run.sh
fi
echo "== all suites passed"
