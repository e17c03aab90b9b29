#!/usr/bin/env bash
# Installs the Debian packages the build and the test run need, when any is missing (checked on
# a bare Debian 12 root by scripts/check_bare_machine.sh). As root it runs apt-get, printing one
# line of summary (apt's own output goes to the log file it names); otherwise it prints the one
# line to run.
set -euo pipefail

QM_PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libglm-dev libpugixml-dev libimgui-dev
  libbullet-dev librecast-dev libpolyclipping-dev
  libasio-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libopenal-dev libstb-dev
  libfreetype-dev libharfbuzz-dev fonts-dejavu-core
  libfontconfig1-dev libfribidi-dev fonts-noto-core fonts-noto-cjk
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0
  clang clang-tidy libclang-rt-14-dev
)
# What a bare (minbase) root lacks besides the libraries: the scripts' own tools.
QM_PACKAGES+=(
  git
  python3
)

# Test hosts in network namespaces over a link shaped in user space (the network fault tests).
QM_PACKAGES+=(iproute2 nftables vde-switch vde-wirefilter)

missing=()
for p in "${QM_PACKAGES[@]}"; do
  # Read the status whole: under pipefail a reader that quits early can kill the writer (SIGPIPE).
  status="$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)"
  if [[ "$status" != *"install ok installed"* ]]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

line="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  log="${TMPDIR:-/tmp}/quelmark-deps.log"
  echo "Installing ${#missing[@]} missing packages (apt's output: $log)..."
  start=$SECONDS
  if ! { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    tail -n 20 "$log"
    echo "Installing packages failed; the whole output is in $log"
    exit 1
  fi
  echo "Installed ${#missing[@]} packages ($(grep -c '^Setting up' "$log" || true) with what they need) in $((SECONDS - start)) s"
else
  echo "Missing packages. Run as root:"
  echo "  sudo sh -c '$line'"
  exit 1
fi
