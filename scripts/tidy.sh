#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy; its enabled checks are errors) over the sources in the
# sanitizer build's compile database: every source when CI=true or outside a git checkout (a
# source archive), otherwise the sources that differ from where the branch left main
# (origin/main, else main, else the last commit), committed or not. A changed header brings in
# the .cpp of the same name.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/asan}"
cd "$root"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# Which sources CI checks (regexes over the database's absolute paths): the product code.
# The test and benchmark sources are checked when they change.
all=("$root/src/")

if [ "${CI:-}" = "true" ] || ! command -v git >/dev/null || ! git rev-parse -q --git-dir >/dev/null 2>&1; then
    files=("${all[@]}")
else
    base=""
    for ref in origin/main main; do
        if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
            mb="$(git merge-base HEAD "$ref" 2>/dev/null || true)"
            if [ -n "$mb" ] && [ "$mb" != "$(git rev-parse HEAD)" ]; then
                base="$mb"
                break
            fi
        fi
    done
    if [ -z "$base" ] && git rev-parse -q --verify HEAD~1 >/dev/null; then base="HEAD~1"; fi
    changed="$( { [ -n "$base" ] && git diff --name-only --diff-filter=d "$base"; git ls-files --others --exclude-standard; } | sort -u)"
    files=()
    while IFS= read -r f; do
        case "$f" in
            src/*.cpp | tests/*.cpp | bench/*.cpp) [ -f "$f" ] && files+=("$root/$f") ;;
            src/*.hpp | tests/*.hpp) [ -f "${f%.hpp}.cpp" ] && files+=("$root/${f%.hpp}.cpp") ;;
        esac
    done <<<"$changed"
    if [ ${#files[@]} -eq 0 ]; then
        echo "clang-tidy: no changed sources"
        exit 0
    fi
    # Exact paths, not patterns.
    for i in "${!files[@]}"; do files[$i]="^$(printf '%s' "${files[$i]}" | sed 's/[.[\*^$+?(){}|]/\\&/g')\$"; done
fi

start=$SECONDS
log="$(mktemp)"
status=0
run-clang-tidy -p "$build" -j "$jobs" -quiet "${files[@]}" >"$log" 2>&1 || status=$?
# Only the findings (the tool also prints each command and a count of suppressed warnings).
grep -E "(error|warning): |^ +[0-9]+ \| |^ +\| +\^" "$log" | grep -v "warnings generated" || true
rm -f "$log"
echo "clang-tidy: $((SECONDS - start)) s"
if [ $status -ne 0 ]; then
    echo "clang-tidy found problems (see above)"
    exit 1
fi
