#!/usr/bin/env bash
# Starts the local stand-in backend (when built) and the app against it; stops the
# stand-in when the app exits. PORT moves both: the stand-in listens there and every address
# the app reads is pointed at it. The addresses and the default port come from the list the
# program itself is built with (src/platform/StandinAddress.h). STANDIN_WAIT (seconds, 30)
# bounds the wait for the stand-in to listen.
set -euo pipefail
BUILD_DIR=${1:-build}
ADDRESSES="$(dirname "$0")/../src/platform/StandinAddress.h"
default_port=$(sed -n 's/^inline constexpr unsigned short standinDefaultPort = \([0-9]*\);$/\1/p' \
  "$ADDRESSES")
# One `SETTING scheme path` line per entry of the list.
entries=$(sed -n 's/^ *{"\(LANTERNFOX_[A-Z_]*\)", "\([a-z]*\)", "\([^"]*\)"},$/\1 \2 \3/p' \
  "$ADDRESSES")
if [ -z "$default_port" ] || [ -z "$entries" ]; then
  echo "run-app.sh: cannot read the stand-in's addresses from $ADDRESSES" >&2
  exit 1
fi
PORT=${PORT:-$default_port}
STANDIN_WAIT=${STANDIN_WAIT:-30}
STANDIN="$BUILD_DIR/tools/standin/lanternfox-standin"
pid=""
if [ -x "$STANDIN" ] && [ -z "${LANTERNFOX_NO_STANDIN:-}" ]; then
  log=$(mktemp)
  "$STANDIN" --port "$PORT" >"$log" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true; rm -f "$log"' EXIT
  # The stand-in prints its line once it listens; it exits at once when the port is taken.
  deadline=$((SECONDS + STANDIN_WAIT))
  until grep -q "listening on" "$log"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "run-app.sh: the stand-in stopped before it listened on port $PORT:" >&2
      cat "$log" >&2
      exit 1
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "run-app.sh: the stand-in did not listen on port $PORT within $STANDIN_WAIT s;" \
        "its output so far:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.05
  done
  cat "$log"
  while read -r setting scheme path; do
    # A value already in the environment wins, as it did.
    if [ -z "${!setting:-}" ]; then
      export "$setting=$scheme://127.0.0.1:$PORT$path"
    fi
  done <<<"$entries"
fi
"$BUILD_DIR/src/app/lanternfox" "${@:2}"
