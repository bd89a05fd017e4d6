#!/usr/bin/env bash
# vellamorth-invoke killed again and again in the middle of saves of a large data file: the next
# start removes the temporary files those saves left, and the data file reads back whole.
set -euo pipefail
tool=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache
data=$XDG_DATA_HOME/vellamorth
settings=$XDG_CONFIG_HOME/vellamorth
mkdir -p "$HOME" "$data" "$settings"

# A data file of about 2.5 MB, and a long run of saves that each rewrite it whole.
python3 - "$data/vellamorth_data.json" "$root/requests" <<'PY'
import datetime, json, sys
clients = [{"id": f"client-{i}", "name": f"Client {i}", "active": True} for i in range(40)]
start = datetime.date(2010, 1, 4)
weeks = {}
for w in range(400):
    key = (start + datetime.timedelta(weeks=w)).isoformat()
    weeks[key] = [{"clientId": f"client-{r}", "clientName": f"Client {r}", "project": "Project", "notes": "n" * 20,
                   "days": ["1.5", "", "2", "", "3", "", ""]} for r in range(20)]
with open(sys.argv[1], "w") as f:
    json.dump({"clients": clients, "weeks": weeks, "invoices": []}, f, indent=2)
with open(sys.argv[2], "w") as f:
    for i in range(5000):
        row = {"clientId": "client-0", "clientName": "Client 0", "project": "", "notes": f"save {i}",
               "days": ["1", "", "", "", "", "", ""]}
        f.write(json.dumps({"cmd": "save_week_rows", "args": {"weekStart": "2026-05-18", "rows": [row]}}) + "\n")
PY

leftovers() { find "$data" -maxdepth 1 -type f -name 'vellamorth_data.json.tmp-*' | wc -l; }

fail=0
cut_short=0
for pause in 0.45 0.6 0.75 0.9 1.05; do
  "$tool" <"$root/requests" >/dev/null 2>&1 &
  pid=$!
  sleep "$pause"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  now=$(leftovers)
  ((now > cut_short)) && cut_short=$now
done
if ((cut_short == 0)); then
  echo "FAIL no kill cut a save short: the test shows nothing" >&2
  fail=1
fi

# What the clean-up must leave: the settings folder's fresh temporary file (another process may
# be saving there), and anything of such a name that is not a regular file.
printf 'old' >"$settings/vellamorth_config.json.tmp-0000000001"
touch -d '-2 minutes' "$settings/vellamorth_config.json.tmp-0000000001"
printf 'fresh' >"$settings/vellamorth_config.json.tmp-0000000002"
mkfifo "$data/vellamorth_data.json.tmp-f1f0000000"
mkdir "$data/vellamorth_data.json.tmp-d1r0000000"

got=$(printf '{"cmd":"get_clients"}\n' | timeout 20 "$tool" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["value"]))')
if [[ $got != 40 ]]; then
  echo "FAIL the data read back after the kills has $got clients, not 40" >&2
  fail=1
fi
if (($(leftovers) != 0)); then
  printf 'FAIL temporary files remain after the next start:\n%s\n' "$(ls "$data")" >&2
  fail=1
fi
if ! python3 -c '
import json, sys
store = json.load(open(sys.argv[1]))
sys.exit(0 if len(store["clients"]) == 40 and len(store["weeks"]) >= 400 else 1)' "$data/vellamorth_data.json"; then
  echo "FAIL the data file is not whole" >&2
  fail=1
fi
[[ -e $settings/vellamorth_config.json.tmp-0000000001 ]] && { echo "FAIL the old settings leftover stays" >&2; fail=1; }
[[ -e $settings/vellamorth_config.json.tmp-0000000002 ]] || { echo "FAIL a fresh settings file was removed" >&2; fail=1; }
[[ -p $data/vellamorth_data.json.tmp-f1f0000000 && -d $data/vellamorth_data.json.tmp-d1r0000000 ]] ||
  { echo "FAIL something that is not a regular file was removed" >&2; fail=1; }
exit $fail
