#!/usr/bin/env bash
# Installs the engine's Debian packages, builds both programs' shared core and
# vantu-cpu, and starts it (the console; pass --gtp for GTP, --help for options).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/packages.sh"
# shellcheck disable=SC2086
install_packages $ENGINE_PACKAGES >&2
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release -DVANTU_TESTS=OFF >&2
cmake --build "$top/build" --target vantu-cpu -j"$(nproc)" >&2
exec "$top/build/vantu-cpu" "$@"
