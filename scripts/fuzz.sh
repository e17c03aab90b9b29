#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz, libraries instrumented too) and runs
# each for a bounded time, all at once. A crash, leak, time-out or sanitizer report fails the
# run; the target's log and the input (base64) are printed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
seconds="${QM_FUZZ_SECONDS:-60}"
targets=(wire game_messages lobby_messages scene_file manifest json_manager save_store item_asset)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DQM_FUZZ=ON -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}"

out="$(mktemp -d)"
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$out/$t/found"
    (
        cd "$out/$t"
        ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ALSOFT_DRIVERS=null \
            "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
            -artifact_prefix="$out/$t/" -print_final_stats=1 found "$root/fuzz/corpus/$t" >log 2>&1
    ) &
    pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then
        echo "fuzz $t: $(grep -m1 -E '^stat::number_of_executed_units' "$out/$t/log" | awk '{print $2}') runs, no faults"
    else
        failed=1
        echo "fuzz $t FAILED; its log:"
        tail -n 80 "$out/$t/log"
        for f in "$out/$t"/crash-* "$out/$t"/leak-* "$out/$t"/timeout-* "$out/$t"/oom-* "$out/$t"/slow-unit-*; do
            [ -e "$f" ] || continue
            echo "input $(basename "$f") (base64):"
            base64 -w 0 "$f"
            echo
        done
    fi
done
rm -rf "$out"
exit $failed
