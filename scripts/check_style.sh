#!/usr/bin/env bash
# The habits the code keeps, each failing the run on a finding: clang-format (the repository's
# .clang-format) over every C++ source, clang-tidy (.clang-tidy: bugprone, performance) over
# src/, tools/, tests/ and bench/ against the default build's compile commands and over fuzz/
# against the fuzz build's, and for the page ESLint with the React hooks rules and TypeScript's
# strict check, and Prettier in check mode (page/.prettierrc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

echo "-- clang-format"
git ls-files -z '*.cpp' '*.hpp' '*.h' ':!:page/**' | xargs -0 clang-format --dry-run -Werror

echo "-- clang-tidy"
if [[ ! -f build/compile_commands.json ]]; then
  echo "clang-tidy needs the default build's compile commands: run cmake --preset default first" >&2
  exit 1
fi
# The fuzz targets are only in the fuzz build (clang); configuring it is enough for its commands.
cmake --preset fuzz >/dev/null
# clang-tidy counts the warnings it hid from system headers on stderr; only that line is dropped.
tidy() {
  local build=$1
  shift
  git ls-files -z "$@" | xargs -0 -P "$jobs" -n 4 clang-tidy -p "$build" --quiet \
    2> >(grep -v '^[0-9]* warnings\? generated\.$' >&2)
}
tidy build 'src/*.cpp' 'tools/*.cpp' 'tests/*.cpp' 'bench/*.cpp'
tidy build/fuzz 'fuzz/*.cpp'

if [[ -f page/package.json ]]; then
  echo "-- eslint, tsc and prettier"
  (cd page && npm run --silent lint && npx prettier --check --log-level warn .)
fi
