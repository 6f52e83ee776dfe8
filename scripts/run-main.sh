#!/usr/bin/env bash
# Installs what is missing, builds the programs in Release into build/bin and
# runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLC_BUILD_TESTS=OFF
cmake --build build -j "$(nproc)"
echo "Built into build/bin:"
ls build/bin
