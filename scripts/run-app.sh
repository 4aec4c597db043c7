#!/usr/bin/env bash
# Starts the local stand-in backend (when built) and the app against it; stops the
# stand-in when the app exits. PORT (default 18400) moves both: the stand-in listens there
# and every address the app reads is pointed at it.
set -euo pipefail
BUILD_DIR=${1:-build}
PORT=${PORT:-18400}
STANDIN="$BUILD_DIR/tools/standin/lanternfox-standin"
pid=""
if [ -x "$STANDIN" ] && [ -z "${LANTERNFOX_NO_STANDIN:-}" ]; then
  log=$(mktemp)
  "$STANDIN" --port "$PORT" >"$log" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; rm -f "$log"' EXIT
  # The stand-in prints its line once it listens; it exits at once when the port is taken.
  until grep -q "listening on" "$log"; do
    kill -0 "$pid" 2>/dev/null || exit 1
    sleep 0.05
  done
  cat "$log"
  http="http://127.0.0.1:$PORT"
  export LANTERNFOX_CHAT_WS_URL=${LANTERNFOX_CHAT_WS_URL:-ws://127.0.0.1:$PORT}
  export LANTERNFOX_BACKEND_URL=${LANTERNFOX_BACKEND_URL:-$http}
  export LANTERNFOX_CONFIG_DB_URL=${LANTERNFOX_CONFIG_DB_URL:-$http/configdb}
  export LANTERNFOX_ANALYTICS_URL=${LANTERNFOX_ANALYTICS_URL:-$http/analytics}
  export LANTERNFOX_STORE_URL=${LANTERNFOX_STORE_URL:-$http/store}
  export LANTERNFOX_UPDATE_FEED_URL=${LANTERNFOX_UPDATE_FEED_URL:-$http/updates/appcast.xml}
  export LANTERNFOX_VIDEO_HOST_URL=${LANTERNFOX_VIDEO_HOST_URL:-$http}
fi
"$BUILD_DIR/src/app/lanternfox" "${@:2}"
