#!/usr/bin/env bash
# Builds Vellumark and runs every test; desktop tests start their own
# throw-away X server, window manager, sound server and session bus.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLUMARK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
jobs="$(nproc)"
[ "$jobs" -gt 6 ] && jobs=6
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@"
