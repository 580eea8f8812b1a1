#!/usr/bin/env bash
# Builds the Debian package zksetup_<version>_<arch>.deb with CPack.
#   scripts/package.sh               configures and builds the preset "package"
#                                    (the installed programs only) and packages
#                                    it into build/package/package/
#   scripts/package.sh --preset ci   packages the build of another preset, into
#                                    its build folder's package/ (CI, after the tests)
# The package's path is the last line printed on standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=package
if [ "${1:-}" = "--preset" ]; then
  preset=${2:?"--preset needs a preset's name"}
fi
case $preset in
  package) build=build/package ;;
  default | ci) build=build/default ;;
  *) echo "scripts/package.sh: preset $preset is not one to package (package, ci, default)" >&2; exit 2 ;;
esac

bash scripts/deps.sh >&2
# A configured build folder configures itself again when its lists change.
[ -f "$build/CMakeCache.txt" ] || cmake --preset "$preset" -G Ninja >&2
cmake --build --preset "$preset" -j "$(nproc)" >&2
rm -f "$build"/package/*.deb
(cd "$build" && cpack --config CPackConfig.cmake) >&2
package=$(ls "$build"/package/zksetup_*.deb)
echo "$package"
