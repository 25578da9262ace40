#!/usr/bin/env bash
# Installs what Quillex needs, builds it and starts it: scripts/run.sh [FILE]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$ROOT/scripts/install-deps.sh" run

echo "==> Building Quillex in $ROOT/build"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build" --target quillex

echo "==> Starting Quillex $*"
exec "$ROOT/build/quillex" "$@"
