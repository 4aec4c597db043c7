#!/usr/bin/env bash
# Runs every benchmark headless, one after another, and prints their figures. Each benchmark
# names the cores it may use and the load it ran under; this script adds the load before and
# after each one, so figures taken on a busy machine are seen as such. A benchmark that fails
# or runs past BENCH_LIMIT seconds (default 3600) is reported and the next one still runs; the
# script ends with the list of those that failed and a failing status.
set -uo pipefail
BUILD_DIR=${1:-build-bench}
LIMIT=${BENCH_LIMIT:-3600}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
export QT_MEDIA_BACKEND=ffmpeg
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "benchmarks: $(nproc) of $(getconf _NPROCESSORS_ONLN) cores usable, load $(load)"
failed=()
ran=0
for bench in "$BUILD_DIR"/bench/bench_*; do
  # Executables only: the build keeps directories of generated code beside them.
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  name=$(basename "$bench")
  ran=$((ran + 1))
  echo "== $name (load before: $(load))"
  started=$SECONDS
  timeout --kill-after=30 "$LIMIT" "$bench"
  status=$?
  if [ "$status" -eq 0 ]; then
    echo "== $name done in $((SECONDS - started)) s (load after: $(load))"
    continue
  fi
  case $status in
    124) why="still running after $LIMIT s, stopped" ;;
    137) why="still running after $LIMIT s, killed" ;;
    *) if [ "$status" -gt 128 ]; then why="ended by signal $((status - 128))"; else why="exit status $status"; fi ;;
  esac
  echo "== $name FAILED after $((SECONDS - started)) s: $why (load after: $(load))"
  failed+=("$name ($why)")
done
if [ "$ran" -eq 0 ]; then
  echo "benchmarks: none found under $BUILD_DIR/bench" >&2
  exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "benchmarks: ${#failed[@]} of $ran failed:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "benchmarks: all $ran ran to their end"
