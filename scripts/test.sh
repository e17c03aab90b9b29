#!/usr/bin/env bash
# Sets up, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer (warnings
# are errors there) and runs the whole test suite, then clang-tidy (changed sources; every
# source when CI=true) and, when CI=true, every fuzz target for a bounded time.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# Source rules no compiler checks: lifetimes of engine objects, one random source.
python3 "$root/scripts/check_lifetimes.py" "$root"
python3 "$root/scripts/check_random.py" "$root"
# No sound card here: OpenAL Soft's null driver (exactly "null"; "alsa,null" does not fall back).
export ALSOFT_DRIVERS=null
# GL tests draw through SDL's offscreen driver (EGL on Mesa's llvmpipe, no X server); SDL's
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# Wayland probe wants a private runtime directory: the build's own, which the tests also use (a
# second, fresh one in /tmp made a GL test's leak check crash at exit).
build="$root/build/asan"
XDG_RUNTIME_DIR="$build/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export XDG_RUNTIME_DIR
# Layers see each other only through their include roots; a relative path would get around that.
if grep -rnE '^\s*#\s*include\s*"\.\./' "$root/src"; then
    echo "Include other layers' headers by their layer path (\"engine/x.hpp\"), not a relative path"
    exit 1
fi
# CI runs on a clean clone with a disk of its own size: the trees are built one after another and
# what a later step does not need is removed as soon as it is done with (the sanitizer tree
# alone holds some 18 GB). A developer's run keeps every tree for the next incremental build.
ci_prune() { [ "${CI:-}" = "true" ] && echo "disk: $(df -h --output=avail "$root" | tail -n 1) free"; [ "${CI:-}" = "true" ]; }
# The client as scripts/run.sh builds it (optimised, no sanitizers) must link and boot too.
release="$root/build/release"
cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build "$release" --target quelmark
smoke_data="$(mktemp -d)"
"$release/src/quelmark" --frames 3 --assets "$root/assets" --data "$smoke_data" >/dev/null 2>&1 || {
    echo "The optimised client failed to boot"
    exit 1
}
rm -rf "$smoke_data"
# The tests and benchmarks must compile optimised too (developer-only names are left out there):
# built, not run, in a tree of their own (build/release keeps its tests off for run.sh). Release
# (no debug information) is the third configuration beside the sanitizer's Debug and run.sh's
# RelWithDebInfo, and without debug information the tree takes far less disk.
release_tests="$root/build/release-tests"
cmake -S "$root" -B "$release_tests" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_TESTS=ON -DQM_BENCH=ON >/dev/null
cmake --build "$release_tests"
if ci_prune; then rm -rf "$release_tests" "$release"; fi

apart=OFF
if [ "${CI:-}" = "true" ]; then apart=ON; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_SANITIZE=ON -DQM_BENCH_APART=$apart >/dev/null
cmake --build "$build"
# The benchmarks must build in the checked configuration; none of them runs in the suite, so on
# CI they are built eight at a time and each batch is removed once it has linked.
if ci_prune; then
    benches=()
    for src in "$root"/bench/*_bench.cpp; do benches+=("$(basename "$src" .cpp)"); done
    for ((i = 0; i < ${#benches[@]}; i += 8)); do
        batch=("${benches[@]:i:8}")
        cmake --build "$build" --target "${batch[@]}"
        for b in "${batch[@]}"; do rm -f "$build/bench/$b"; done
    done
    ci_prune || true
fi
# The ten translation units that took longest in their last compile (cache hits are quick). The
# top ten are picked inside awk: `sort | head` under pipefail fails the run when head quits early.
echo "Slowest translation units (seconds, from $build/.ninja_log):"
awk -F'\t' 'NR > 1 && $4 ~ /\.o$/ { t[$4] = ($2 - $1) / 1000 }
    END { for (i = 0; i < 10; i++) { best = ""; for (k in t) if (best == "" || t[k] > t[best]) best = k
          if (best == "") break; printf "%8.1f  %s\n", t[best], best; delete t[best] } }' "$build/.ninja_log"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
# Leaks inside the GL driver and SDL are suppressed by library name; none of ours. The leak
# check does not scan thread-local storage: its scan of the libraries the GL driver opens at run
# time (dynamic TLS) reads a bogus slot under Debian 12's glibc and crashes the check at exit
# ("Tracer caught signal 11") after every test passed; our thread-local caches free their memory
# before the check runs, so they do not count as leaks.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:use_tls=0:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cd "$root"
# clang-tidy reads the compile database and the layers' header copies, not objects or programs.
if ci_prune; then find "$build" -type f \( -name '*.o' -o -name '*.a' -o \( -perm -u+x -size +1M \) \) -delete; fi
"$root/scripts/tidy.sh" "$build"
if [ "${CI:-}" = "true" ]; then
    "$root/scripts/fuzz.sh"
fi
