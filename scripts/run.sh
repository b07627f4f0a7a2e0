#!/usr/bin/env bash
# Installs what is missing, builds, starts the development server on loopback and
# the app pointed at it (under Xvfb, with a private keyring, when there is no display).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLMOSS_BUILD_DIR:-$here/build}"
port="${QUILLMOSS_DEV_PORT:-8765}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillmoss quillmoss-dev-server

# Extra arguments go to the development server (an update offer, for example).
# The server keeps its accounts and records in the dev profile, so a restart
# finds the sign-in the app still holds.
profile="${QUILLMOSS_DEV_PROFILE:-$HOME/.local/share/quillmoss-dev}"
mkdir -p "$profile"
"$build/tools/dev-server/quillmoss-dev-server" --port "$port" --test-mode --data "$profile/dev-server.db" "$@" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT

# Points the app at the development server (plain HTTP is accepted only on loopback).
point_at_server() {
  mkdir -p "$1/QuillMoss"
  printf '{"server_base_url": "http://127.0.0.1:%s"}\n' "$port" > "$1/QuillMoss/settings.json"
}

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  point_at_server "${XDG_CONFIG_HOME:-$HOME/.config}"
  "$build/src/quillmoss"
else
  point_at_server "$profile/config"
  echo "No display: running under Xvfb (1280x800) with the profile in $profile."
  bash "$here/scripts/dev-session.sh" "$profile" \
    xvfb-run -a -s "-screen 0 1280x800x24" "$build/src/quillmoss"
fi
