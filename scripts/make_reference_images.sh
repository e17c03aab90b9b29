#!/usr/bin/env bash
# Writes every reference image again (QM_WRITE_REFERENCE_IMAGES=1) from the sanitizer build:
# the maps' (tests/data/reference_images/<Map>_spawn.png and <Map>_overview.png, a quarter of
# the render's size, and the map screenshots of docs/screenshots/ at half size) from
# ReferenceImage.*, and the operators' from OperatorReferenceImage.*. Run it after changing
# what a shipped map or operator shows, look at every picture it wrote, and commit them.
#
#     scripts/make_reference_images.sh [one app_tests gtest filter; default: all of them]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/asan"
cmake --build "$build" --target app_tests player_tests
export ALSOFT_DRIVERS=null SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$build/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:use_tls=0:print_suppressions=0"
cd "$root"
export QM_WRITE_REFERENCE_IMAGES=1
if [ $# -gt 0 ]; then
    "$build/tests/app_tests" --gtest_filter="$1"
    exit
fi
"$build/tests/app_tests" --gtest_filter="ReferenceImage.*"
"$build/tests/player_tests" --gtest_filter="OperatorReferenceImage.*"
