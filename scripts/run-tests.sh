#!/usr/bin/env bash
# Installs what is missing, checks the includes against the order of the
# libraries, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer), runs the fuzz targets of a clang build for a
# bounded time, then runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Every include that crosses libraries follows their order.
bash scripts/check-layers.sh
build=${PLC_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLC_SANITIZE=ON -DPLC_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

# The fuzz targets: a clang build of them and the libraries they use, each
# target run for a bounded time on a copy of its seed corpus (the repository's
# corpus and working tree stay as they are).
fuzz_build=${PLC_FUZZ_BUILD:-build-fuzz}
fuzz_seconds=${PLC_FUZZ_SECONDS:-30}
cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
  -DPLC_FUZZ=ON -DPLC_BUILD_TESTS=OFF -DPLC_BUILD_BENCH=OFF
cmake --build "$fuzz_build" --target fuzz_all -j "$(nproc)"
fuzz_work=$(mktemp -d)
trap 'rm -rf "$fuzz_work"' EXIT
fuzzed=0
for source in fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  cp -r "fuzz/corpus/$name" "$fuzz_work/$name"
  echo "Fuzzing $name for ${fuzz_seconds} s"
  if ! "$fuzz_build/fuzz/$name" -max_total_time="$fuzz_seconds" -artifact_prefix="$fuzz_work/$name-" \
       "$fuzz_work/$name" >"$fuzz_work/$name.log" 2>&1; then
    tail -n 80 "$fuzz_work/$name.log"
    echo "fuzz: $fuzzed passed, 1 failed ($name)"
    exit 1
  fi
  grep -E "^Done [0-9]+ runs" "$fuzz_work/$name.log" || true
  fuzzed=$((fuzzed + 1))
done
echo "fuzz: $fuzzed passed, 0 failed"

export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
