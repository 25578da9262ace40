#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) in build-fuzz/
# and runs each one on its seed corpus in fuzz/corpus/<target>/.
#   scripts/fuzz.sh short            about a minute in all (what the tests run)
#   scripts/fuzz.sh long [SECONDS]   SECONDS per target (default 600)
# New inputs found go to a scratch corpus, never into the repository; a crash
# leaves its input in build-fuzz/findings/ and fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${QUILLEX_FUZZ_BUILD:-$ROOT/build-fuzz}"
MODE="${1:-short}"
case "$MODE" in
  short) PER_TARGET="" ;;
  long) PER_TARGET="${2:-600}" ;;
  *) echo "usage: $0 short | long [seconds per target]" >&2; exit 2 ;;
esac

echo "==> Building the fuzz targets in $BUILD"
mkdir -p "$BUILD"
if ! { cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DCMAKE_CXX_COMPILER=clang++ -DQUILLEX_FUZZ=ON -DQUILLEX_BENCH=OFF \
         -DBUILD_TESTING=OFF &&
       cmake --build "$BUILD" --target fuzzers -j "$(nproc)"; } >"$BUILD/fuzz-build.log" 2>&1; then
  tail -40 "$BUILD/fuzz-build.log" >&2
  echo "==> Building the fuzz targets failed (log: $BUILD/fuzz-build.log)" >&2
  exit 1
fi

targets=()
for src in "$ROOT"/fuzz/fuzz_*.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
if [ -z "$PER_TARGET" ]; then
  PER_TARGET=$(( 60 / ${#targets[@]} ))
  [ "$PER_TARGET" -ge 5 ] || PER_TARGET=5
fi

SCRATCH_BASE=/dev/shm
[ -d "$SCRATCH_BASE" ] && [ -w "$SCRATCH_BASE" ] || SCRATCH_BASE="${TMPDIR:-/tmp}"
SCRATCH="$(mktemp -d "$SCRATCH_BASE/quillex-fuzz.XXXXXX")"
trap 'rm -rf "$SCRATCH"' EXIT
export TMPDIR="$SCRATCH"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen CI=true

FINDINGS="$BUILD/findings"
mkdir -p "$FINDINGS"
failed=()
for t in "${targets[@]}"; do
  seeds="$ROOT/fuzz/corpus/$t"
  work="$SCRATCH/corpus-$t"
  mkdir -p "$work" "$FINDINGS/$t"
  log="$SCRATCH/$t.log"
  if "$BUILD/fuzz/$t" -max_total_time="$PER_TARGET" -timeout=10 -rss_limit_mb=4096 \
        -max_len=65536 -print_final_stats=1 -artifact_prefix="$FINDINGS/$t/" \
        "$work" "$seeds" </dev/null >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "    $t: ok, ${execs:-?} executions in ${PER_TARGET}s"
  else
    echo "    $t: FAILED (input kept in $FINDINGS/$t/)"
    grep -E 'fuzz check failed|ERROR: |runtime error|SUMMARY' "$log" | head -20 | sed 's/^/      /'
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "==> Fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "==> Fuzzing found nothing"
