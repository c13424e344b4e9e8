#!/usr/bin/env bash
# Runs every benchmark and prints the table: kestrava against the floor measured in the same run, with the ratio
# and the budget's verdict, then the diagnostics without a budget.
#   bench/run.sh BUILD_DIR
# Keystrokes: KESTRAVA_BENCH_REPETITIONS repetitions (default 20) of each row for kestrava and the floor, randomly
# interleaved, whole (handlers and repaint) under a private Xvfb. First frame: KESTRAVA_BENCH_RUNS rotated rounds
# (default 31); memory after use: KESTRAVA_BENCH_USE_RUNS rounds (default 11). Every figure is a median.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: bench/run.sh BUILD_DIR}" && pwd)
runs=${KESTRAVA_BENCH_RUNS:-31}
use_runs=${KESTRAVA_BENCH_USE_RUNS:-11}
repetitions=${KESTRAVA_BENCH_REPETITIONS:-20}
budget=1.05
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

google_benchmark() {  # PROGRAM: interleaved repetitions, aggregates as CSV
    "$@" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.05 --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null
}

echo "Whole keystrokes: $repetitions interleaved repetitions under Xvfb ..." >&2
google_benchmark "$here/xvfb.sh" "$build/bench/bench_whole_keystroke" >"$results/whole.csv"
echo "First frame: $runs rotated rounds; memory after use: $use_runs rounds, under Xvfb ..." >&2
"$here/startup.sh" "$build" "$runs" "$use_runs" >"$results/startup.tsv"
echo "Language server: $repetitions interleaved repetitions against its floor ..." >&2
google_benchmark "$build/bench/bench_lsp" "$build/kestrava" "$build/bench/lsp_floor" >"$results/lsp.csv"
echo "Checking a file: $repetitions interleaved repetitions, kestrava --check against nasm ..." >&2
google_benchmark "$build/bench/bench_check" "$build/kestrava" nasm >"$results/check.csv"
for bench in keystroke load about; do
    echo "Diagnostics ($bench): $repetitions interleaved repetitions, offscreen ..." >&2
    QT_QPA_PLATFORM=offscreen google_benchmark "$build/bench/bench_$bench" >"$results/diagnostic-$bench.csv"
done

