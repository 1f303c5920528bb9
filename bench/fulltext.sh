#!/usr/bin/env bash
# Search inside articles on a store of N entries per table: query latency in the process (two-word queries
# of words from the store's own articles, see bench_fulltext.cpp), the store's pages, and whole-process time
# of `sorbek-tool lookup --fulltext` side by side with sdcv's full-text search ('|word') on the same
# Tajik–Russian entries in StarDict form, one word at a time (what sdcv's full-text search takes), in turn.
# sdcv is not a dependency of the project: install it for the measurement only (apt-get install sdcv).
#   usage: bench/fulltext.sh N [RUNS]        (default RUNS=10)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

N="${1:?usage: bench/fulltext.sh N [RUNS]}"
RUNS="${2:-10}"
bench_build sorbek-tool sorbek-gendict sorbek-bench-fulltext
bench_prepare "$N"
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$BUILD/bench/sorbek-bench-fulltext" pages "$BENCH_DATA"
"$BUILD/bench/sorbek-bench-fulltext" query "$BENCH_DATA" 200 20
"$BUILD/bench/sorbek-bench-fulltext" query "$BENCH_DATA" 200 200

command -v sdcv >/dev/null || { echo "fulltext.sh: sdcv is not installed; no side-by-side figures" >&2; exit 0; }
bench_stardict
# Five words of at least six letters from the last sense of articles spread over the source.
mapfile -t WORDS < <(awk -F'\t' -v n="$N" 'NR % int(n / 5) == 2 { k = split($2, w, /[ ,;.]+/); print w[k] }' \
                     "$BENCH_DATA/tj-ru.tsv" | head -n 5)
TOOL="$BUILD/tools/sorbek-tool"
ms() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'; }
a="$(mktemp)"
b="$(mktemp)"
trap 'rm -f "$a" "$b"' EXIT
echo "full-text search for one word, whole process, $N entries, ${#WORDS[@]} words in turn: ${WORDS[*]}"
for ((i = 0; i < RUNS; i++)); do
  w="${WORDS[i % ${#WORDS[@]}]}"
  s=$EPOCHREALTIME
  "$TOOL" lookup --fulltext --store "$BENCH_DATA/DBase" --key-file "$BENCH_DATA/sorbek.key" "$w" >/dev/null
  e=$EPOCHREALTIME; ms "$s" "$e" >>"$a"
  s=$EPOCHREALTIME; sdcv -n -x -2 "$STARDICT" -u tjru "|$w" >/dev/null; e=$EPOCHREALTIME; ms "$s" "$e" >>"$b"
done
echo "sorbek-tool lookup --fulltext: ms  $(bench_spread <"$a")"
echo "sdcv '|word':                  ms  $(bench_spread <"$b")"
