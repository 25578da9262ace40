#!/usr/bin/env bash
# Runs the document benchmarks and, in the same run and on the same files,
# iconv decoding (CP932 -> UTF-16LE) and encoding (UTF-16LE -> CP932); prints
# each figure beside its ratio to iconv and the target (the UTF-8 and the
# LF-ended files against their own targets).
#
#   bench/compare_iconv.sh [BUILD_DIR]      (default /work/main/build)
#
# KEEP_WORK=1 keeps the generated files and the raw CSV output.
#
# Builds nothing: BUILD_DIR must hold bench/bench_document. Times are the best
# of 5. iconv decodes to /dev/null (it builds no strings and splits nothing).
# Encoding is compared twice: with iconv writing its file beside the document,
# as WriteLines does (which also syncs the file to disk and renames it into
# place), and with iconv writing to /dev/null, the stricter of the two.
set -euo pipefail

build=${1:-/work/main/build}
bench=$build/bench/bench_document
if [ ! -x "$bench" ]; then
  echo "compare_iconv: $bench not found; build with benchmarks first" >&2
  exit 1
fi
command -v iconv >/dev/null || { echo "compare_iconv: iconv not found" >&2; exit 1; }

work=$(mktemp -d)
if [ -z "${KEEP_WORK:-}" ]; then trap 'rm -rf "$work"' EXIT; fi
export QUILLEX_BENCH_DIR=$work
export LC_ALL=C.UTF-8

echo "==> Generating the documents in $work"
"$bench" --generate-only >/dev/null

now_ns() { date +%s%N; }
# best_of_5 CMD... : prints the best wall time in ms
best_of_5() {
  local best="" t0 t1 dt
  for _ in 1 2 3 4 5; do
    t0=$(now_ns); "$@"; t1=$(now_ns)
    dt=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$dt" -lt "$best" ]; then best=$dt; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.2f", us / 1000 }'
}

declare -A dec enc encnull
for n in 32767 1000000; do
  doc=$work/doc_$n.txt
  iconv -f CP932 -t UTF-16LE "$doc" > "$work/utf16_$n.txt"
  echo "==> iconv on $n lines ($(stat -c %s "$doc") bytes CP932, $(stat -c %s "$work/utf16_$n.txt") bytes UTF-16)"
  dec[$n]=$(best_of_5 sh -c 'iconv -f CP932 -t UTF-16LE "$1" > /dev/null' _ "$doc")
  enc[$n]=$(best_of_5 sh -c 'iconv -f UTF-16LE -t CP932 "$1" > "$2"' _ "$work/utf16_$n.txt" "$work/iconv_out_$n.txt")
  encnull[$n]=$(best_of_5 sh -c 'iconv -f UTF-16LE -t CP932 "$1" > /dev/null' _ "$work/utf16_$n.txt")
  cmp -s "$doc" "$work/iconv_out_$n.txt" || echo "    (note: iconv's round trip differs from the original file)"
done

echo "==> Running $bench (5 repetitions)"
# Two runs: the CSV output wants the same counters in every row.
for part in times memory; do
  if [ $part = times ]; then filter='^BM_(Read|Write|Insert|Remove)'; else filter='^BM_DocumentMemory'; fi
  "$bench" --benchmark_filter="$filter" --benchmark_repetitions=5 \
    --benchmark_out="$work/$part.csv" --benchmark_out_format=csv >"$work/$part.txt" 2>&1 \
    || { cat "$work/$part.txt"; exit 1; }
done

echo
awk -F, -v dec32="${dec[32767]}" -v dec1m="${dec[1000000]}" \
        -v enc32="${enc[32767]}" -v enc1m="${enc[1000000]}" \
        -v null32="${encnull[32767]}" -v null1m="${encnull[1000000]}" '
  function ms(v, unit) { return unit == "ns" ? v / 1e6 : unit == "us" ? v / 1e3 : unit == "s" ? v * 1e3 : v }
  FNR == 1 { inrows = 0 }
  /^name,/ { delete col; for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; inrows = 1; next }
  !inrows { next }
  {
    name = $1; gsub(/"/, "", name)
    if (name ~ /_(mean|median|stddev|cv)$/) next
    sub(/\/real_time$/, "", name); sub(/\/iterations:[0-9]+/, "", name)
    t = ms($col["real_time"], $col["time_unit"])
    if (!(name in best) || t < best[name]) best[name] = t
    if ("bytes_per_utf16_byte" in col && $col["bytes_per_utf16_byte"] != "") {
      mem = $col["bytes_per_utf16_byte"]; memtext = $col["bytes_per_text_utf16_byte"]
      heap = $col["heap_MB"]; u16 = $col["utf16_MB"]
    }
    if (!(name in seen)) { seen[name] = 1; order[++count] = name }
  }
  END {
    printf "%-48s %12s %12s %8s  %s\n", "benchmark (best of 5)", "ms", "iconv ms", "ratio", "target"
    printf "(iconv to /dev/null unless said otherwise)\n"
    for (k = 1; k <= count; k++) {
      n = order[k]; ref = ""; target = ""
      if (n == "BM_ReadLines/32767") ref = dec32
      if (n == "BM_ReadLines/1000000") { ref = dec1m; target = "<= 0.75" }
      if (n == "BM_WriteLines/32767") { ref = null32; ref2 = enc32 }
      if (n == "BM_WriteLines/1000000") { ref = null1m; ref2 = enc1m; target = "<= 0.75" }
      if (n ~ /^BM_(Insert|Remove)Item/) target = "< 1 ms"
      if (n == "BM_ReadLinesUtf8/1000000") target = sprintf("<= CP932 %.1f ms", best["BM_ReadLines/1000000"])
      if (n == "BM_ReadLinesLf5MB") target = "< 300 ms"
      if (n ~ /^BM_DocumentMemory/) continue
      if (ref != "")
        printf "%-48s %12.3f %12.2f %8.2f  %s\n", n, best[n], ref, best[n] / ref, target
      else
        printf "%-48s %12.3f %12s %8s  %s\n", n, best[n], "-", "-", target
      if (ref2 != "")
        printf "%-48s %12s %12.2f %8.2f  %s\n", "  against iconv writing a file", "", ref2, best[n] / ref2, target
      ref2 = ""
    }
    printf "\n1,000,000-line document in memory: %.1f MB for %.1f MB of UTF-16 (file as iconv gives it):\n", heap, u16
    printf "  %.2f bytes per UTF-16 byte (target <= 1.6); %.2f per byte of the lines alone\n", mem, memtext
  }' "$work/times.csv" "$work/memory.csv"