# Google Benchmark's CSV → name, median time in µs, paints per key, keys per iteration, processor µs
medians() {
    awk -F, '
    NR == 1 || $1 == "name" { for (i = 1; i <= NF; ++i) column[$i] = i; next }
    # With one repetition there are no aggregates: the one figure stands for the median.
    $1 ~ /\/manual_time(_median)?"$/ {
        name = $1; gsub(/"/, "", name); sub(/\/manual_time(_median)?$/, "", name)
        unit = $column["time_unit"]; gsub(/"/, "", unit)
        scale = (unit == "ns") ? 0.001 : (unit == "ms") ? 1000 : (unit == "s") ? 1000000 : 1
        paints = ("\"paints\"" in column) ? $column["\"paints\""] : ""
        keys = ("\"keys\"" in column) ? $column["\"keys\""] : ""
        cpu = ("\"cpu_us\"" in column) ? $column["\"cpu_us\""] : ""
        printf "%s\t%.3f\t%s\t%s\t%s\n", name, $column["real_time"] * scale, paints, keys, cpu
    }' "$@"
}
medians "$results/whole.csv" >"$results/whole.tsv"
for f in "$results"/diagnostic-*.csv "$results/check.csv"; do medians "$f"; done >"$results/diagnostic.tsv"
# The language server's rows: name, median wall time in µs, peak resident memory in KiB.
awk -F, '
NR == 1 || $1 == "name" { for (i = 1; i <= NF; ++i) column[$i] = i; next }
$1 ~ /\/manual_time(_median)?"$/ {
    name = $1; gsub(/"/, "", name); sub(/(\/iterations:1)?\/manual_time(_median)?$/, "", name)
    unit = $column["time_unit"]; gsub(/"/, "", unit)
    scale = (unit == "ns") ? 0.001 : (unit == "ms") ? 1000 : (unit == "s") ? 1000000 : 1
    printf "%s\t%.3f\t%s\t%s\n", name, $column["real_time"] * scale, $column["\"peak_kib\""], $column["\"server_cpu_us\""]
}' "$results/lsp.csv" >"$results/lsp.tsv"

awk -F'\t' -v budget="$budget" -v lsp_budget=1.10 -v runs="$runs" -v use_runs="$use_runs" -v repetitions="$repetitions" '
FILENAME ~ /lsp/ { lspUs[$1] = $2; lspKib[$1] = $3; lspCpu[$1] = $4; next }
FILENAME ~ /startup/ {
    ms[$1] = $2; msLow[$1] = $3; msHigh[$1] = $4; kib[$1] = $5; kibLow[$1] = $6; kibHigh[$1] = $7; cpu[$1] = $8; next
}
FILENAME ~ /whole/ { us[$1] = $2; paints[$1] = $3; keys[$1] = $4; cpu[$1] = $5; next }
{ diag[$1] = $2 }
function verdict(ratio) { return ratio <= budget + 0 ? "≤ " budget " within" : "≤ " budget " **over**" }
# The wall time decides; the processor time (this process alone) is printed beside it, steadier on a busy machine.
function verdicts(wall, processor) {
    return verdict(wall) (processor <= budget + 0 ? " (processor: within)" : " (processor: over)")
}
function key(what, name,   p, f) {
    p = "Keystroke/" name "_program"; f = "Keystroke/" name "_floor"
    printf "| %s | %.0f µs (%.0f), %.1f paints | %.0f µs (%.0f), %.1f paints | %.2f (%.2f) | %s |\n", what, us[p], cpu[p],
           paints[p], us[f], cpu[f], paints[f], us[p] / us[f], cpu[p] / cpu[f], verdicts(us[p] / us[f], cpu[p] / cpu[f])
}
function spread(what, label, reference, hasBudget,   ratio) {
    ratio = ms[label] / ms[reference]
    printf "| %s | %.1f ms (%.1f–%.1f; %.1f) | %.1f ms (%.1f–%.1f; %.1f) | %.2f (%.2f) | %s |\n", what, ms[label],
           msLow[label], msHigh[label], cpu[label], ms[reference], msLow[reference], msHigh[reference], cpu[reference],
           ratio, cpu[label] / cpu[reference], hasBudget ? verdicts(ratio, cpu[label] / cpu[reference]) : "–"
}
function memory(what, label, reference, hasBudget,   ratio) {
    ratio = kib[label] / kib[reference]
    printf "| %s | %.1f MiB (%.1f–%.1f) | %.1f MiB (%.1f–%.1f) | %.2f | %s |\n", what, kib[label] / 1024,
           kibLow[label] / 1024, kibHigh[label] / 1024, kib[reference] / 1024, kibLow[reference] / 1024,
           kibHigh[reference] / 1024, ratio, hasBudget ? verdict(ratio) : "–"
}
function lsp(what, name, scale, unit,   p, f, ratio) {
    p = "Lsp/" name "_program"; f = "Lsp/" name "_floor"
    ratio = lspUs[p] / lspUs[f]
    printf "| %s | %.1f %s | %.1f %s | %.2f | ≤ %s %s |\n", what, lspUs[p] / scale, unit, lspUs[f] / scale, unit,
           ratio, lsp_budget, ratio <= lsp_budget + 0 ? "within" : "**over**"
}
# A round trip, with the processor time of the server process per request in brackets, steadier on a busy machine.
function lspTrip(what, name,   p, f, ratio, processor) {
    p = "Lsp/" name "_program"; f = "Lsp/" name "_floor"
    ratio = lspUs[p] / lspUs[f]; processor = lspCpu[f] > 0 ? lspCpu[p] / lspCpu[f] : 0
    printf "| %s | %.1f µs (%.1f) | %.1f µs (%.1f) | %.2f (%.2f) | ≤ %s %s (processor: %s) |\n", what, lspUs[p], lspCpu[p],
           lspUs[f], lspCpu[f], ratio, processor, lsp_budget, ratio <= lsp_budget + 0 ? "within" : "**over**",
           processor <= lsp_budget + 0 ? "within" : "over"
}
function lspMemory(what,   p, f, ratio) {
    p = "Lsp/Memory_program"; f = "Lsp/Memory_floor"
    ratio = lspKib[p] / lspKib[f]
    printf "| %s | %.1f MiB | %.1f MiB | %.2f | ≤ %s %s |\n", what, lspKib[p] / 1024, lspKib[f] / 1024, ratio,
           lsp_budget, ratio <= lsp_budget + 0 ? "within" : "**over**"
}
function diagnostic(what, value, reference, referenceValue) {
    printf "| %s | %.1f µs | %s: %.1f µs | %.2f |\n", what, value, reference, referenceValue, value / referenceValue
}
END {
    print "| measure | kestrava | floor | ratio | budget |"
    print "|---|---|---|---|---|"
    key("keystroke: completing letter (M into the empty box)", "CompletingLetter")
    key("keystroke: letter keeping the entry (O after M)", "LetterKeepingTheEntry")
    key("keystroke: letter matching nothing (X after MO)", "LetterMatchingNothing")
    key("keystroke: Backspace (after M)", "Backspace")
    key("keystroke: Down in the list (MOV to MOVS)", "DownInTheList")
    p = "TwelveMnemonics/program"; f = "TwelveMnemonics/floor"
    printf "| 12 mnemonics typed and deleted (%d keys) | %.1f ms (%.1f), %.1f paints/key | %.1f ms (%.1f), %.1f paints/key | %.2f (%.2f) | %s |\n",
           keys[p], us[p] / 1000, cpu[p] / 1000, paints[p], us[f] / 1000, cpu[f] / 1000, paints[f], us[p] / us[f],
           cpu[p] / cpu[f], verdicts(us[p] / us[f], cpu[p] / cpu[f])
    spread("start-up to first frame", "kestrava", "floor", 1)
    memory("peak resident memory at the first frame", "kestrava", "floor", 1)
    memory("peak resident memory after all 84 entries shown", "kestrava-after-use", "floor-after-use", 1)
    spread("start-up to first frame, against the minimal window", "kestrava", "minimal", 0)
    memory("peak resident memory, against the minimal window", "kestrava", "minimal", 0)
    lspTrip("language server: hover round trip, 5,000-line source", "Hover")
    lspTrip("language server: completion round trip, 5,000-line source", "Completion")
    lsp("language server: exec to the answer of initialize", "Initialize", 1000, "ms")
    lspMemory("language server: peak resident memory, 50 open sources of 5,000 lines")
    printf "\nMedians. Keystrokes: %d interleaved repetitions, whole with their repaint under Xvfb; in brackets the\n", repetitions
    printf "processor time of the benchmark thread. First frame: %d rotated rounds, exec to exit; in brackets\n", runs
    printf "min–max and the processor time (user + system). Memory after use: %d rounds.\n", use_runs
    print "Language server: the same repetitions, against the least server doing the same protocol work"
    print "(bench/lsp_floor.cpp: it parses each message, keeps the documents and answers what kestrava answered)."
    print ""
    print "Diagnostics, without repaint and without budget (offscreen):"
    print ""
    print "| measure | kestrava | reference | ratio |"
    print "|---|---|---|---|"
    line = diag["PlainLineEdit_Letter"]
    diagnostic("handlers only: completing letter (M into the empty box)", diag["Lookup_SearchKey/CompletingLetter"], "plain QLineEdit", line)
    diagnostic("handlers only: letter keeping the entry (O after M)", diag["Lookup_SearchKey/LetterKeepingTheEntry"], "plain QLineEdit", line)
    diagnostic("handlers only: letter matching nothing (X after MO)", diag["Lookup_SearchKey/LetterMatchingNothing"], "plain QLineEdit", line)
    diagnostic("handlers only: Backspace (after M)", diag["Lookup_SearchKey/Backspace"], "plain QLineEdit", line)
    diagnostic("handlers only: Down in the list (MOV to MOVS)", diag["Lookup_ListArrow"], "plain QLineEdit", line)
    diagnostic("handlers only: Down to an entry not shown lately", diag["Lookup_ListArrowToAnEntryNotShownLately"], "plain QLineEdit", line)
    diagnostic("create and load the lookup window", diag["Lookup_CreateAndLoad"], "empty window", diag["EmptyWindow_Create"])
    diagnostic("About round trip, painted", diag["About_RoundTrip"], "the same with empty windows", diag["EmptyWindows_RoundTrip"])
    diagnostic("kestrava --check of a 5,000-line program, exec to exit", diag["Check/Program5000_kestrava"], "nasm -f bin on the same lines", diag["Check/Program5000_nasm"])
    p = "Lsp/BareStart_program"; f = "Lsp/BareStart_floor"
    printf "| start and end at once: kestrava --version, %.1f MiB peak | %.1f µs | language server floor, %.1f MiB peak: %.1f µs | %.2f |\n",
           lspKib[p] / 1024, lspUs[p], lspKib[f] / 1024, lspUs[f], lspUs[p] / lspUs[f]
}' "$results/lsp.tsv" "$results/startup.tsv" "$results/whole.tsv" "$results/diagnostic.tsv"
printf '\nLoad while measuring: %s\n' "$(uptime)"
