#!/usr/bin/env bash
# Quillex's start against the bare Qt program (bench/bare_strip.cpp: a
# frameless window and a tray icon; with --text it also paints one Japanese
# line in the strip's font, IPAGothic 9 pt), under Xvfb with openbox and
# trayer (tests/e2e/lib.sh). In one batch of rounds, the programs in turns,
# bench/startup_probe times each start from exec to the window's map and to
# the first frame on screen that shows what the window settles to, and reads
# the resident memory a second later. Printed, as medians of the per-round
# ratios:
#   - first painted frame, 32,767-line file / bare --text (target 1.05);
#   - first painted frame, 1,000,000-line file / (bare --text + ReadLines
#     of that file alone, bench_document) (target 1.15);
#   - resident memory beyond bare --text's against the document's UTF-16
#     size (targets: 1.6 x it at 32,767 lines, 1.7 x it at 1,000,000);
#   - the earlier "window mapped" ratios, without a target;
# then a strip left open: typed into, and after 12 s without input, over
# IDLE seconds, its CPU time, its wake-ups (context switches) and the bytes
# it wrote (/proc/PID/stat, status and io).
#
#   bench/compare_startup.sh [BUILD_DIR] [ROUNDS] [IDLE]   (./build, 7, 60)
#
# Builds quillex, bare_strip, startup_probe and bench_document in BUILD_DIR
# (configured with benchmarks) first. One start of each is discarded (a
# cold page cache).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
runs=${2:-7}
idle=${3:-60}
settle_ms=1000

cmake --build "$build" -j 6 --target quillex bare_strip startup_probe bench_document >/dev/null
probe="$build/bench/startup_probe"
bare="$build/bench/bare_strip"
QUILLEX="$build/quillex"

E2E_BUDGET=$((120 + runs * 15 + idle))
# shellcheck source=../tests/e2e/lib.sh
source "$root/tests/e2e/lib.sh"
x_session

export QUILLEX_BENCH_DIR="$E2E_TMP/files"
"$build/bench/bench_document" --generate-only >/dev/null
small="$QUILLEX_BENCH_DIR/doc_32767.txt"
large="$QUILLEX_BENCH_DIR/doc_1000000.txt"

# The document's size in UTF-16, line ends included, as BM_DocumentMemory
# counts it (whose heap is 1.6 x that).
utf16_bytes() { iconv -f CP932 -t UTF-16LE "$1" | wc -c; }
small_utf16=$(utf16_bytes "$small")
large_utf16=$(utf16_bytes "$large")

# measure NAME command...: one probe; appends "mapped painted kib" to
# $E2E_TMP/NAME.
measure() {
    local name="$1"; shift
    local out
    out="$("$probe" "$settle_ms" "$@")" || { echo "compare_startup: $name painted no frame" >&2; return 1; }
    echo "$out" >>"$E2E_TMP/$name"
}
# ReadLines of the large file alone, in ms.
read_lines() {
    "$build/bench/bench_document" --benchmark_filter='^BM_ReadLines/1000000' --benchmark_format=csv 2>/dev/null \
        | awk -F, '/BM_ReadLines/ { print $3 }' >>"$E2E_TMP/readlines"
}

measure bare "$bare" && : >"$E2E_TMP/bare"
measure text "$bare" --text && : >"$E2E_TMP/text"
measure small "$QUILLEX" "$small" && : >"$E2E_TMP/small"
measure large "$QUILLEX" "$large" && : >"$E2E_TMP/large"
: >"$E2E_TMP/readlines"
for ((i = 0; i < runs; i++)); do
    measure bare "$bare"
    measure text "$bare" --text
    measure small "$QUILLEX" "$small"
    read_lines
    measure text2 "$bare" --text
    measure large "$QUILLEX" "$large"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { cut -d' ' -f"$2" "$E2E_TMP/$1"; }
range() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }
# ratios A FIELD_A B FIELD_B: the per-round ratios of A to B, one a line.
ratios() { paste -d' ' <(col "$1" "$2") <(col "$3" "$4") | awk '{ printf "%.4f\n", $1 / $2 }'; }

