#!/usr/bin/env bash
# Times what the README reports of the field-service tools, against the
# module simulator: a full search (addresses 0-255, one ZK-4411 at address 1,
# 9600 Bd) per interface with zkctl, at one speed and, on the COM ports, at
# every speed; a short search of addresses 0-7 at every speed with three
# modules; and zkctl's start-up. The COM ports are the simulator's paced lines
# (`zkmodsim --paced 1`), which keep a real line's timing. Each search prints
# what zkctl showed before it ("at most") beside what it took.
#   scripts/measure-field.sh               everything (the full searches at every speed take ~9 and ~11 min)
#   scripts/measure-field.sh --quick       without the full searches at every speed
#   scripts/measure-field.sh --all-speeds  only the full searches at every speed
# ZK_PRESET picks the build preset (default, ci, asan, ci-asan; default:
# default). Each search runs against its own simulator, so they run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${ZK_PRESET:-default}
case $preset in
  default | ci) bin=$PWD/build/default/bin ;;
  asan | ci-asan) bin=$PWD/build/asan/bin ;;
  *) echo "unknown preset $preset" >&2; exit 2 ;;
esac
what=${1:-}
cmake --build --preset "$preset" --target zkctl zkmodsim zk_drivers >/dev/null
[ -x "$bin/zkctl" ] && [ -x "$bin/zkmodsim" ] || { echo "no zkctl or zkmodsim in $bin" >&2; exit 1; }

work=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT

# search NAME PORT SIM-ARGS SCAN-ARGS ZKCTL-ARGS...: a simulator of its own
# (SIM-ARGS: its modules; by default one ZK-4411 at address 1, 9600 Bd), then
# the search, timed.
search() {
  local name=$1 port=$2 simArgs=$3 scanArgs=$4
  shift 4
  local run=$work/$(echo "$name" | tr -c 'A-Za-z0-9\n' _)
  mkdir -m 700 -p "$run"
  # shellcheck disable=SC2086
  XDG_RUNTIME_DIR=$run "$bin/zkmodsim" --udp-port "$port" --udp-host6 "" --paced 1 $simArgs \
    >"$run/sim.log" 2>&1 &
  local sim=$!
  for _ in $(seq 100); do grep -qx ready "$run/sim.log" && break; sleep 0.1; done
  local start end
  start=$(date +%s.%N)
  # shellcheck disable=SC2086
  XDG_RUNTIME_DIR=$run "$bin/zkctl" --settings "$run" --udp-port "$port" "$@" scan $scanArgs >"$run/out.txt" 2>&1 || true
  end=$(date +%s.%N)
  kill "$sim"
  printf '%-40s %8.2f s  at most %-10s found: %s\n' "$name" "$(echo "$end - $start" | bc)" \
    "$(sed -n '1s/.*nejvýše //p' "$run/out.txt")" \
    "$(sed -n 's/^adresa \([0-9]*\)\(, \([0-9]*\) Bd\)\?: .*/\1 \3/p' "$run/out.txt" | tr '\n' ';')"
}

three="--module 1:4411 --module 2:4411:1.03:5 --module 5:4412:1.03:7"
{
  if [ "$what" != --all-speeds ]; then
    search "COM Trelbus-2, 9600 Bd" 5101 "" "" -i com -p 1 -s 9600 &
    search "COM Modbus RTU, 9600 Bd" 5102 "" "" -i modbus -p 1 -s 9600 &
    search "LAN converter" 5103 "" "" -i lan &
    search "PCI card" 5104 "" "" -i pci &
    search "COM Trelbus-2, 0-7, every speed, 3 found" 5108 "$three" "--to 7 --all-speeds" -i com -p 1 &
    search "COM Modbus RTU, 0-7, every speed, 3 found" 5109 "$three" "--to 7 --all-speeds" -i modbus -p 1 &
  fi
  if [ "$what" != --quick ]; then
    search "COM Trelbus-2, every speed" 5105 "" --all-speeds -i com -p 1 &
    search "COM Modbus RTU, every speed" 5106 "" --all-speeds -i modbus -p 1 &
  fi
  wait
} | sort
[ "$what" = --all-speeds ] && exit 0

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
