#!/usr/bin/env bash
# How the stdio bridge fails, as its caller sees it: nothing listening, input closed before initialize,
# and a port held by another user's program (a listener of uid 65534, when run as root).
# Usage: bridge_cli.sh MCP_TEST_SERVER BRIDGE_COMMAND... (for example: olvik mcp-stdio, or mcp-bridge)
set -uo pipefail
server_program=$1
shift
bridge=("$@")
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# expect NAME PORT STDERR_LINE [INPUT]
expect() {
  local name=$1 port=$2 line=$3 input=${4-}
  printf '%s' "$input" | "${bridge[@]}" "$port" >"$work/out" 2>"$work/err"
  local status=$?
  if [ $status -ne 1 ] || [ -s "$work/out" ] || [ "$(cat "$work/err")" != "$line" ] || [ "$(wc -l <"$work/err")" -ne 1 ]; then
    echo "FAIL $name: status $status, stdout '$(head -c 200 "$work/out")', stderr '$(cat "$work/err")', expected '$line'"
    failures=$((failures + 1))
  fi
}

port=$(free_port)
expect nothing-listening "$port" "mcp bridge: Transport send error: nothing listens on 127.0.0.1:$port" \
  '{"jsonrpc":"2.0","id":1,"method":"ping"}'
expect not-a-port 70000 'mcp bridge: `70000` is not a port'

mkfifo "$work/input"
"$server_program" --port 0 <"$work/input" 2>"$work/server.txt" &
pids+=($!)
exec 3>"$work/input"
for _ in $(seq 50); do grep -q '^Olvik MCP server: ' "$work/server.txt" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's|^Olvik MCP server: http://127.0.0.1:\([0-9]*\)/mcp$|\1|p' "$work/server.txt")
expect input-closed "$port" "mcp bridge: connection closed: initialize request"

if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  other=$(free_port)
  setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -m http.server --bind 127.0.0.1 "$other" \
    >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do python3 -c "import socket; socket.create_connection(('127.0.0.1', $other))" 2>/dev/null && break; sleep 0.05; done
  expect other-user "$other" "mcp bridge: port $other is held by another user's program" \
    '{"jsonrpc":"2.0","id":1,"method":"ping"}'
else
  echo "skipped: the other-user check needs root and setpriv"
fi

if [ $failures -gt 0 ]; then echo "$failures failures"; exit 1; fi
echo "bridge failures: all as expected"
