#!/usr/bin/env bash
# Runs a command inside a throw-away D-Bus session with an unlocked gnome-keyring
# (a Secret Service for QtKeychain) and private HOME/XDG folders.
set -euo pipefail
if [ "${QUILLMOSS_IN_TEST_SESSION:-}" != 1 ]; then
  tmp="$(mktemp -d /tmp/quillmoss-session-XXXXXX)"
  chmod 700 "$tmp"
  mkdir -p "$tmp/home" "$tmp/runtime"
  chmod 700 "$tmp/runtime"
  trap 'rm -rf "$tmp"' EXIT
  status=0
  env HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/runtime" XDG_DATA_HOME="$tmp/home/.local/share" \
      XDG_CONFIG_HOME="$tmp/home/.config" QUILLMOSS_IN_TEST_SESSION=1 \
      dbus-run-session -- bash "${BASH_SOURCE[0]}" "$@" || status=$?
  exit $status
fi
# Inside the session: start and unlock the keyring, then run the command.
if command -v gnome-keyring-daemon >/dev/null; then
  eval "$(printf 'quillmoss-test\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK 2>/dev/null || true
fi
"$@"
