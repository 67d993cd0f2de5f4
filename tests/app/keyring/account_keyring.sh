#!/usr/bin/env bash
# A session token stored in the desktop keyring (service "Olvik account", account "session") that the
# service refuses: after start-up's check the item is gone. Run inside session.sh.
#   account_keyring.sh OLVIK-PROBE FAKE-CLOUD
set -euo pipefail
probe="$1"
fake="$2"
work="$(mktemp -d)"
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
python3 "$fake" --port-file "$work/port" --log "$work/log.jsonl" --max-seconds 60 &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
export OLVIK_API_URL="http://127.0.0.1:$(cat "$work/port")"
printf 'refused-token' | secret-tool store --label 'Olvik account' application olvik service 'Olvik account' account session
[ "$(secret-tool lookup application olvik service 'Olvik account' account session)" = refused-token ]
state="$("$probe" account init --store keyring)"
grep -q '"path": "/me"' "$work/log.jsonl" || { echo "the stored token was never checked"; exit 1; }
if [ "$state" != '{"token":null,"profile":null}' ]; then
  echo "after the refused check the account is: $state"
  exit 1
fi
if [ -n "$(secret-tool lookup application olvik service 'Olvik account' account session || true)" ]; then
  echo "the refused token is still in the keyring"
  exit 1
fi
grep -q '"path": "/auth/logout"' "$work/log.jsonl" || sleep 1
grep -q '"path": "/auth/logout"' "$work/log.jsonl" || { echo "no logout reached the service"; exit 1; }
echo "account keyring: the refused session is gone"
