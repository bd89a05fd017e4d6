#!/usr/bin/env bash
# Checks the line protocol of vellamorth-invoke in a fresh temporary HOME.
set -euo pipefail
tool=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME=$root/home XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache
mkdir -p "$HOME"

fail=0
expect() {  # name, input, expected output, [tool options]
  local got
  got=$(printf '%s' "$2" | "$tool" ${4:-})
  if [[ $got != "$3" ]]; then
    printf 'FAIL %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$3" "$got" >&2
    fail=1
  fi
}

expect "unknown name" '{"cmd":"x"}' '{"ok":false,"error":"Command x not found"}'
expect "near misses, in input order, with ids" \
  $'{"cmd":"Get_config","id":1}\n{"cmd":"get_config ","id":"b"}\n' \
  $'{"id":1,"ok":false,"error":"Command Get_config not found"}\n{"id":"b","ok":false,"error":"Command get_config  not found"}'
expect "bad lines get an error line and the tool goes on" \
  $'not json\n[1]\n{"cmd":5,"id":7}\n\n{"cmd":"y"}\n' \
  $'{"ok":false,"error":"invalid request: a line must be one JSON object"}\n{"ok":false,"error":"invalid request: a line must be one JSON object"}\n{"id":7,"ok":false,"error":"invalid request: \\"cmd\\" must be a string"}\n{"ok":false,"error":"invalid request: a line must be one JSON object"}\n{"ok":false,"error":"Command y not found"}'

# The document commands answer through the tool: the month CSV lands in the given folder.
expect "month CSV export" "{\"cmd\":\"export_period_csv\",\"args\":{\"reference\":\"2024-03-17\",\"exportFolder\":\"$root/out\"}}" \
  "{\"ok\":true,\"value\":\"$root/out/vellamorth-2024-03-01-2024-03-31.csv\"}"
if [[ $(cat "$root/out/vellamorth-2024-03-01-2024-03-31.csv") != "Date,Client,Project,Notes,Hours,Hourly Rate,Amount" ]]; then
  echo "FAIL month CSV content" >&2
  fail=1
fi
expect "invoice export without a record" '{"cmd":"export_invoice_html","args":{"clientId":"a","month":"2024-03-01"}}' \
  '{"ok":false,"error":"Invoice not found"}'
expect "logo check" '{"cmd":"validate_branding_image","args":{"path":"/no/such/logo.png"}}' \
  '{"ok":false,"error":"Selected logo file does not exist"}'
expect "opening a file this run did not write" "{\"cmd\":\"open_export_file\",\"args\":{\"path\":\"$root\"}}" \
  "{\"ok\":false,\"error\":\"Not allowed to open path $root\"}"

# With --parallel the order may differ; every id comes back once.
got=$(printf '{"cmd":"a","id":1}\n{"cmd":"b","id":2}\n{"cmd":"c","id":3}\n' | "$tool" --parallel | sort)
want=$'{"id":1,"ok":false,"error":"Command a not found"}\n{"id":2,"ok":false,"error":"Command b not found"}\n{"id":3,"ok":false,"error":"Command c not found"}'
if [[ $got != "$want" ]]; then printf 'FAIL parallel\n%s\n' "$got" >&2; fail=1; fi

if "$tool" --bogus </dev/null 2>/dev/null; then echo "FAIL unknown option accepted" >&2; fail=1; fi

# A line nested far deeper than any reader accepts gets an error line, and the next line is
# answered.
deep=$(python3 -c 'print("{\"cmd\":\"get_config\",\"args\":" + "[" * 70000 + "]" * 70000 + "}")')
expect "a deeply nested line" "$deep"$'\n{"cmd":"y"}\n' \
  $'{"ok":false,"error":"invalid request: recursion limit exceeded"}\n{"ok":false,"error":"Command y not found"}'

data=$XDG_DATA_HOME/vellamorth
client='{"cmd":"save_client","args":{"client":{"id":"c1","name":"Acme","active":true}}}'

# Two processes on one data folder: while the first runs, the second is refused and writes
# nothing; the data file stays readable; once the first has ended, the folder is free again.
mkdir -p "$data"
mkfifo "$root/requests"
"$tool" <"$root/requests" >"$root/first.out" &
first=$!
exec 3>"$root/requests"
printf '%s\n' "$client" >&3
for _ in $(seq 500); do [[ -s $root/first.out ]] && break; sleep 0.01; done
if [[ ! -s $root/first.out ]]; then echo "FAIL the first tool did not answer" >&2; fail=1; fi
before=$(cat "$data/vellamorth_data.json")
set +e
second_out=$(printf '%s\n' "${client/Acme/Other}" | "$tool" 2>"$root/second.err")
second_status=$?
set -e
if [[ $second_status -eq 0 || -n $second_out ]]; then echo "FAIL a second tool on the same folder ran" >&2; fail=1; fi
if ! grep -q "another instance of the program runs against the data folder $data" "$root/second.err"; then
  printf 'FAIL the refusal gave no clear error:\n%s\n' "$(cat "$root/second.err")" >&2; fail=1
