#!/usr/bin/env bash
# Installs what is missing, builds the default preset, starts the module
# simulator (a ZK-4411 at address 1 on every interface) and then the tool.
# The simulator stops when the tool exits. Without a display the tool runs
# under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default -G Ninja >/dev/null
cmake --build --preset default --target zksetup zkmodsim zk_drivers
bin=build/default/bin

log=$(mktemp)
"$bin/zkmodsim" >"$log" 2>&1 &
simulator=$!
trap 'kill "$simulator" 2>/dev/null || true; wait "$simulator" 2>/dev/null || true; rm -f "$log"' EXIT

for _ in $(seq 100); do
  grep -qx ready "$log" && break
  if ! kill -0 "$simulator" 2>/dev/null; then
    echo "The module simulator did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -qx ready "$log"; then
  echo "The module simulator did not report ready:" >&2
  cat "$log" >&2
  exit 1
fi
grep -v -x ready "$log" || true
echo "Module simulator running (ZK-4411 at address 1); it stops when the tool exits."

if [ -z "${DISPLAY:-}" ]; then
  echo "No display (\$DISPLAY is empty): running the tool under Xvfb (xvfb-run); its windows are not visible."
  xvfb-run -a "$bin/zksetup"
else
  "$bin/zksetup"
fi
