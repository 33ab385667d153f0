#!/usr/bin/env bash
# Builds Vellumark and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLUMARK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
exec "$build/src/vellumark" "$@"
