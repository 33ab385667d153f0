#!/usr/bin/env bash
# Builds and runs one benchmark program (or all) inside the test desktop.
# Usage: scripts/bench.sh [bench_name ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLUMARK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$build"/bench/bench_*; do [ -x "$f" ] && names+=("$(basename "$f")"); done
fi
for n in "${names[@]}"; do
  echo "== $n"
  "$root/scripts/test-desktop.sh" "$build/bench/$n"
done
