#!/usr/bin/env bash
# The end-to-end checks, run by run.sh inside the session bus and the X server.
set -uo pipefail
bin=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
probe=$bin/e2e_xprobe
artifacts=$repo/build/e2e
mkdir -p "$artifacts"

root=$(mktemp -d "${TMPDIR:-/tmp}/vellamorth-e2e-XXXXXX")
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$root"
}
trap cleanup EXIT

export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache
export XDG_DOWNLOAD_DIR=$root/downloads XDG_DOCUMENTS_DIR=$root/documents
export GSETTINGS_BACKEND=memory LC_ALL=C.UTF-8 NO_AT_BRIDGE=1 GTK_A11Y=none
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DOWNLOAD_DIR" "$XDG_DOCUMENTS_DIR"
data=$XDG_DATA_HOME/vellamorth

passed=0
failed=0
# Adds the "N passed, N failed" line of a log to the counts.
add_summary() {
  local summary f
  summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$1" | tail -n 1)
  [[ -n $summary ]] || return 1
  passed=$((passed + ${summary%% passed*}))
  f=${summary#*, }
  failed=$((failed + ${f%% failed}))
}
# The page's flows in the real window through WebDriver (tests/e2e/page/); each flow makes
# its own temporary folders.
page_flows() {
  echo "-- the page through WebDriver (tests/e2e/page)"
  VELLAMORTH_BIN_DIR=$bin timeout 1800 node "$repo/tests/e2e/page/run.mjs" "${1:-}" 2>&1 | tee "$artifacts/page-flows.log" |
    grep -E '^(PASS|FAIL|SKIP|  |[0-9]+ skipped)'
  add_summary "$artifacts/page-flows.log" || check "the page's flows report their counts" false
}
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "PASS $what"
    passed=$((passed + 1))
  else
    echo "FAIL $what"
    failed=$((failed + 1))
  fi
}
eq() { [[ "$1" == "$2" ]] || { echo "  got '$1', expected '$2'"; return 1; }; }
now_ms() { date +%s%3N; }
# Waits up to $1 ms for a command to succeed.
within() {
  local deadline=$(($(now_ms) + $1))
  shift
  until "$@"; do
    (($(now_ms) < deadline)) || return 1
    sleep 0.1
  done
}
exited() { ! kill -0 "$1" 2>/dev/null; }
viewable() { [[ $("$probe" viewable "$1") == 1 ]]; }
focused() { [[ $("$probe" focused "$1") == 1 ]]; }
painted() {
  local colours
  colours=$("$probe" screenshot "$1" "$artifacts/window.ppm") || return 1
  ((colours > 50))
}

# Starts the program while another process holds the data folder where no hand-over reaches it:
# the start must say so on standard error and in a message dialog, and end with status 1 once
# the dialog is closed. $1 names its output files in $root.
refused_start() {
  local name=$1 p w title rc
  "$bin/vellamorth" >"$root/$name.out" 2>"$root/$name.err" &
  p=$!
  w=$("$probe" wait-window "$p" 20000) || w=""
  if [[ -z $w ]]; then
    echo "  no message dialog"
    kill "$p" 2>/dev/null
    wait "$p"
    echo "  it ended with status $?; standard error: $(cat "$root/$name.err")"
    return 1
  fi
  title=$("$probe" title "$w")
  "$probe" close "$w"
  if ! within 10000 exited "$p"; then
    echo "  it did not end when its dialog was closed"
    kill "$p"
    return 1
  fi
  wait "$p"
  rc=$?
  eq "$title" "Vellamorth" || return 1
  eq "$rc" 1 || return 1
  grep -q "^vellamorth: Vellamorth is already running with this data folder in another process\. Data folder: $data\$" \
    "$root/$name.err" || { echo "  standard error: $(cat "$root/$name.err")"; return 1; }
}

if [[ ${2:-} == page ]]; then
  page_flows "${3:-}"
  echo "e2e: $passed passed, $failed failed"
  ((failed == 0))
  exit
fi

# The program's default settings, but with an update address on this machine that refuses the
# connection, so the page's start-up check never reaches for the network.
mkdir -p "$XDG_CONFIG_HOME/vellamorth"
printf '{"check_updates": true, "auto_save": true, "week_start_day": 1, "update_source_url": "%s"}' \
  "http://127.0.0.1:9/latest.json" >"$XDG_CONFIG_HOME/vellamorth/vellamorth_config.json"

# A save cut short by a killed process left its temporary file; the start that takes the data
# folder removes it.
mkdir -p "$data"
printf 'partial' >"$data/vellamorth_data.json.tmp-0123456789"

echo "-- first start: window \"main\""
"$bin/vellamorth" >"$root/first.log" 2>&1 &
pid=$!
pids+=("$pid")
wid=$("$probe" wait-window "$pid" 30000) || wid=""
check "window \"main\" opens" test -n "$wid"
if [[ -z $wid ]]; then
  cat "$root/first.log"
  echo "$passed passed, $((failed + 1)) failed"
  exit 1
