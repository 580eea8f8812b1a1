#!/usr/bin/env bash
# Fails when an #include "..." runs against the layers, each of which may
# include only those below it:
#   protocol <- platform <- drivers/include <- core <- comm <- trace <- config
#     <- service <- ui (window logic) <- ui/qt (Qt views) <- app
# The other programs of the tool, zkctl (src/cli) and the gateway (src/gate),
# sit at the level of app but beside the windows: they use service and below,
# never ui or ui/qt, and nothing includes them. The calibration certificate
# (src/certificate) draws a PDF with QtGui for the windows and zkctl alike: it
# stands on service, and its header is all they see of it. The trend's
# sampling and logging (src/trend) stands on service too, beside it, for the
# trend window and zkctl log. A new folder under
# src/ has no place until it is given one here.
# drivers/include is the libraries' public interface (zkdriver.h and the
# result codes with their texts), used by the libraries and the tool alike.
# The libraries (drivers/) and the simulator (sim/) include protocol,
# platform and their own folders only (the libraries also their public
# interface): never src/, nor each other.
# Qt is included by the views, the program and the certificate only, never by
# window logic.
#   scripts/check-layers.sh [ROOT]    ROOT: the tree to check (default: this one)
# Prints every offending include as file:line and exits 1 when there is one.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root"

folders=()
for folder in protocol platform src drivers sim; do
  [ -d "$folder" ] && folders+=("$folder")
done
[ ${#folders[@]} -gt 0 ] || { echo "check-layers: no source folders in $PWD" >&2; exit 2; }

find "${folders[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cpp' \) -print |
  LC_ALL=C sort |
  awk '
function unit(path) {
  if (path ~ /^protocol\//) return "protocol"
  if (path ~ /^platform\//) return "platform"
  if (path ~ /^drivers\/include\//) return "drivers/include"
  if (path ~ /^drivers\//) return "drivers"
  if (path ~ /^sim\//) return "sim"
  if (path ~ /^src\/ui\/qt\//) return "ui/qt"
  if (match(path, /^src\/[^\/]+\//)) return substr(path, 5, RLENGTH - 5)
  return ""
}
function folder(path) { sub(/\/[^\/]*$/, "", path); return path }
# The unit an include names: "core/TData.h" and the like by its first folder,
# a bare name by the file beside the includer or else the one header of that
# name in the tree; a name found nowhere (a generated header) belongs with the
# file that includes it.
function target(name, from,    first) {
  if (name ~ /^src\//) return unit(name)
  if (index(name, "/")) {
    first = name; sub(/\/.*$/, "", first)
    if (first == "ui" && name ~ /^ui\/qt\//) return "ui/qt"
    if (first == "zksim") return "sim"
    if (first == "drivers" || first == "protocol" || first == "platform") return unit(name)
    if (first in level) return first
    return unit(folder(from) "/" name)
  }
  if ((folder(from) "/" name) in known) return unit(from)
  if (name in header) return header[name]
  return unit(from)
}
function allowed(from, to) {
  if (from == to || to == "") return 1
  if (from == "drivers" || from == "drivers/include" || from == "sim")
    return to == "protocol" || to == "platform" || (from == "drivers" && to == "drivers/include")
  if (to == "drivers" || to == "sim") return 0
  if (to == "cli" || to == "gate") return 0
  return level[to] < level[from]
}
function report(file, line, text) {
  printf "%s:%d: %s\n", file, line, text
  bad++
}
BEGIN {
  level["protocol"] = 0; level["platform"] = 1; level["drivers/include"] = 2
  level["core"] = 10; level["comm"] = 20; level["trace"] = 25; level["config"] = 30; level["service"] = 40; level["certificate"] = 45; level["trend"] = 45
  level["ui"] = 50; level["cli"] = 50; level["gate"] = 50
  level["ui/qt"] = 60; level["app"] = 70
}
{
  files[NR] = $0
  known[$0] = 1
  if ($0 ~ /\.h(pp)?$/) { base = $0; sub(/^.*\//, "", base); header[base] = unit($0) }
}
function check(file,    self, placed, line, n, name, to) {
  self = unit(file)
  if (self == "") return
  placed = (self in level) || self == "drivers" || self == "sim"
  n = 0
  while ((getline line < file) > 0) {
    n++
    if (line ~ /^[ \t]*#[ \t]*include[ \t]*"/) {
      name = line; sub(/^[^"]*"/, "", name); sub(/".*$/, "", name)
      to = target(name, file)
      if (!placed) report(file, n, "src/" self " has no place in the layers")
      else if (!allowed(self, to)) report(file, n, self " includes " to " (\"" name "\")")
    } else if (line ~ /^[ \t]*#[ \t]*include[ \t]*<[Qq]/ && self != "ui/qt" && self != "app" && self != "certificate") {
      name = line; sub(/^[^<]*</, "", name); sub(/>.*$/, "", name)
      report(file, n, self " includes Qt (<" name ">)")
    }
  }
  close(file)
}
END {
  for (i = 1; i <= NR; i++) check(files[i])
  if (bad) {
    printf "check-layers: %d include(s) against the layers\n", bad
    exit 1
  }
}
'
