#!/usr/bin/env bash
# Sets up, builds and runs the client (offline by default). Extra arguments go to the client.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build "$build" --target quelmark
exec "$build/src/quelmark" --assets "$root/assets" "$@"
