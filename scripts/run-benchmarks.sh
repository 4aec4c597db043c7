#!/usr/bin/env bash
# Runs every benchmark headless, one after another, and prints their figures. Each benchmark
# names the cores it may use and the load it ran under; this script adds the load before and
# after each one, so figures taken on a busy machine are seen as such.
set -euo pipefail
BUILD_DIR=${1:-build-bench}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
export QT_MEDIA_BACKEND=ffmpeg
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "benchmarks: $(nproc) of $(getconf _NPROCESSORS_ONLN) cores usable, load $(load)"
for bench in "$BUILD_DIR"/bench/bench_*; do
  # Executables only: the build keeps directories of generated code beside them.
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench") (load before: $(load))"
  "$bench"
  echo "== $(basename "$bench") done (load after: $(load))"
done
