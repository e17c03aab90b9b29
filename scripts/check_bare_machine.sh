#!/usr/bin/env bash
# Tries the README's two commands the way a newcomer meets them: on a bare Debian 12 root
# (debootstrap --variant=minbase bookworm), from a copy of this tree without .git (as a source
# archive would give it). Run by hand as root; it needs debootstrap and the network.
#
#   scripts/check_bare_machine.sh [ROOT]     (default /var/tmp/quelmark-bare)
#
# Steps, each timed: make the root (once; kept for the next run), copy the tree, then inside the
# root ./scripts/deps.sh, ./scripts/run.sh --frames 600 (the optimised client boots and quits)
# and ./scripts/test.sh. STOP_AFTER=deps|run stops after that step. The builds take as many jobs
# as CMAKE_BUILD_PARALLEL_LEVEL and the tests as CTEST_PARALLEL_LEVEL allow (both passed in), so
# a shared machine can cap them: CMAKE_BUILD_PARALLEL_LEVEL=4 nice -n 10 scripts/check_bare_machine.sh
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
root="${1:-/var/tmp/quelmark-bare}"
stop="${STOP_AFTER:-}"
if [ "$(id -u)" -ne 0 ]; then
    echo "check_bare_machine.sh: run as root (debootstrap and chroot need it)" >&2
    exit 1
fi
command -v debootstrap >/dev/null || { echo "check_bare_machine.sh: install debootstrap first" >&2; exit 1; }

step() {
    local name="$1"
    shift
    local start=$SECONDS
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - start)) s"
}

if [ ! -x "$root/bin/bash" ]; then
    step "debootstrap" debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >"$root.debootstrap.log" 2>&1 \
        || { echo "debootstrap failed; see $root.debootstrap.log" >&2; exit 1; }
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

mounted=()
cleanup() {
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[$i]}" 2>/dev/null || true; done
}
trap cleanup EXIT
# The root is bound onto itself so that inside it "/" is a mount point, as on a real machine:
# `ip netns` (the network-fault tests) makes "/" a slave mount first and fails in a bare chroot.
# It also wants its own /sys and a /run to keep the namespaces in.
mount --bind "$root" "$root"
mounted+=("$root")
for m in proc dev; do
    mkdir -p "$root/$m"
    mount --bind "/$m" "$root/$m"
    mounted+=("$root/$m")
done
mkdir -p "$root/sys" "$root/run"
mount -t sysfs sysfs "$root/sys"
mounted+=("$root/sys")
mount -t tmpfs tmpfs "$root/run"
mounted+=("$root/run")
mkdir -p "$root/dev/shm" "$root/tmp"
chmod 1777 "$root/tmp"

# The tree as an archive gives it: no .git, no build folders.
rm -rf "$root/quelmark"
mkdir -p "$root/quelmark"
tar -C "$src" --exclude=./.git --exclude=./build --exclude=./.cache -cf - . | tar -C "$root/quelmark" -xf -

inside() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM=dumb CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-}" \
        CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-}" /bin/bash -c "cd /quelmark && $1"
}

echo "cores: $(nproc)"
step "deps.sh" inside ./scripts/deps.sh
inside 'command -v git && git --version'
[ "$stop" = deps ] && exit 0
step "run.sh" inside './scripts/run.sh --frames 600'
[ "$stop" = run ] && exit 0
step "test.sh" inside ./scripts/test.sh
echo "The two commands pass on a bare root"
