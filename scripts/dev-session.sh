#!/usr/bin/env bash
# Runs a command in a private D-Bus session whose gnome-keyring (the Secret Service
# the app keeps its sign-in in) lives in a profile folder of its own and is unlocked
# with a random password made on first use (kept beside it, readable by you only).
# Used for headless runs, where no desktop session provides a keyring.
set -euo pipefail
profile="$1"; shift
if [ "${QUILLMOSS_IN_DEV_SESSION:-}" != 1 ]; then
  mkdir -p "$profile/data" "$profile/config" "$profile/runtime"
  chmod 700 "$profile" "$profile/runtime"
  exec env XDG_DATA_HOME="$profile/data" XDG_CONFIG_HOME="$profile/config" XDG_RUNTIME_DIR="$profile/runtime" \
      QUILLMOSS_IN_DEV_SESSION=1 dbus-run-session -- bash "${BASH_SOURCE[0]}" "$profile" "$@"
fi
secret="$profile/keyring-password"
if [ ! -s "$secret" ]; then
  (umask 077; head -c 24 /dev/urandom | base64 > "$secret")
fi
eval "$(gnome-keyring-daemon --unlock --components=secrets < "$secret" 2>/dev/null)" || true
"$@"
