#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing.
# As root it runs apt-get; otherwise it prints the one line to run.
set -euo pipefail

QM_PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libfmt-dev libglm-dev libpugixml-dev libimgui-dev
  libbullet-dev librecast-dev libpolyclipping-dev
  libasio-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev
  libopenal-dev libstb-dev
  libfreetype-dev libharfbuzz-dev fonts-dejavu-core
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0
  clang clang-tidy libclang-rt-14-dev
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
  echo "Installing missing packages: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:"
  echo "  sudo sh -c '$line'"
  exit 1
fi
