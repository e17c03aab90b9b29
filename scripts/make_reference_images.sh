#!/usr/bin/env bash
# Writes the maps' reference images (tests/data/reference_images/<Map>_spawn.png and
# <Map>_overview.png, a quarter of the render's size) from the ReferenceImage tests of the
# sanitizer build, and the map screenshots of docs/screenshots/ (half size). Run it after changing what a shipped map shows, look at every
# picture it wrote, and commit them.
#
#     scripts/make_reference_images.sh [gtest filter, default ReferenceImage.*]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/asan"
cmake --build "$build" --target app_tests
export ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$build/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp"
cd "$root"
QM_UPDATE_REFERENCE_IMAGES=1 "$build/tests/app_tests" --gtest_filter="${1:-ReferenceImage.*}"