# Per round: the large file's frame against the bare frame next to it plus
# that round's ReadLines.
paste -d' ' <(col large 2) <(col text2 2) "$E2E_TMP/readlines" \
    | awk '{ printf "%.4f\n", $1 / ($2 + $3) }' >"$E2E_TMP/large_ratio"
ratios small 2 text 2 >"$E2E_TMP/small_ratio"
ratios small 1 bare 1 >"$E2E_TMP/mapped_ratio"
ratios small 1 text 1 >"$E2E_TMP/mapped_text_ratio"

printf '%s rounds; medians (per-round ratios: median, range)\n' "$runs"
printf '%-34s %10s %10s %7s %13s %7s\n' "" "bare" "Quillex" ratio range target
row() { printf '%-34s %10.1f %10.1f %7.2f %13s %7s\n' "$1" "$2" "$3" "$(median <"$4")" "$(range <"$4")" "$5"; }
row "painted frame, 32,767 lines (ms)" "$(col text 2 | median)" "$(col small 2 | median)" "$E2E_TMP/small_ratio" 1.05
bare_read=$(paste -d' ' <(col text2 2) "$E2E_TMP/readlines" | awk '{ print $1 + $2 }' | median)
row "painted, 1,000,000 (bare+ReadLines)" "$bare_read" "$(col large 2 | median)" "$E2E_TMP/large_ratio" 1.15
row "window mapped, bare (ms)" "$(col bare 1 | median)" "$(col small 1 | median)" "$E2E_TMP/mapped_ratio" -
row "window mapped, bare --text (ms)" "$(col text 1 | median)" "$(col small 1 | median)" "$E2E_TMP/mapped_text_ratio" -
printf 'ReadLines of the 1,000,000-line file alone: median %.1f ms\n' "$(median <"$E2E_TMP/readlines")"

text_kib=$(col text 3 | median)
small_kib=$(col small 3 | median)
large_kib=$(col large 3 | median)
awk -v b="$text_kib" -v q="$small_kib" -v u="$small_utf16" 'BEGIN {
    printf "resident, 32,767 lines: %.1f MiB, bare --text %.1f MiB: %.1f MiB more = %.2f x the document (%.1f MiB in UTF-16; target 1.6)\n",
        q / 1024, b / 1024, (q - b) / 1024, (q - b) * 1024 / u, u / 1048576 }'
awk -v b="$text_kib" -v q="$large_kib" -v u="$large_utf16" 'BEGIN {
    printf "resident, 1,000,000 lines: %.1f MiB, bare --text %.1f MiB: %.1f MiB more = %.2f x the document (%.1f MiB in UTF-16; target 1.7)\n",
        q / 1024, b / 1024, (q - b) / 1024, (q - b) * 1024 / u, u / 1048576 }'

# --- A strip left open ----------------------------------------------------
# ticks (utime + stime), context switches and bytes written of a process.
proc_figures() {
    local pid="$1" ticks switches wchar wbytes
    ticks=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat")
    switches=$(awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/status")
    wchar=$(awk '/^wchar/ { print $2 }' "/proc/$pid/io")
    wbytes=$(awk '/^write_bytes/ { print $2 }' "/proc/$pid/io")
    echo "$ticks $switches $wchar $wbytes"
}
cp "$small" "$FILES/idle.txt"
quillex_start "$FILES/idle.txt"
focus_strip
type_text "abc"
# The journal's appends, then 10 s without input: the caret stops blinking.
sleep 12
read -r t0 s0 c0 b0 <<<"$(proc_figures "$QUILLEX_PID")"
sleep "$idle"
read -r t1 s1 c1 b1 <<<"$(proc_figures "$QUILLEX_PID")"
hz=$(getconf CLK_TCK)
awk -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v hz="$hz" -v d="$idle" -v c=$((c1 - c0)) -v b=$((b1 - b0)) 'BEGIN {
    printf "idle, shown and focused, %d s from 12 s after typing: CPU %.3f %%, %.2f wake-ups/s (target 0.5), %d bytes written (%d to storage; target 0)\n",
        d, 100 * t / hz / d, s / d, c, b }'
stop_pid "$QUILLEX_PID"