fi
if [[ $(cat "$data/vellamorth_data.json") != "$before" ]]; then echo "FAIL the refused tool wrote" >&2; fail=1; fi
if ! python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$data/vellamorth_data.json"; then
  echo "FAIL the data file is no longer JSON" >&2; fail=1
fi
exec 3>&-
wait "$first"
after=$(printf '{"cmd":"get_clients"}\n' | "$tool")
if [[ $after != '{"ok":true,"value":[{"id":"c1","name":"Acme",'* ]]; then
  printf 'FAIL the folder is not free once the first has ended: %s\n' "$after" >&2; fail=1
fi

# Something that is not a file in place of the data file or a settings file: every request is
# answered at once, with the empty store and the default settings.
settings=$XDG_CONFIG_HOME/vellamorth
for kind in fifo zero; do
  for where in "$data/vellamorth_data.json" "$settings/vellamorth_config.json" "$settings/vellamorth.conf"; do
    rm -rf "$data" "$settings"
    mkdir -p "$data" "$settings"
    if [[ $kind == fifo ]]; then mkfifo "$where"; else ln -s /dev/zero "$where"; fi
    got=$(printf '{"cmd":"get_clients"}\n{"cmd":"get_config"}\n' | timeout 5 "$tool" | head -c 40 | tr '\n' ' ') || true
    if [[ $got != '{"ok":true,"value":[]} {"ok":true,"valu'* ]]; then
      printf 'FAIL %s in place of %s: %s\n' "$kind" "$where" "$got" >&2; fail=1
    fi
  done
done

rm -rf "$data" "$settings"

# The update check's request waits on the tool's own main context: a manifest served on 127.0.0.1.
manifest_port=$root/port
python3 -c '
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"{\"version\":\"0.2.0\",\"platforms\":{\"linux-x86_64\":{\"url\":\"http://127.0.0.1/v\"}}}"
        self.send_response(200); self.send_header("Content-Length", str(len(body))); self.end_headers()
        self.wfile.write(body)
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1], "w").write(str(s.server_port))
s.serve_forever()
' "$manifest_port" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$root"' EXIT
for _ in $(seq 100); do [[ -s $manifest_port ]] && break; sleep 0.05; done
mkdir -p "$XDG_CONFIG_HOME/vellamorth"
printf '{"update_source_url": "http://127.0.0.1:%s/latest.json"}' "$(cat "$manifest_port")" \
  >"$XDG_CONFIG_HOME/vellamorth/vellamorth_config.json"
expect "check_for_update" \
  $'{"cmd":"check_for_update","args":{"currentVersion":"0.1.0"}}\n{"cmd":"check_for_update","args":{"currentVersion":"0.2.0"}}\n' \
  $'{"ok":true,"value":["0.2.0","http://127.0.0.1/v"]}\n{"ok":true,"value":null}'

# The main-thread commands of the version history and the desktop, without APPIMAGE or gsettings.
got=$(printf '{"cmd":"get_changelog"}\n' | "$tool")
[[ $got == '{"ok":true,"value":[{"version":"0.1.0","date":"2026-05-20",'* ]] || { echo "FAIL get_changelog: $got" >&2; fail=1; }
want=$'{"ok":true,"value":"skipped"}\n{"ok":false,"error":"Not running as an AppImage"}\n{"ok":true,"value":null}\n{"ok":true,"value":false}\n{"ok":false,"error":"No such file or directory (os error 2)"}'
got=$(printf '%s\n' '{"cmd":"check_install_prompt"}' '{"cmd":"install_app"}' '{"cmd":"skip_install_prompt"}' \
  '{"cmd":"dock_pin_available"}' '{"cmd":"pin_to_dock"}' | env -u APPIMAGE PATH="$root/no-programs" "$tool")
if [[ $got != "$want" ]]; then printf 'FAIL desktop commands\n--- expected\n%s\n--- got\n%s\n' "$want" "$got" >&2; fail=1; fi

