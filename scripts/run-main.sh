#!/usr/bin/env bash
# Installs what is missing, builds the programs in Release into build/bin and
# runs the main job: compiles the sample project of examples/ with plcc into
# build/Sample/Bin and shows the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLC_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
echo "Built into build/bin:"
ls build/bin

echo
echo "Compiling the sample project into build/Sample/Bin:"
mkdir -p build/Sample
build/bin/plcc -o build/Sample/Bin \
    --types examples/DataTypes.st --globals examples/Globals.st \
    --library examples/Clamp.st --library examples/Debounce.st \
    --program Heater=examples/Heater.st --program Blink=examples/Blink.il
echo
echo "Object files in build/Sample/Bin:"
ls build/Sample/Bin | grep -v '_FUN\.' || true
echo "(and $(ls build/Sample/Bin | grep -c '_FUN\.') files of the built-in functions)"
