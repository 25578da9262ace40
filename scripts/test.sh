#!/usr/bin/env bash
# Installs what the tests need, builds Quillex twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"

bash "$ROOT/scripts/install-deps.sh" test

echo "==> Building Quillex and its tests in $ROOT/build"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$ROOT/build" -j "$JOBS"

echo "==> Running the tests"
ctest --test-dir "$ROOT/build" --output-on-failure -j "$JOBS" -LE e2e
# The end-to-end scripts drive real X (and Wayland) sessions, each polling
# with its own time limits: four at a time, apart from the CPU-bound tests.
# A script that fails is a fault to find, so none is run again.
echo "==> Running the end-to-end scripts"
ctest --test-dir "$ROOT/build" --output-on-failure -j 4 -L e2e

echo "==> Building the tests with AddressSanitizer and UndefinedBehaviorSanitizer in $ROOT/build-asan"
cmake -S "$ROOT" -B "$ROOT/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DQUILLEX_SANITIZE=ON -DQUILLEX_BENCH=OFF >/dev/null
cmake --build "$ROOT/build-asan" -j "$JOBS"

echo "==> Running the tests under the sanitizers"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$JOBS" -LE e2e

if [ -x "$ROOT/scripts/fuzz.sh" ]; then
    echo "==> Short fuzz runs"
    bash "$ROOT/scripts/fuzz.sh" short
fi

echo "==> The package on a clean Debian 12 (about three minutes)"
(cd "$ROOT/build" && cpack -G DEB >/dev/null)
# A machine that cannot make the clean root (no mounts, no way to the mirror)
# says so loudly and goes on; a failed check of the package fails the run.
status=0
bash "$ROOT/tests/clean_install.sh" "$(ls "$ROOT"/build/quillex_*.deb | head -n 1)" || status=$?
if [ "$status" -eq 77 ]; then
    echo "==> SKIPPED: the clean-install check could not make a clean root on this machine"
elif [ "$status" -ne 0 ]; then
    exit "$status"
fi

echo "==> All tests passed"
