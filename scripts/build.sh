#!/usr/bin/env bash
# Configures and builds Vellumark into build/ (or $VELLUMARK_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELLUMARK_BUILD_DIR:-$root/build}"
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

# Qt's automoc keeps stale state when a header with Q_OBJECT joins a library
# that was already built; when the set of source files changes, its caches go.
list="$(cd "$root" && find src tests bench -name '*.h' -o -name '*.cpp' 2>/dev/null | sort | md5sum)"
if [ -d "$build" ] && [ "$(cat "$build/.source-list" 2>/dev/null)" != "$list" ]; then
  find "$build" -maxdepth 4 -type d -name '*_autogen' -prune -exec rm -rf {} + 2>/dev/null || true
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMARK_WERROR="$werror" >/dev/null
cmake --build "$build" -j"$(nproc)"
echo "$list" > "$build/.source-list"
