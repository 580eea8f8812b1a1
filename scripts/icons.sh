#!/usr/bin/env bash
# Renders the menu icon's PNG sizes (packaging/icons/<n>x<n>/zksetup.png) from
# packaging/icons/zksetup.svg; run it after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v rsvg-convert >/dev/null; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends librsvg2-bin
fi
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "packaging/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" packaging/icons/zksetup.svg \
    -o "packaging/icons/${size}x${size}/zksetup.png"
done
echo "Rendered packaging/icons/*/zksetup.png"
