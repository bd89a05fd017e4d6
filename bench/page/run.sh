#!/usr/bin/env bash
# The page's benchmarks in the real window (an X server inside a private session bus), through
# WebDriver. Builds nothing: run after the default build.
#   bench/page/run.sh              every figure
#   bench/page/run.sh NAME-PART    only the flows whose name holds NAME-PART ("keystroke", "week switch")
# Environment: BURSTS (rows typed per typing flow), KEY_GAP_MS and PAUSE_MS (its pace), FAST_BURSTS
# (bursts per fast-correction flow), CYCLES (week-switch rounds).
set -euo pipefail
cd "$(dirname "$0")/../.."
export VELLAMORTH_BIN_DIR=${VELLAMORTH_BIN_DIR:-$PWD/build/bin}
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  node bench/page/run.mjs "$@" 2> >(grep -v -e '^dbus-daemon' -e SpiRegistry >&2)
