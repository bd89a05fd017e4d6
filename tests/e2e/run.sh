#!/usr/bin/env bash
# End-to-end tests of the real program in a real window: an X server (Xvfb) inside a private
# session bus, with a temporary HOME and XDG folders. Builds nothing: run after the default build.
#   tests/e2e/run.sh                  every check
#   tests/e2e/run.sh page [NAME-PART]  only the page's WebDriver flows (tests/e2e/page/)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${VELLAMORTH_BIN_DIR:-$PWD/build/bin}
for b in vellamorth vellamorth-invoke e2e_driver e2e_xprobe e2e_automation; do
  if [[ ! -x $bin/$b ]]; then
    echo "e2e: $bin/$b is not built (cmake --build --preset default)" >&2
    exit 1
  fi
done
if [[ ! -d page/node_modules/selenium-webdriver ]]; then
  echo "e2e: selenium-webdriver is not installed (./scripts/setup.sh)" >&2
  exit 1
fi
mkdir -p build/e2e
# The session bus and the services it starts are chatty on standard error: keep that in a file.
rc=0
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" tests/e2e/session.sh "$bin" "$@" \
  2>build/e2e/session.err || rc=$?
if ((rc != 0)); then
  echo "e2e: the last lines of standard error (all of it in build/e2e/session.err):"
  tail -n 20 build/e2e/session.err
fi
exit "$rc"
