#!/usr/bin/env bash
# The MCP server's HTTP answers as curl sees them: routes, Host and Origin checks, media types, body
# limits, message kinds, and the same-user check (as another uid through setpriv when run as root).
# Usage: http_curl.sh MCP_TEST_SERVER
set -euo pipefail
server_program=$1
work=$(mktemp -d)
# The server serves until its standard input ends: a pipe this script holds open.
mkfifo "$work/input"
"$server_program" --port 0 <"$work/input" 2>"$work/server.txt" &
server_pid=$!
exec 3>"$work/input"
# The script's own status stands: the server may end on its own once its input closes, before the kill.
trap 'status=$?; set +e; exec 3>&-; kill $server_pid 2>/dev/null; wait $server_pid 2>/dev/null; rm -rf "$work"; exit $status' EXIT
for _ in $(seq 50); do grep -q '^Olvik MCP server: ' "$work/server.txt" 2>/dev/null && break; sleep 0.05; done
url=$(sed -n 's/^Olvik MCP server: //p' "$work/server.txt")
port=${url#http://127.0.0.1:}; port=${port%/mcp}
failures=0

json='Content-Type: application/json'
accept='Accept: application/json, text/event-stream'
ping='{"jsonrpc":"2.0","id":1,"method":"ping"}'

# check NAME EXPECTED_STATUS EXPECTED_BODY_PREFIX CURL_ARGS...
check() {
  local name=$1 status=$2 body=$3; shift 3
  local got
  got=$(curl -s -o "$work/body" -D "$work/headers" -w '%{http_code}' "$@" || true)
  if [ "$got" != "$status" ] || [[ "$(cat "$work/body")" != "$body"* ]]; then
    echo "FAIL $name: got $got '$(head -c 200 "$work/body")', expected $status '$body'"
    failures=$((failures + 1))
  fi
  if grep -qi '^mcp-session-id' "$work/headers"; then
    echo "FAIL $name: answer carries Mcp-Session-Id"
    failures=$((failures + 1))
  fi
}

post=(-X POST -H "$json" -H "$accept")
check health 200 "Olvik MCP server" "http://127.0.0.1:$port/health"
check other-path 404 "" "http://127.0.0.1:$port/other"
check get 405 "Method Not Allowed" "$url"
grep -qi '^allow: POST' "$work/headers" || { echo "FAIL get: no Allow: POST"; failures=$((failures + 1)); }
check delete 405 "Method Not Allowed" -X DELETE "$url"
check options 405 "Method Not Allowed" -X OPTIONS "$url"
check ping 200 '{"jsonrpc":"2.0","id":1,"result":{}}' "${post[@]}" -d "$ping" "$url"
check host-missing 400 "Bad Request: missing Host header" "${post[@]}" -H 'Host:' -d "$ping" "$url"
check host-lan 403 "Forbidden: Host header is not allowed" "${post[@]}" -H "Host: 192.168.1.20:$port" -d "$ping" "$url"
check host-upper 200 '{"jsonrpc"' "${post[@]}" -H "Host: LOCALHOST:$port" -d "$ping" "$url"
check host-v6 200 '{"jsonrpc"' "${post[@]}" -H "Host: [::1]:$port" -d "$ping" "$url"
check host-bad 400 "Bad Request: Invalid Host header" "${post[@]}" -H "Host: localhost:99999" -d "$ping" "$url"
check origin-own 200 '{"jsonrpc"' "${post[@]}" -H "Origin: http://localhost:$port" -d "$ping" "$url"
check origin-own-ip 200 '{"jsonrpc"' "${post[@]}" -H "Origin: http://127.0.0.1:$port" -d "$ping" "$url"
check origin-vite 403 "Forbidden: Origin header is not allowed" "${post[@]}" -H 'Origin: http://localhost:5173' -d "$ping" "$url"
check origin-https 403 "Forbidden: Origin header is not allowed" "${post[@]}" -H 'Origin: https://localhost' -d "$ping" "$url"
check origin-null 403 "Forbidden: Origin header is not allowed" "${post[@]}" -H 'Origin: null' -d "$ping" "$url"
check origin-bad 403 "Forbidden: Invalid Origin header" "${post[@]}" -H 'Origin: localhost' -d "$ping" "$url"
check origin-twice 403 "Forbidden: Invalid Origin header" "${post[@]}" -H 'Origin: http://localhost' \
  -H 'Origin: http://evil.example' -d "$ping" "$url"
check target-foreign 400 "Bad Request: Invalid Host header" "${post[@]}" --request-target 'http://evil.example/mcp' \
  -d "$ping" "$url"
check target-loopback 200 '{"jsonrpc"' "${post[@]}" --request-target "http://127.0.0.1:$port/mcp" -d "$ping" "$url"
check no-accept 406 "Not Acceptable: Client must accept both application/json and text/event-stream" \
  -X POST -H "$json" -H 'Accept:' -d "$ping" "$url"
check text-plain 415 "Unsupported Media Type: Content-Type must be application/json" \
  -X POST -H 'Content-Type: text/plain' -H "$accept" -d "$ping" "$url"
check bad-version 400 "Bad Request: Unsupported protocol version" "${post[@]}" -H 'MCP-Protocol-Version: 1999-01-01' -d "$ping" "$url"
check bad-json 415 "fail to deserialize request body " "${post[@]}" -d '{"jsonrpc":' "$url"
check array 415 "fail to deserialize request body " "${post[@]}" -d "[$ping]" "$url"
check notification 202 "" "${post[@]}" -d '{"jsonrpc":"2.0","method":"notifications/initialized"}' "$url"
check response 202 "" "${post[@]}" -d '{"jsonrpc":"2.0","id":7,"result":{}}' "$url"

# Bodies at the limit, one byte over, and a chunked body over it.
python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def body(size):
    head, tail = '{"jsonrpc":"2.0","id":1,"method":"ping","params":{"pad":"', '"}}'
    return head + 'x' * (size - len(head) - len(tail)) + tail
open(f'{work}/limit.json', 'w').write(body(4194304))
open(f'{work}/over.json', 'w').write(body(4194305))
open(f'{work}/large.json', 'w').write(body(5 * 1024 * 1024))
PY
check at-limit 200 '{"jsonrpc":"2.0","id":1,"result":{}}' "${post[@]}" --data-binary "@$work/limit.json" "$url"
check over-limit 413 "Payload Too Large: request body exceeds 4194304 bytes" "${post[@]}" --data-binary "@$work/over.json" "$url"
check chunked 413 "Payload Too Large: request body exceeds 4194304 bytes" "${post[@]}" -H 'Transfer-Encoding: chunked' \
  --data-binary "@$work/large.json" "$url"

# Another local user is refused before any request is read; this user is served.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  got=$(setpriv --reuid=65534 --regid=65534 --clear-groups curl -s -w ' %{http_code}' "${post[@]}" -d "$ping" "$url" || true)
  [ "$got" = "Forbidden: connection from another user 403" ] || { echo "FAIL other-user: $got"; failures=$((failures + 1)); }
else
  echo "skipped: the other-user check needs root and setpriv"
fi

if [ $failures -gt 0 ]; then echo "$failures failures"; exit 1; fi
echo "http checks: all passed"
