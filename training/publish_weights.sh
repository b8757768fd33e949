#!/usr/bin/env bash
# Makes the networks in the training cache the compiled-in ones: exports both
# checkpoints to data/ (with the parity file), writes the OpenCL self-test
# reference, rebuilds and runs the tests that tie the weights to the engine
# (CPU parity with the trained models, OpenCL self-test and backend parity).
# Commit data/ and tests/data/ afterwards.
#
#   training/publish_weights.sh [build-dir]   (default: build-publish beside the repo root)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/../build-publish}
python=/usr/bin/python3
exporter=/work/build-train/vantu-export

cmake -S "$top" -B /work/build-train -DCMAKE_BUILD_TYPE=Release -DVANTU_TRAINING=ON >/dev/null
cmake --build /work/build-train --target vantu-export -j"$(nproc)" >/dev/null
for net in policy value; do
    "$python" "$top/training/train_network.py" export "$net" --exporter "$exporter"
done
"$top/training/make_selftest_reference.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTU_TESTS=ON >/dev/null
cmake --build "$build" --target vantu_unit_tests vantu_opencl_tests -j"$(nproc)" >/dev/null
"$build/tests/vantu_unit_tests" --gtest_filter='NetworkParity.*'
"$build/tests/vantu_opencl_tests" --gtest_filter='SelfTest*:BackendParity*'
