#!/usr/bin/env bash
# Installs, with apt-get, whatever this project needs and the machine lacks.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format libclang-rt-14-dev llvm-14
  nlohmann-json3-dev libcli11-dev libssl-dev
  libtomlplusplus-dev libmosquitto-dev mosquitto mosquitto-clients openssl
  xvfb xauth x11-apps imagemagick
  qt6-qpa-plugins fonts-dejavu-core xdotool
  scdoc dpkg-dev lintian
  poppler-utils
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
