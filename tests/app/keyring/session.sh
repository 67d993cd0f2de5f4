#!/usr/bin/env bash
# Runs a command against a fresh desktop keyring: a private D-Bus session (dbus-run-session) with
# gnome-keyring-daemon's secrets component, unlocked with a test password, in a temporary HOME and
# XDG_RUNTIME_DIR that are removed afterwards.
#   session.sh [--locked | --no-bus] COMMAND [ARGS...]
# --locked starts the daemon without unlocking its login keyring (and no prompter is available);
# --no-bus runs the command with no session bus at all.
set -euo pipefail
mode=unlocked
case "${1:-}" in
  --locked) mode=locked; shift ;;
  --no-bus) mode=no-bus; shift ;;
esac
scratch="$(mktemp -d -t olvik-keyring.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
mkdir -m 0700 -p "$scratch/home" "$scratch/runtime"
export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/home/.local/share"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_CACHE_HOME="$scratch/home/.cache"
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
export OLVIK_KEYRING_SESSION=1
if [ "$mode" = no-bus ]; then
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/runtime/no-such-bus"
  exec "$@"
fi
export OLVIK_KEYRING_MODE="$mode"
exec dbus-run-session -- bash -c '
  set -euo pipefail
  if [ "$OLVIK_KEYRING_MODE" = unlocked ]; then
    printf "olvik-test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  else
    # A login keyring made and left locked: the daemon is started again without its password.
    printf "olvik-test-password" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    gnome-keyring-daemon --replace --daemonize --components=secrets >/dev/null 2>&1 || true
    sleep 0.3
  fi
  exec "$@"
' olvik-keyring "$@"
