#!/usr/bin/env bash
# The page's benchmarks in the real window (an X server inside a private session bus), through
# WebDriver. Builds nothing: run after the default build.
#   bench/page/run.sh              every figure
#   bench/page/run.sh NAME-PART    only the flows whose name holds NAME-PART ("keystroke", "week switch")
# Environment: SAMPLES (keys per keystroke flow), KEY_GAP_MS, PAUSE_MS, CYCLES (week-switch rounds).
set -euo pipefail
cd "$(dirname "$0")/../.."
export VELLAMORTH_BIN_DIR=${VELLAMORTH_BIN_DIR:-$PWD/build/bin}
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  node bench/page/run.mjs "$@" 2> >(grep -v -e '^dbus-daemon' -e SpiRegistry >&2)
