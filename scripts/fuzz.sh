#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build/fuzz, libraries instrumented too) and runs
# them all at once within one total budget: QM_FUZZ_BUDGET seconds (360 unless set) split
# evenly, so each target fuzzes for its share. Each starts from its committed seeds in
# fuzz/corpus/<target>/ and from what earlier runs found, kept beside them in
# fuzz/corpus/<target>/found/ (not committed). A crash, leak, time-out or sanitizer report
# fails the run; the target's log and the input (base64) are printed: a fault found is fixed
# and its input becomes a seed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/fuzz"
targets=(wire game_messages lobby_messages scene_file manifest input_script asset_text bot_tree global_maps json_manager save_store item_asset backend_replies)
budget="${QM_FUZZ_BUDGET:-360}"
if ! [[ "$budget" =~ ^[0-9]+$ ]] || [ "$budget" -lt "${#targets[@]}" ]; then
    echo "QM_FUZZ_BUDGET must be a whole number of seconds, at least ${#targets[@]} (one per target)"
    exit 1
fi
seconds=$((budget / ${#targets[@]}))
echo "fuzz budget ${budget} s: ${seconds} s for each of ${#targets[@]} targets"

# Line tables only: a report keeps file and line, and the tree stays small on CI's disk.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DQM_FUZZ=ON -DQM_TESTS=OFF -DQM_BENCH=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/%/_fuzz}"

out="$(mktemp -d)"
pids=()
for t in "${targets[@]}"; do
    mkdir -p "$out/$t" "$root/fuzz/corpus/$t/found"
    (
        cd "$out/$t"
        ASAN_OPTIONS="detect_leaks=1" LSAN_OPTIONS="" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ALSOFT_DRIVERS=null \
            "$build/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
            -artifact_prefix="$out/$t/" -print_final_stats=1 "$root/fuzz/corpus/$t/found" "$root/fuzz/corpus/$t" >log 2>&1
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
