#!/usr/bin/env bash
# Screenshots for the README, taken under Xvfb against the module simulator:
# docs/connection-window.png (after a successful set-up with the default
# settings), docs/main-window.png (its status bar afterwards), one of each
# settings window, docs/calibration-window.png (at its span point) and the five
# live-value windows: docs/digital-outputs-window.png (outputs written),
# docs/digital-inputs-window.png (the same pattern looped back to the inputs),
# docs/analog-window.png, docs/counters-window.png (CNT0 running from a
# preset, CNT1 preset), docs/status-register-window.png, and the
# field-service windows docs/scan-window.png and docs/backup-window.png, the
# calibration record window docs/calibration-record-window.png after a record
# and the first page of its certificate docs/calibration-certificate.png,
# docs/trend-window.png and the traffic window docs/traffic-window.png.
#   scripts/screenshot.sh                        the README's, at 100 % on 1024x768
#   scripts/screenshot.sh --scale 1.5 --out DIR  the same windows at 150 %
#                                                (QT_SCALE_FACTOR) on 1920x1080, into DIR
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
shots=${ZK_SHOTS:-$root/docs}

if [ "${1:-}" = "--in-xvfb" ]; then
  work=$2
  export XDG_RUNTIME_DIR=$work/run
  # Module 1 (the connection's) and two more at other speeds for the search.
  "$root/build/default/bin/zkmodsim" --no-udp --module 1:4411 --module 3:4410:2.01:5 \
    --module 7:4412:1.03:7 >"$work/sim.log" 2>&1 &
  simulator=$!
  trap 'kill "$tool" "$simulator" 2>/dev/null || true; wait 2>/dev/null || true' EXIT
  tool=
  for _ in $(seq 100); do grep -qx ready "$work/sim.log" && break; sleep 0.1; done
  grep -qx ready "$work/sim.log" || { cat "$work/sim.log" >&2; exit 1; }

  # The calibration record's reference and technician, as the record window
  # keeps them (Windows-1250).
  {
    printf '[Kalibrace]\r\n'
    printf '%b\r\n' 'Technik=Jana Nov\xe1kov\xe1' 'Etalon v\xfdrobce=Kalibr\xe1tory a.s.' \
      'Etalon typ=K-55' 'Etalon v\xfdrobn\xed \xe8\xedslo=4711' \
      'Etalon kalibra\xe8n\xed list=KL-2025/118' 'Etalon platnost do=31.12.2099' \
      'Etalon nejistota=0,01 % + 0,2 mV' 'Okoln\xed podm\xednky=23 \xb0C, 45 % RV'
    printf 'Slo\x9eka protokol\xf9=%s\r\n' "$work/kalibrace"
  } >"$work/app/zksetup.ini"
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
  import -window "$dialog" "$shots/connection-window.png"
  xdotool key Tab space  # Cancel
  sleep 1
  import -window "$main" "$shots/main-window.png"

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
    import -window "$window" "$shots/$4"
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
  import -window "$calibration" "$shots/calibration-window.png"
  xdotool key Escape
  sleep 0.5

  # "Okamžité hodnoty": Alt+O, then the item's position in the menu.
  open_live() {
    xdotool windowfocus --sync "$main"
    xdotool key alt+o
    sleep 0.5
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
    timeout 20 xdotool search --sync --name "$2" | head -1
  }
  shoot() {  # window, file; then closes the window with Escape
    import -window "$1" "$shots/$2"
    xdotool windowfocus --sync "$1"
    xdotool key Escape
    sleep 0.5
  }

  # Digital outputs: DOUT0, DOUT3, DOUT9, DOUT20 and DOUT31 on; focus starts
  # on DOUT0 and the boxes come in order, then "Zapsat".
  window=$(open_live 3 "Zápis na digitální výstupy")
  sleep 0.5
  xdotool windowfocus --sync "$window"
  previous=0
  for box in 0 3 9 20 31; do
    for _ in $(seq $((box - previous))); do xdotool key Tab; done
    xdotool key space
    previous=$box
  done
  xdotool key Tab space
  sleep 1
  shoot "$window" digital-outputs-window.png

  window=$(open_live 2 "Okamžité hodnoty digitálních vstupů")
  sleep 1
  shoot "$window" digital-inputs-window.png

  window=$(open_live 0 "Okamžité hodnoty analogových vstupů")
  sleep 2
  shoot "$window" analog-window.png

  # Counters: CNT0 preset to 1000 and started, CNT1 preset to $FFFFFFF0.
  window=$(open_live 1 "Okamžité hodnoty čítačů")
  sleep 0.5
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+a && xdotool type 1000
  xdotool key Tab space Tab Tab space  # "Start", "Nastavit"
  xdotool key Tab ctrl+a && xdotool type '$FFFFFFF0'
  xdotool key Tab Tab Tab space        # "Nastavit" of CNT1
  sleep 2.5
  shoot "$window" counters-window.png

  window=$(open_live 4 "Status registr")
  sleep 1
  shoot "$window" status-register-window.png

  # "Servis" -> "Vyhledání modulů": addresses 0-8 at every speed (focus
  # starts in "Od adresy"); the window shows the three modules when done.
  xdotool windowfocus --sync "$main"
  xdotool key alt+s
  sleep 0.5
  xdotool key Return
  scan=$(timeout 20 xdotool search --sync --name "Vyhledání modulů" | head -1)
  sleep 0.5
  xdotool windowfocus --sync "$scan"
  xdotool key Tab ctrl+a 8 Tab Home Tab space
  sleep 22
  import -window "$scan" "$shots/scan-window.png"
  xdotool key Escape
  sleep 0.5

  # "Servis" -> "Záloha konfigurace": zkctl backs module 1 up over the PCI
  # card's endpoint and changes two settings; "Obnovit…" then shows what the
  # restore would put back.
  zkctl=("$work/app/zkctl" --settings "$work" -i pci -a 1)
  "${zkctl[@]}" backup "$work/zaloha-modulu-1.json" >/dev/null
  "${zkctl[@]}" config set range AIN3 "10V st" >/dev/null
  "${zkctl[@]}" config set dout-initial 0x80000001 >/dev/null
  xdotool windowfocus --sync "$main"
  xdotool key alt+s
  sleep 0.5
  xdotool key Down Return
  backup=$(timeout 20 xdotool search --sync --name "Záloha konfigurace" | head -1)
  sleep 0.5
  xdotool windowfocus --sync "$backup"
  # Focus starts on "Zálohovat…"; three tabs reach "Obnovit…".
  xdotool key Tab Tab Tab space
  sleep 1
  xdotool type --delay 5 "$work/zaloha-modulu-1.json"
  xdotool key Return
  sleep 3
  import -window "$backup" "$shots/backup-window.png"
  xdotool key Escape
  sleep 0.5

  # "Servis" -> "Protokol kalibrace" on AIN1, which the simulator gives an
  # error of its own. zkctl records it first: a rig applies each step's value
  # over the control socket, hands zkctl a line for it through a pipe and waits
  # for its result. Then the input drifts, and the window records it again, so
  # that its history shows the drift; and the first page of its certificate.
  ctl() { "$root/build/default/bin/zkmodsim" ctl "$@" >/dev/null; }
  steps=(-10 -5 0 5 10 0 9 -10 -5 0 5 10)
  ctl skew 1 gain=1.02,offset=-15
  mkfifo "$work/values"
  "$work/app/zkctl" --settings "$work/app" -i pci -a 1 cal record AIN1 "+/- 10V ss" \
    --values "$work/values" >"$work/record.out" 2>"$work/record.err" &
  record=$!
  exec 7>"$work/values"
  for n in "${!steps[@]}"; do
    ctl signal 1 "const:${steps[n]}"
    if [ "$n" -eq 6 ]; then echo 9 >&7; else echo >&7; fi
    for _ in $(seq 100); do
      [ "$(grep -c '^  ' "$work/record.out")" -gt "$n" ] && break
      sleep 0.1
    done
  done
  exec 7>&-
  wait "$record" || { cat "$work/record.err" >&2; exit 1; }
  ctl skew 1 gain=1.025,offset=-10
  xdotool windowfocus --sync "$main"
  xdotool key alt+s
  sleep 0.5
  xdotool key Down Down Return
  protocol=$(timeout 20 xdotool search --sync --name "Protokol kalibrace" | head -1)
  sleep 0.5
  xdotool windowfocus --sync "$protocol"
  # Focus starts on the input (AIN0): AIN1, then 22 tabs reach "Začít"; the
  # cursor then waits in "Přiložená hodnota", where Enter confirms.
  xdotool key Down
  xdotool key --repeat 22 --delay 5 Tab
  xdotool key space
  sleep 1
  for n in "${!steps[@]}"; do
    ctl signal 1 "const:${steps[n]}"
    xdotool key Return
    sleep 2
  done
  sleep 2
  import -window "$protocol" "$shots/calibration-record-window.png"
  certificate=$(ls -t "$work"/kalibrace/*/*.pdf | head -1)
  pdftoppm -f 1 -l 1 -r 60 -png -singlefile "$certificate" "$shots/calibration-certificate"
  xdotool key Escape
  sleep 0.5

  # "Servis" -> "Průběh hodnot": AIN0-AIN3 with a sine, a ramp, a square
  # wave and a noisy constant, DIN0 and the status bit PWR, every 200 ms for
  # half a minute; a click in the plot puts the cursor.
  sim_ctl=("$root/build/default/bin/zkmodsim" ctl)
  "${sim_ctl[@]}" signal 0 sine:2,amp=5,period=20,noise=0.05 >/dev/null
  "${sim_ctl[@]}" signal 1 ramp:0,amp=4,period=15 >/dev/null
  "${sim_ctl[@]}" signal 2 square:1,amp=2,period=8,noise=0.02 >/dev/null
  "${sim_ctl[@]}" signal 3 const:3,noise=0.3 >/dev/null
  xdotool windowfocus --sync "$main"
  xdotool key alt+s
  sleep 0.5
  xdotool key Down Down Down Return
  trend=$(timeout 20 xdotool search --sync --name "Průběh hodnot" | head -1)
  sleep 0.5
  xdotool windowfocus --sync "$trend"
  # Focus starts in the channel list on AIN0, AIN0-AIN11 checked: AIN4-AIN11
  # unchecked, DIN0 (item 12) and ST4 (item 50) checked.
  xdotool key --delay 5 Down Down Down Down
  for _ in $(seq 8); do xdotool key --delay 5 space Down; done
  xdotool key space
  xdotool key --repeat 38 --delay 5 Down
  xdotool key space
  # The period list: 200 ms; then "Spustit".
  xdotool key Tab Down Tab space
  sleep 30
  xdotool mousemove --window "$trend" 760 220 click 1
  sleep 1
  import -window "$trend" "$shots/trend-window.png"
  xdotool key Escape
  sleep 0.5

  # "Servis" -> "Komunikace": every call of this session, from the set-up on.
  xdotool windowfocus --sync "$main"
  xdotool key alt+s
  sleep 0.5
  xdotool key Down Down Down Down Return
  traffic=$(timeout 20 xdotool search --sync --name "^Komunikace$" | head -1)
  sleep 2
  import -window "$traffic" "$shots/traffic-window.png"
  xdotool key Escape
  sleep 0.5
  exit 0
fi

scale=
screen=1024x768x24
while [ $# -gt 0 ]; do
  case $1 in
    --scale) scale=$2; screen=1920x1080x24; shift 2 ;;
    --out) mkdir -p "$2"; ZK_SHOTS=$(realpath "$2"); export ZK_SHOTS; shift 2 ;;
    *) echo "scripts/screenshot.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -n "$scale" ] && export QT_SCALE_FACTOR=$scale
bash scripts/deps.sh
cmake --preset default -G Ninja >/dev/null
cmake --build --preset default --target zksetup zkctl zkmodsim zk_drivers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tool runs from a copy, so this run's settings file stays out of the build.
mkdir -p "$work/app" "$work/run" docs
chmod 700 "$work/run"
cp build/default/bin/zksetup build/default/bin/zkctl build/default/bin/*.DLL "$work/app/"
xvfb-run -a -s "-screen 0 $screen" bash "$root/scripts/screenshot.sh" --in-xvfb "$work"
echo "Saved the screenshots in ${ZK_SHOTS:-docs/}"
