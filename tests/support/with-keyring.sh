#!/usr/bin/env bash
# Runs a test program against a private Secret Service: its own D-Bus session
# bus and an unlocked gnome-keyring (empty password) whose files live in a
# temporary folder, so the user's own key store is never touched.
# The program sees MORVET_TEST_KEYRING=1 when the key store is ready; when it
# cannot be set up, MORVET_TEST_KEYRING_SKIP says why and the program skips.
set -uo pipefail

if [ "${MORVET_KEYRING_INNER:-}" != 1 ]; then
  if ! command -v dbus-run-session >/dev/null 2>&1 || ! command -v gnome-keyring-daemon >/dev/null 2>&1; then
    export MORVET_TEST_KEYRING_SKIP="dbus-run-session or gnome-keyring-daemon is not installed (packages dbus, gnome-keyring)"
    exec "$@"
  fi
  scratch="$(mktemp -d)"
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home" "$scratch/data" "$scratch/config" "$scratch/cache" "$scratch/run"
  chmod 700 "$scratch/run"
  HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config" \
    XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/run" MORVET_KEYRING_INNER=1 \
    dbus-run-session -- "$0" "$@"
  exit $?
fi

# Inside the private session bus.
unset GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
if printf '\n' | gnome-keyring-daemon --unlock --components=secrets >"$XDG_RUNTIME_DIR/keyring.env" 2>"$XDG_RUNTIME_DIR/keyring.err"; then
  export MORVET_TEST_KEYRING=1
else
  export MORVET_TEST_KEYRING_SKIP="gnome-keyring-daemon did not start: $(tr '\n' ' ' <"$XDG_RUNTIME_DIR/keyring.err")"
fi
exec "$@"
