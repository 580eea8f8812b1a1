#!/usr/bin/env bash
# Checks the Debian package as a technician's machine gets it:
#   - it holds the programs, the seven libraries, the desktop entry and its
#     icons, the manual pages, the bash completions and the documents;
#   - unpacked into a folder of its own, its programs answer --help, zkctl
#     reaches the module simulator of the package through the package's
#     libraries, and a user who cannot write to the program's folder gets the
#     settings file in ~/.config/zksetup, where zkctl reads it too;
#   - lintian reports no errors and no warnings.
#   scripts/check-package.sh PACKAGE.deb [BUILD-BIN-FOLDER]
# A program of the build folder's (zkgate) is expected in the package too.
set -euo pipefail
deb=$(realpath "$1")
bin=${2:-}
cd "$(dirname "$0")/.."
source_tree=$PWD

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

programs=(zksetup zkctl zkmodsim)
[ -n "$bin" ] && [ -x "$bin/zkgate" ] && programs+=(zkgate)
libraries=(ZKCOM ZK9040 ZK9030 ZK9020 ZK9010 ZKMCOM ZK9050U)

echo "--- contents"
contents=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
expected=(/usr/share/applications/zksetup.desktop /usr/share/icons/hicolor/scalable/apps/zksetup.svg
  /usr/share/doc/zksetup/copyright /usr/share/doc/zksetup/changelog.gz)
for program in "${programs[@]}"; do
  expected+=("/usr/bin/$program" "/usr/lib/zksetup/$program" "/usr/share/man/man1/$program.1.gz")
done
for library in "${libraries[@]}"; do expected+=("/usr/lib/zksetup/$library.DLL"); done
for completion in zkctl zkmodsim; do
  expected+=("/usr/share/bash-completion/completions/$completion")
done
icon_sizes=()
for folder in packaging/icons/*x*/; do icon_sizes+=("$(basename "$folder")"); done
for size in "${icon_sizes[@]}"; do
  expected+=("/usr/share/icons/hicolor/$size/apps/zksetup.png")
done
for path in "${expected[@]}"; do
  grep -qxF -e "$path" <<<"$contents" || fail "the package lacks $path"
done

work=$(mktemp -d)
simulator=
tool=
cleanup() {
  [ -n "$tool" ] && kill "$tool" 2>/dev/null
  [ -n "$simulator" ] && kill "$simulator" 2>/dev/null
  wait 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
root=$work/root
dpkg -x "$deb" "$root"

echo "--- unpacked programs"
for program in zkctl zkmodsim; do
  if ! help=$("$root/usr/bin/$program" --help 2>&1) || ! grep -q "$program" <<<"$help"; then
    fail "$program --help from the package: $help"
  fi
done
for size in "${icon_sizes[@]}"; do
  png=$root/usr/share/icons/hicolor/$size/apps/zksetup.png
  [ ! -f "$png" ] || file "$png" | grep -q "${size/x/ x }," || fail "$png is not $size: $(file -b "$png")"
done
exec_line=$(grep '^Exec=' "$root/usr/share/applications/zksetup.desktop" || true)
[ "$exec_line" = "Exec=/usr/lib/zksetup/zksetup" ] || fail "desktop entry starts $exec_line"
unit=$root/usr/lib/systemd/system/zkgate.service
if [ -f "$unit" ]; then
  # The unit starts the program where the package puts it.
  while read -r started; do
    [ -x "$root$started" ] || fail "zkgate.service starts $started, which the package does not hold"
  done < <(sed -nE 's/^ExecStart(Pre)?=([^ ]+).*/\2/p' "$unit")
elif [[ " ${programs[*]} " == *" zkgate "* ]]; then
  fail "the package lacks /usr/lib/systemd/system/zkgate.service"
fi
for program in "${programs[@]}"; do
  page=$root/usr/share/man/man1/$program.1.gz
  [ -f "$page" ] || continue
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man $program: $warnings"
done

echo "--- settings of an installed copy"
# The user owns nothing of the installed files: as root, the checks run as
# nobody; otherwise the program's folder is made read-only.
home=$work/home
runtime=$work/run
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody "$home" "$runtime"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
else
  chmod a-w "$root/usr/lib/zksetup"
fi
user_env=(env -i "PATH=/usr/bin:/bin" "HOME=$home" "XDG_RUNTIME_DIR=$runtime" LANG=C.UTF-8)
settings=$home/.config/zksetup/zksetup.ini

# The tool saves its settings at a SIGTERM, once it has its handler.
"${as_user[@]}" "${user_env[@]}" QT_QPA_PLATFORM=offscreen "$root/usr/bin/zksetup" \
  >"$work/tool.log" 2>&1 &
tool=$!
for _ in $(seq 200); do
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$tool/status" 2>/dev/null || true)
  [ -n "$mask" ] && (((0x$mask >> 14) & 1)) && break
  sleep 0.1
done
kill -TERM "$tool"
status=0
wait "$tool" || status=$?
tool=
[ $status -eq 0 ] || fail "zksetup ended with $status: $(cat "$work/tool.log")"
if [ -f "$settings" ]; then
  grep -qa '^Adresa=1' "$settings" || fail "$settings holds no address: $(cat "$settings")"
else
  fail "zksetup saved no $settings: $(cat "$work/tool.log")"
fi
[ ! -e "$root/usr/lib/zksetup/zksetup.ini" ] || fail "zksetup wrote into the program's folder"
[ -f "$settings" ] && echo "zksetup saved ~/.config/zksetup/zksetup.ini"

# zkctl reads the same file: a ZK-4412 at address 7 behind the LAN converter.
"${as_user[@]}" "${user_env[@]}" "$root/usr/bin/zkmodsim" --no-com --no-cards --udp-host6 "" \
  --udp-port 0 --module 7:4412 >"$work/sim.log" 2>&1 &
simulator=$!
for _ in $(seq 100); do
  grep -qx ready "$work/sim.log" && break
  sleep 0.1
done
port=$(sed -nE 's/^listening: udp 127\.0\.0\.1:([0-9]+).*/\1/p' "$work/sim.log")
if [ -z "$port" ]; then
  fail "the package's zkmodsim did not start: $(cat "$work/sim.log")"
else
  mkdir -p "$(dirname "$settings")"
  printf '[Připojení]\r\nRozhraní=ZK-9010\r\nAdresa=7\r\nRychlost=9600\r\n[ZK-9010]\r\nIP adresa=127.0.0.1\r\nUDP port=%s\r\nUDP timeout=1000\r\n' \
    "$port" | iconv -f UTF-8 -t CP1250 >"$settings"
  info=$("${as_user[@]}" "${user_env[@]}" "$root/usr/bin/zkctl" info 2>&1) ||
    fail "zkctl info with $settings: $info"
  grep -q "ZK-4412" <<<"$info" || fail "zkctl info found no ZK-4412: $info"
  echo "zkctl info with ~/.config/zksetup/zksetup.ini: $(head -1 <<<"$info")"
fi

echo "--- lintian"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" || fail "lintian reports errors or warnings"

if [ $failures -gt 0 ]; then
  echo "$failures package check(s) failed"
  exit 1
fi
echo "package checks passed: $(basename "$deb")"
