#!/usr/bin/env bash
# The layer check on small trees: each case is one file with one include on
# its line 2; the check must name that file and line exactly when the include
# runs against the layers, and pass the tree otherwise.
#   check-layers-test.sh path/to/check-layers.sh
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# file | include | expected: fail or pass
cases='
src/core/A.cpp           | "service/B.h"            | fail
src/comm/A.cpp           | "config/B.h"             | fail
src/config/A.cpp         | "service/B.h"            | fail
src/service/A.cpp        | "ui/B.h"                 | fail
src/ui/A.cpp             | "ui/qt/B.h"              | fail
src/ui/qt/A.cpp          | "app/B.h"                | fail
src/ui/A.h               | <QWidget>                | fail
src/ui/A.cpp             | <QtCore/QString>         | fail
src/service/A.cpp        | <QString>                | fail
src/ui/A.cpp             | "cli/B.h"                | fail
src/app/A.cpp            | "gate/B.h"               | fail
src/cli/A.cpp            | "ui/B.h"                 | fail
src/gate/A.cpp           | "cli/B.h"                | fail
src/gate/A.cpp           | "ui/B.h"                 | fail
src/gate/A.cpp           | "ComPortPath.h"          | fail
src/cli/A.cpp            | "ui/qt/B.h"              | fail
src/comm/A.cpp           | "zksim/Simulator.h"      | fail
src/service/A.cpp        | "Channel.h"              | fail
src/service/A.cpp        | "drivers/core/Channel.h" | fail
src/unplaced/A.cpp       | "core/B.h"               | fail
protocol/A.cpp           | "platform/B.h"           | fail
platform/A.cpp           | "core/B.h"               | fail
platform/A.cpp           | "zkdriver.h"             | fail
drivers/core/A.cpp       | "core/TData.h"           | fail
drivers/core/A.cpp       | "src/core/TData.h"       | fail
drivers/exports/A.cpp    | "comm/DriverLayer.h"     | fail
drivers/include/A.h      | "Channel.h"              | fail
sim/src/A.cpp            | "comm/B.h"               | fail
sim/src/A.cpp            | "Channel.h"              | fail
sim/src/A.cpp            | "zkdriver.h"             | fail
src/comm/A.cpp           | "core/B.h"               | pass
src/comm/A.cpp           | "zkdriver.h"             | pass
src/service/A.cpp        | "LibraryCodes.h"         | pass
src/service/A.cpp        | "platform/B.h"           | pass
src/core/A.cpp           | "protocol/B.h"           | pass
src/ui/A.cpp             | "service/B.h"            | pass
src/ui/qt/A.cpp          | <QWidget>                | pass
src/ui/qt/A.cpp          | "ui/B.h"                 | pass
src/ui/qt/A.cpp          | "ui_ADialog.h"           | pass
src/app/A.cpp            | "ui/qt/B.h"              | pass
src/app/A.cpp            | <QApplication>           | pass
src/cli/A.cpp            | "service/B.h"            | pass
src/cli/A.cpp            | "cli/B.h"                | pass
src/gate/A.cpp           | "comm/B.h"               | pass
src/gate/A.cpp           | "platform/ComPortPath.h" | pass
platform/A.cpp           | "protocol/B.h"           | pass
drivers/core/A.cpp       | "Channel.h"              | pass
drivers/core/A.cpp       | "zkdriver.h"             | pass
drivers/exports/A.cpp    | "platform/RuntimeFolder.h" | pass
drivers/include/A.cpp    | "protocol/B.h"           | pass
sim/src/A.cpp            | "zksim/Simulator.h"      | pass
sim/src/A.cpp            | "platform/B.h"           | pass
'

trim() { local text=${1#"${1%%[! ]*}"}; printf '%s' "${text%"${text##*[! ]}"}"; }

while IFS='|' read -r file include expected; do
  file=$(trim "$file")
  include=$(trim "$include")
  expected=$(trim "$expected")
  [ -n "$file" ] || continue
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/drivers/core" "$tree/drivers/include" "$tree/sim/include/zksim" "$tree/protocol"
  touch "$tree/drivers/core/Channel.h" "$tree/drivers/core/ComPortPath.h" \
        "$tree/drivers/include/zkdriver.h" \
        "$tree/drivers/include/LibraryCodes.h" "$tree/sim/include/zksim/Simulator.h"
  mkdir -p "$tree/$(dirname "$file")"
  printf '#pragma once\n#include %s\n' "$include" > "$tree/$file"
  output=$(bash "$check" "$tree" 2>&1)
  status=$?
  if [ "$expected" = fail ]; then
    if [ $status -ne 1 ] || ! grep -q "^$file:2: " <<<"$output"; then
      echo "FAIL: $file with #include $include should be refused at $file:2 (exit $status):"
      echo "$output"
      failures=$((failures + 1))
    fi
  elif [ $status -ne 0 ]; then
    echo "FAIL: $file with #include $include should pass (exit $status):"
    echo "$output"
    failures=$((failures + 1))
  fi
done <<<"$cases"

[ $failures -eq 0 ] && echo "all cases hold"
exit $((failures > 0))