fi
check "it opens at an inner size of 1440 x 640" eq "$("$probe" geometry "$wid")" "1440 640"
check "it cannot be made smaller than 1024 x 480" eq "$("$probe" min-size "$wid")" "1024 480"
check "the page from the embedded assets is painted (screenshot not blank)" within 20000 painted "$wid"
check "start-up creates the data folder" test -d "$data"
check "start-up removes the temporary file of a killed save" test ! -e "$data/vellamorth_data.json.tmp-0123456789"
# The page's start-up brings the month's invoices up to date, which writes the data file.
empty_store_or_none() {
  [[ ! -e $data/vellamorth_data.json ]] || node -e '
    const s = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    process.exit(s.clients.length === 0 && Object.keys(s.weeks).length === 0 && s.invoices.length === 0 ? 0 : 1);
  ' "$data/vellamorth_data.json"
}
check "start-up writes no data file but an empty store" empty_store_or_none

echo "-- second start: hands over and ends"
"$probe" unmap "$wid"
"$probe" unfocus
check "the first window is hidden before the second start" within 2000 bash -c "! [[ \$('$probe' viewable $wid) == 1 ]]"
t0=$(now_ms)
timeout 10 "$bin/vellamorth" --some argument >"$root/second.log" 2>&1
rc=$?
elapsed=$(($(now_ms) - t0))
check "the second start exits with status 0" eq "$rc" "0"
check "the second start ends within a second (${elapsed} ms)" test "$elapsed" -lt 1000
check "the first window is presented again" within 3000 viewable "$wid"
check "the first window has the input focus" within 3000 focused "$wid"
check "the first instance runs on" kill -0 "$pid"

echo "-- the web view's own data"
leftovers=$(find "$data" -mindepth 1 ! -name vellamorth_data.json 2>/dev/null | sed "s|$data/||" | tr '\n' ' ')
check "nothing of WebKit's lands in the local data folder" eq "$leftovers" ""
check "WebKit's data and cache have folders of their own" \
  bash -c "[[ -d '$XDG_DATA_HOME/vellamorth-webview' || -d '$XDG_CACHE_HOME/vellamorth-webview' ]]"

echo "-- closing the window ends the process"
"$probe" close "$wid"
check "the process ends when its window is closed" within 10000 exited "$pid"
wait "$pid"
check "it ends with status 0" eq "$?" "0"

echo "-- without a session bus, the data-folder lock keeps a second instance out"
(
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$root/no-bus
  "$bin/vellamorth" >"$root/nobus1.log" 2>&1 &
  p1=$!
  w1=$("$probe" wait-window "$p1" 30000) || w1=""
  [[ -n $w1 ]] || { echo "  the first instance opened no window"; kill "$p1"; exit 1; }
  refused_start nobus2
  rc=$?
  kill -0 "$p1" || { echo "  the first instance has ended"; rc=1; }
  "$probe" close "$w1"
  within 10000 exited "$p1" || kill "$p1"
  exit "$rc"
)
check "a second instance without a session bus says so, leaves the first alone and exits 1" test $? -eq 0

echo "-- a start while vellamorth-invoke works on the data folder"
mkfifo "$root/invoke-requests"
"$bin/vellamorth-invoke" <"$root/invoke-requests" >"$root/invoke.out" 2>&1 &
invoke=$!
pids+=("$invoke")
exec 3>"$root/invoke-requests"
printf '{"cmd":"get_clients"}\n' >&3
check "vellamorth-invoke holds the data folder" within 10000 test -s "$root/invoke.out"
check "the start says so in a dialog and on standard error, and exits 1" refused_start invoked
exec 3>&-
wait "$invoke"
check "vellamorth-invoke ends as usual" eq "$?" 0

echo "-- the real page through the real bridge (driver)"
mkdir -p "$data/branding" "$HOME/Pictures" "$XDG_DATA_HOME/vellamorth2"
cp "$repo/resources/icons/app_icon_32.png" "$data/branding/consultant-icon.png"
cp "$repo/resources/icons/app_icon_32.png" "$HOME/Pictures/logo.png"
cp "$repo/resources/icons/app_icon_32.png" "$XDG_DATA_HOME/vellamorth2/logo.png"
# A data file, and a copy of it under an image's name: neither may reach the page.
printf '{\n  "clients": [],\n  "weeks": {},\n  "invoices": []\n}' >"$data/vellamorth_data.json"
cp "$data/vellamorth_data.json" "$data/branding/data.png"
timeout 180 "$bin/e2e_driver" "$data/branding/consultant-icon.png" "$HOME/Pictures/logo.png" \
  "$XDG_DATA_HOME/vellamorth2/logo.png" "$data/vellamorth_data.json" "$data/branding/data.png" \
  >"$root/driver.log" 2>&1
rc=$?
grep -E '^(PASS|FAIL|page report)' "$root/driver.log"
if ! add_summary "$root/driver.log"; then
  cat "$root/driver.log"
  check "the driver reports its counts" false
elif [[ $rc != 0 ]]; then
  check "the driver ends with status 0" false
fi

page_flows

echo "e2e: $passed passed, $failed failed"
((failed == 0))