# Installing from an AppImage: what the cache tools print stays off the reply lines.
mkdir -p "$root/helpers"
for h in update-desktop-database gtk-update-icon-cache; do
  printf '#!/bin/sh\necho "%s says hello"\n' "$h" >"$root/helpers/$h"
  chmod +x "$root/helpers/$h"
done
printf 'bundle' >"$root/Vellamorth.AppImage"
got=$(printf '{"cmd":"install_app"}\n' | APPIMAGE="$root/Vellamorth.AppImage" PATH="$root/helpers:/usr/bin:/bin" "$tool" 2>/dev/null)
want="{\"ok\":true,\"value\":\"$HOME/.local/bin/vellamorth.AppImage\"}"
if [[ $got != "$want" ]]; then printf 'FAIL install_app\n--- expected\n%s\n--- got\n%s\n' "$want" "$got" >&2; fail=1; fi

# A PDF invoice of a stored record: the reply names the file, which is a sound PDF.
rm -rf "$XDG_DATA_HOME/vellamorth" "$XDG_CONFIG_HOME/vellamorth"
mkdir -p "$XDG_DATA_HOME/vellamorth"
cat > "$XDG_DATA_HOME/vellamorth/vellamorth_data.json" <<'JSON'
{"clients":[{"id":"acme","name":"Acme Corp.","active":true}],"weeks":{},
 "invoices":[{"clientId":"acme","month":"2024-03-01","billingModel":"hourly","usedHours":2,"hourlyRate":90,"invoiceNumber":"INV-001"}]}
JSON
expect "invoice PDF export" "{\"cmd\":\"export_invoice_pdf\",\"args\":{\"clientId\":\"acme\",\"month\":\"2024-03-01\",\"exportFolder\":\"$root/out\"}}" \
  "{\"ok\":true,\"value\":\"$root/out/vellamorth-invoice-inv-001.pdf\"}"
if ! qpdf --check "$root/out/vellamorth-invoice-inv-001.pdf" >/dev/null 2>&1; then
  echo "FAIL invoice PDF content" >&2
  fail=1
fi

# A backup into a given folder, restored after a change; then the settings form moves the weeks
# to Sunday-based ones.
rm -rf "$data" "$settings"
row='{"clientId":"c1","clientName":"Acme","project":"","notes":"","days":["1","","","","","","2"]}'
got=$(printf '%s\n' "{\"cmd\":\"save_week_rows\",\"args\":{\"weekStart\":\"2026-05-18\",\"rows\":[$row]}}" \
  "{\"cmd\":\"export_data_backup\",\"args\":{\"exportFolder\":\"$root/backups\"}}" | "$tool" | tail -1)
backup=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1]).get("value"))' "$got")
if [[ $backup != "$root"/backups/vellamorth-backup-*.json || ! -f $backup ]]; then
  echo "FAIL export_data_backup: $got" >&2; fail=1
fi
expect "restore_data_backup" \
  "{\"cmd\":\"save_week_rows\",\"args\":{\"weekStart\":\"2026-05-18\",\"rows\":[]}}
{\"cmd\":\"restore_data_backup\",\"args\":{\"backupPath\":\" $backup \"}}
{\"cmd\":\"get_week_rows\",\"args\":{\"weekStart\":\"2026-05-18\"}}
{\"cmd\":\"restore_data_backup\",\"args\":{\"backupPath\":\" \"}}" \
  "{\"ok\":true,\"value\":null}
{\"ok\":true,\"value\":null}
{\"ok\":true,\"value\":[$row]}
{\"ok\":false,\"error\":\"Choose a backup file to restore\"}"
form='"checkUpdates":false,"consultantName":"Ann","consultantLogoPath":"","exportFolder":"","updateSourceUrl":"",
"dateFormat":"iso","weekStartDay":0,"currencyCode":"EUR","currencySymbol":"€","consultantAddress":"",
"invoiceTerms":"","taxLabel":"","taxRate":0,"paymentInstructions":"","invoiceNumberPrefix":"INV","nextInvoiceNumber":1'
expect "save_config" \
  "{\"cmd\":\"save_config\",\"args\":{${form//$'\n'/}}}
{\"cmd\":\"get_week_rows\",\"args\":{\"weekStart\":\"2026-05-17\"}}
{\"cmd\":\"get_week_rows\",\"args\":{\"weekStart\":\"2026-05-24\"}}" \
  '{"ok":true,"value":null}
{"ok":true,"value":[{"clientId":"c1","clientName":"Acme","project":"","notes":"","days":["","1","","","","",""]}]}
{"ok":true,"value":[{"clientId":"c1","clientName":"Acme","project":"","notes":"","days":["2","","","","","",""]}]}'
exit $fail
