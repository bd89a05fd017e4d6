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

# With --parallel the order may differ; every id comes back once.
got=$(printf '{"cmd":"a","id":1}\n{"cmd":"b","id":2}\n{"cmd":"c","id":3}\n' | "$tool" --parallel | sort)
want=$'{"id":1,"ok":false,"error":"Command a not found"}\n{"id":2,"ok":false,"error":"Command b not found"}\n{"id":3,"ok":false,"error":"Command c not found"}'
if [[ $got != "$want" ]]; then printf 'FAIL parallel\n%s\n' "$got" >&2; fail=1; fi

if "$tool" --bogus </dev/null 2>/dev/null; then echo "FAIL unknown option accepted" >&2; fail=1; fi
exit $fail
