#!/usr/bin/env bash
# Starts Quillex with the 32,767-line CP932 file and the bare Qt program
# (bench/bare_strip.cpp: a frameless window and a tray icon) side by side,
# in turns, under Xvfb with openbox and trayer (tests/e2e/lib.sh), and prints
# the medians of the time until the window is mapped and of the resident
# memory a second later, with Quillex's ratios to the bare program (targets:
# at most 1.15 and 1.25). The same ratios follow against the bare program
# showing one Japanese line in the strip's font (bare_strip --text); it
# loads that font only when it paints, after its window is mapped.
#
#   bench/compare_startup.sh [BUILD_DIR] [RUNS]   (default ./build, 15 runs)
#
# Builds quillex, bare_strip, startup_probe and bench_document in BUILD_DIR
# (configured with benchmarks) first. One run of each is discarded (a
# cold page cache).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-15}
settle_ms=1000

cmake --build "$build" -j 6 --target quillex bare_strip startup_probe bench_document >/dev/null
probe="$build/bench/startup_probe"
bare="$build/bench/bare_strip"
QUILLEX="$build/quillex"

E2E_BUDGET=$((60 + runs * 8))
# shellcheck source=../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"
x_session

export QUILLEX_BENCH_DIR="$E2E_TMP/files"
"$build/bench/bench_document" --generate-only >/dev/null
file="$QUILLEX_BENCH_DIR/doc_32767.txt"

# measure NAME command...: one probe; appends "ms kib" to $E2E_TMP/NAME.
measure() {
    local name="$1"; shift
    local out
    out="$("$probe" "$settle_ms" "$@")" || { echo "compare_startup: $name showed no window" >&2; return 1; }
    echo "$out" >>"$E2E_TMP/$name"
}

measure bare "$bare" >/dev/null && : >"$E2E_TMP/bare"
measure text "$bare" --text >/dev/null && : >"$E2E_TMP/text"
measure quillex "$QUILLEX" "$file" >/dev/null && : >"$E2E_TMP/quillex"
for ((i = 0; i < runs; i++)); do
    measure bare "$bare"
    measure text "$bare" --text
    measure quillex "$QUILLEX" "$file"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
bare_ms=$(cut -d' ' -f1 "$E2E_TMP/bare" | median)
quillex_ms=$(cut -d' ' -f1 "$E2E_TMP/quillex" | median)
bare_kib=$(cut -d' ' -f2 "$E2E_TMP/bare" | median)
quillex_kib=$(cut -d' ' -f2 "$E2E_TMP/quillex" | median)
text_ms=$(cut -d' ' -f1 "$E2E_TMP/text" | median)
text_kib=$(cut -d' ' -f2 "$E2E_TMP/text" | median)

printf '%-26s %12s %12s %8s %8s\n' "medians of $runs runs" "bare Qt" "Quillex" ratio target
awk -v b="$bare_ms" -v q="$quillex_ms" \
    'BEGIN { printf "%-26s %12.1f %12.1f %8.2f %8s\n", "window mapped (ms)", b, q, q / b, "1.15" }'
awk -v b="$bare_kib" -v q="$quillex_kib" \
    'BEGIN { printf "%-26s %12.1f %12.1f %8.2f %8s\n", "resident (MiB)", b / 1024, q / 1024, q / b, "1.25" }'
# Beside a bare program that also shows one Japanese line in the strip's font.
awk -v b="$text_ms" -v q="$quillex_ms" \
    'BEGIN { printf "%-26s %12.1f %12.1f %8.2f\n", "mapped, bare with text", b, q, q / b }'
awk -v b="$text_kib" -v q="$quillex_kib" \
    'BEGIN { printf "%-26s %12.1f %12.1f %8.2f\n", "resident, bare with text", b / 1024, q / 1024, q / b }'
