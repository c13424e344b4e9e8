#!/usr/bin/env bash
# Runs every benchmark and prints one table: each figure against its reference measured in the same run.
#   bench/run.sh BUILD_DIR
# Start-up: KESTRAVA_BENCH_RUNS alternating rounds (default 25) under a private Xvfb (startup.sh).
# Micro-benchmarks: KESTRAVA_BENCH_REPETITIONS repetitions (default 20), randomly interleaved, offscreen.
# Every figure is a median.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: bench/run.sh BUILD_DIR}" && pwd)
runs=${KESTRAVA_BENCH_RUNS:-25}
repetitions=${KESTRAVA_BENCH_REPETITIONS:-20}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

echo "Start-up: $runs alternating rounds under Xvfb ..." >&2
"$here/startup.sh" "$build" "$runs" >"$results/startup.tsv"

for bench in keystroke load about; do
    echo "Micro-benchmarks ($bench): $repetitions interleaved repetitions ..." >&2
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_$bench" \
        --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true --benchmark_format=csv \
        2>/dev/null >"$results/$bench.csv"
done

# name → median time in microseconds, from Google Benchmark's CSV
cat "$results"/*.csv | awk -F, '$1 ~ /_median"$/ {
    name = $1; gsub(/"/, "", name); sub(/\/manual_time_median$/, "", name)
    scale = ($5 == "ns") ? 0.001 : ($5 == "ms") ? 1000 : ($5 == "s") ? 1000000 : 1
    printf "%s\t%.2f\n", name, $3 * scale
}' >"$results/micro.tsv"

awk -F'\t' -v runs="$runs" -v repetitions="$repetitions" '
FILENAME ~ /startup/ { ms[$1] = $2; kib[$1] = $3; next }
{ us[$1] = $2 }
function row(what, value, unit, reference, referenceValue, budget,   ratio, verdict) {
    ratio = value / referenceValue
    verdict = budget == "" ? "" : (ratio <= budget + 0 ? "within" : "over")
    printf "| %s | %.1f %s | %s: %.1f %s | %.2f | %s %s |\n", what, value, unit, reference, referenceValue, unit,
           ratio, budget == "" ? "–" : "≤ " budget, verdict
}
END {
    print "| measure | kestrava | reference | ratio | budget |"
    print "|---|---|---|---|---|"
    row("start-up to first frame", ms["kestrava"], "ms", "reference program", ms["reference"], "1.15")
    row("start-up to first frame", ms["kestrava"], "ms", "empty window", ms["empty"], "")
    row("peak resident memory", kib["kestrava"] / 1024, "MiB", "reference program", kib["reference"] / 1024, "1.15")
    row("peak resident memory", kib["kestrava"] / 1024, "MiB", "empty window", kib["empty"] / 1024, "")
    line = us["PlainLineEdit_Letter"]
    row("keystroke: completing letter (M into the empty box)", us["Lookup_SearchKey/CompletingLetter"], "µs", "plain QLineEdit", line, "5")
    row("keystroke: letter keeping the entry (O after M)", us["Lookup_SearchKey/LetterKeepingTheEntry"], "µs", "plain QLineEdit", line, "5")
    row("keystroke: letter matching nothing (X after MO)", us["Lookup_SearchKey/LetterMatchingNothing"], "µs", "plain QLineEdit", line, "5")
    row("keystroke: Backspace (after M)", us["Lookup_SearchKey/Backspace"], "µs", "plain QLineEdit", line, "5")
    row("keystroke: Down in the list (MOV to MOVS)", us["Lookup_ListArrow"], "µs", "plain QLineEdit", line, "5")
    row("keystroke: Down to an entry not shown lately (worst case)", us["Lookup_ListArrowToAnEntryNotShownLately"], "µs", "plain QLineEdit", line, "")
    row("create and load the lookup window", us["Lookup_CreateAndLoad"], "µs", "empty window", us["EmptyWindow_Create"], "")
    row("About round trip, painted", us["About_RoundTrip"], "µs", "the same with empty windows", us["EmptyWindows_RoundTrip"], "")
    printf "\nMedians: start-up of %d alternating rounds; micro-benchmarks of %d interleaved repetitions.\n", runs, repetitions
}' "$results/startup.tsv" "$results/micro.tsv"
