#!/usr/bin/env bash
# Linker launcher: runs the link command it is given and, when that fails with mold, runs it
# once more with gold. mold 1.10 (Debian 12) now and then aborts on a large sanitizer link
# ("ConcurrentMap is full") where the same link passes on another try; gold links the same
# objects, only slower. A real link error fails with both.
"$@" && exit 0
status=$?
args=()
with_mold=0
for a in "$@"; do
    if [ "$a" = "-fuse-ld=mold" ]; then
        args+=("-fuse-ld=gold")
        with_mold=1
    else
        args+=("$a")
    fi
done
[ "$with_mold" = 1 ] || exit "$status"
echo "link_retry: mold failed (exit $status); linking again with gold" >&2
exec "${args[@]}"
