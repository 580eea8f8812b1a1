#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, ASan+UBSan, build/fuzz)
# and runs each for the given number of seconds (default 600) on its corpus.
#   scripts/fuzz.sh [seconds] [target...]     default: every target in fuzz/corpus
# The committed seeds in fuzz/corpus/<target>/ are only read; what the fuzzer
# adds goes to build/fuzz/corpus/<target>/. A failing input is saved in
# build/fuzz/crashes/<target>/ and the script exits 1 after the other targets.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
[ $# -gt 0 ] && shift
bash scripts/deps.sh
cmake --preset fuzz -G Ninja >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
failed=()
for target in "${targets[@]}"; do
  binary="build/fuzz/fuzz/$target"
  seeds="fuzz/corpus/$target"
  work="build/fuzz/corpus/$target"
  crashes="build/fuzz/crashes/$target"
  log="build/fuzz/$target.log"
  [ -x "$binary" ] || { echo "no fuzz target $target"; exit 2; }
  [ -d "$seeds" ] || { echo "no corpus $seeds"; exit 2; }
  mkdir -p "$work" "$crashes"
  if "$binary" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work" "$seeds" >"$log" 2>&1; then
    echo "fuzz $target: ${seconds} s, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs, nothing found"
  else
    echo "fuzz $target: FAILED (input in $crashes/)"
    grep -A40 -m1 -E '^==[0-9]+==|runtime error|deadly signal' "$log" || tail -40 "$log"
    failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}"
  exit 1
fi
