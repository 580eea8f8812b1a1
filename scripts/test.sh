#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh          default preset (warnings are errors), then the
#                            Debian package built from it and checked
#   scripts/test.sh --asan   also builds and runs the tests under ASan+UBSan,
#                            and runs the fuzz targets for 5 s each
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
echo "=== format"
git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror
echo "=== layers"
bash scripts/check-layers.sh  # its own cases run with the tests (layers_check_cases)
# The ci presets are default and asan with warnings as errors and line
# tables only, in the same build folders.
presets=(ci)
[ "${1:-}" = "--asan" ] && presets+=(ci-asan)
for preset in "${presets[@]}"; do
  echo "=== preset: $preset"
  cmake --preset "$preset" -G Ninja
  cmake --build --preset "$preset" -j "$(nproc)"
  ctest --preset "$preset"
  if [ "$preset" = ci ]; then
    echo "=== package"
    started=$SECONDS
    package=$(bash scripts/package.sh --preset ci | tail -1)
    bash scripts/check-package.sh "$package" build/default/bin
    echo "=== package: built and checked in $((SECONDS - started)) s"
  fi
done
if [ "${1:-}" = "--asan" ]; then
  echo "=== fuzz targets"
  bash scripts/fuzz.sh 5
fi
