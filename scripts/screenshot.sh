#!/usr/bin/env bash
# Screenshots for the README, taken under Xvfb against the module simulator:
# docs/connection-window.png (after a successful set-up with the default
# settings), docs/main-window.png (its status bar afterwards), one of each
# settings window and docs/calibration-window.png (at its span point).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "${1:-}" = "--in-xvfb" ]; then
  work=$2
  export XDG_RUNTIME_DIR=$work/run
  "$root/build/default/bin/zkmodsim" --no-udp >"$work/sim.log" 2>&1 &
  simulator=$!
  trap 'kill "$tool" "$simulator" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
  tool=
  for _ in $(seq 100); do grep -qx ready "$work/sim.log" && break; sleep 0.1; done
  grep -qx ready "$work/sim.log" || { cat "$work/sim.log" >&2; exit 1; }

  "$work/app/zksetup" >"$work/tool.log" 2>&1 &
  tool=$!
  main=$(timeout 20 xdotool search --sync --name "nastavení modulu" | head -1)
  sleep 0.5
  # Menu "Připojení", the leftmost item of the menu bar.
  xdotool mousemove --window "$main" 30 10 click 1
  dialog=$(timeout 20 xdotool search --sync --name "Připojení modulu" | head -1)
  sleep 0.5
  # Focus starts on the interface list; four tabs reach "Inicializace připojení".
  xdotool windowfocus --sync "$dialog"
  xdotool key Tab Tab Tab Tab space
  sleep 2
  import -window "$dialog" "$root/docs/connection-window.png"
  xdotool key Tab space  # Cancel
  sleep 1
  import -window "$main" "$root/docs/main-window.png"

  # "Nastavení": each window after "Přečíst" (reached with Tab from the
  # first field).
  shoot_settings() {  # item (0-2), title, tabs to "Přečíst", file
    xdotool windowfocus --sync "$main"
    xdotool key alt+n
    sleep 0.5
    [ "$1" -gt 0 ] && xdotool key --repeat "$1" Down
    xdotool key Return
    local window
    window=$(timeout 20 xdotool search --sync --name "$2" | head -1)
    sleep 0.5
    xdotool windowfocus --sync "$window"
    xdotool key --repeat "$3" --delay 5 Tab
    xdotool key space
    sleep 1.5
    import -window "$window" "$root/docs/$4"
    xdotool key Escape
    sleep 0.5
  }
  shoot_settings 0 "Nastavení komunikační adresy a rychlosti" 3 address-window.png
  shoot_settings 1 "Nastavení analogových vstupů" 13 analog-settings-window.png
  shoot_settings 2 "Nastavení digitálních vstupů/výstupů" 97 digital-settings-window.png
  # "Nastavení" -> "Kalibrace vstupů", the menu's last item.
  xdotool windowfocus --sync "$main"
  xdotool key alt+n
  sleep 0.5
  xdotool key Up Return
  calibration=$(timeout 20 xdotool search --sync --name "Kalibrace vstupů" | head -1)
  sleep 0.5
  xdotool windowfocus --sync "$calibration"
  # Focus starts on the input list (AIN0, "+/- 10V ss"): five tabs reach
  # "Kalibrace", one more "Potvrzení" (the zero point).
  xdotool key Tab Tab Tab Tab Tab space
  sleep 1
  xdotool key Tab space
  sleep 1.5
  # Back to the entered value: the reference about to be confirmed.
  xdotool key shift+Tab shift+Tab shift+Tab shift+Tab ctrl+a
  xdotool type 9
  sleep 1
  import -window "$calibration" "$root/docs/calibration-window.png"
  xdotool key Escape
  sleep 0.5
  exit 0
fi

bash scripts/deps.sh
cmake --preset default -G Ninja >/dev/null
cmake --build --preset default --target zksetup zkmodsim zk_drivers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tool runs from a copy, so this run's settings file stays out of the build.
mkdir -p "$work/app" "$work/run" docs
chmod 700 "$work/run"
cp build/default/bin/zksetup build/default/bin/*.DLL "$work/app/"
xvfb-run -a -s "-screen 0 1024x768x24" bash "$root/scripts/screenshot.sh" --in-xvfb "$work"
echo "Saved the screenshots in docs/"
