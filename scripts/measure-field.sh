#!/usr/bin/env bash
# Times what the README reports of the field-service tools, against the
# module simulator: a full search (addresses 0-255) per interface with zkctl,
# at one speed and, on the COM ports, at every speed; and zkctl's start-up.
#   scripts/measure-field.sh            everything (the searches at every speed take ~9 min each)
#   scripts/measure-field.sh --quick    the searches at one speed and the start-up only
# Each search runs against its own simulator, so they run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build/default/bin
quick=${1:-}
cmake --build --preset default --target zkctl zkmodsim zk_drivers >/dev/null

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# search NAME PORT SCAN-ARGS ZKCTL-ARGS...: a simulator of its own (one
# ZK-4411 at address 1, 9600 Bd), then the search, timed.
search() {
  local name=$1 port=$2 scanArgs=$3
  shift 3
  local run=$work/$name
  mkdir -m 700 -p "$run"
  XDG_RUNTIME_DIR=$run "$bin/zkmodsim" --udp-port "$port" --udp-host6 "" >"$run/sim.log" 2>&1 &
  local sim=$!
  for _ in $(seq 100); do grep -qx ready "$run/sim.log" && break; sleep 0.1; done
  local start end
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  XDG_RUNTIME_DIR=$run "$bin/zkctl" --settings "$run" --udp-port "$port" "$@" scan $scanArgs --csv >"$run/out.csv" 2>&1 || true
  end=$(date +%s.%N)
  kill "$sim"
  printf '%-28s %7.1f s  found: %s\n' "$name" "$(echo "$end - $start" | bc)" \
    "$(tail -n +2 "$run/out.csv" | cut -d, -f1,2 | tr '\n' ' ')"
}

{
  search "COM Trelbus-2, 9600 Bd" 5101 "" -i com -p 1 -s 9600 &
  search "COM Modbus RTU, 9600 Bd" 5102 "" -i modbus -p 1 -s 9600 &
  search "LAN converter" 5103 "" -i lan &
  search "PCI card" 5104 "" -i pci &
  if [ "$quick" != --quick ]; then
    search "COM Trelbus-2, every speed" 5105 --all-speeds -i com -p 1 &
    search "COM Modbus RTU, every speed" 5106 --all-speeds -i modbus -p 1 &
  fi
  wait
} | sort

# Start-up: the help text, and "info" over UDP (open, identify, two reads).
mkdir -m 700 -p "$work/info"
XDG_RUNTIME_DIR=$work/info "$bin/zkmodsim" --udp-port 5107 --udp-host6 "" >"$work/info/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -qx ready "$work/info/sim.log" && break; sleep 0.1; done
for what in "--help" "--settings $work/info -i lan --udp-port 5107 info"; do
  # shellcheck disable=SC2086
  times=$(for _ in $(seq 20); do
    start=$(date +%s%N)
    env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/info" "$bin/zkctl" $what >/dev/null
    echo $(( ($(date +%s%N) - start) / 1000 ))
  done | sort -n)
  printf 'zkctl %-40s median %5.1f ms, slowest %5.1f ms (20 runs)\n' "$what" \
    "$(echo "$times" | sed -n 10p | awk '{print $1/1000}')" "$(echo "$times" | tail -1 | awk '{print $1/1000}')"
done
