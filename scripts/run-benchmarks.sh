#!/usr/bin/env bash
# Runs every benchmark headless, one after another, and prints their figures.
set -euo pipefail
BUILD_DIR=${1:-build-bench}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
export QT_MEDIA_BACKEND=ffmpeg
for bench in "$BUILD_DIR"/bench/bench_*; do
  # Executables only: the build keeps directories of generated code beside them.
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench"
done
