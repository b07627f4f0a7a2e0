#!/usr/bin/env bash
# Installs what is missing, builds, starts the development server on loopback and
# the app pointed at it (under Xvfb when there is no display).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUILLMOSS_BUILD_DIR:-$here/build}"
port="${QUILLMOSS_DEV_PORT:-8765}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target quillmoss quillmoss-dev-server

"$build/tools/dev-server/quillmoss-dev-server" --port "$port" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT

# Point the app at the development server (plain HTTP is accepted only on loopback).
config_dir="${XDG_CONFIG_HOME:-$HOME/.config}/QuillMoss"
mkdir -p "$config_dir"
printf '{"server_base_url": "http://127.0.0.1:%s"}\n' "$port" > "$config_dir/settings.json"

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/quillmoss-runtime-XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$build/src/quillmoss"
else
  echo "No display: running under Xvfb (screen 1280x800)."
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/src/quillmoss"
fi
