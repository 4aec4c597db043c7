#!/usr/bin/env bash
# Starts the local stand-in backend (when built) and the app against it; stops the
# stand-in when the app exits.
set -euo pipefail
BUILD_DIR=${1:-build}
STANDIN="$BUILD_DIR/tools/standin/lanternfox-standin"
pid=""
if [ -x "$STANDIN" ] && [ -z "${LANTERNFOX_NO_STANDIN:-}" ]; then
  "$STANDIN" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' EXIT
  sleep 0.3
fi
"$BUILD_DIR/src/app/lanternfox" "${@:2}"
