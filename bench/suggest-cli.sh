#!/usr/bin/env bash
# Whole-process time of a command-line lookup that finds nothing and suggests the nearest headwords, on a store
# of N entries per table, side by side with sdcv's fuzzy fallback on the same Tajik–Russian entries in StarDict
# form (tsv2stardict.py). Each word is an existing headword with one letter replaced, so both programs miss it
# and, for long words, must offer the headword itself (a short one has many neighbours one edit away, and the
# five offered need not include it); they run in turn (A B A B ...), so a drift of the machine's speed hits
# both alike. With hyperfine on the PATH it does the timing; otherwise a shell loop prints min, median and max.
# sdcv is not a dependency of the project: install it for the measurement only (apt-get install sdcv).
#   usage: bench/suggest-cli.sh N [RUNS] [long|short]   (default RUNS=24, long: six letters or more;
#          short: three to five)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

N="${1:?usage: bench/suggest-cli.sh N [RUNS] [long|short]}"
RUNS="${2:-24}"
KIND="${3:-long}"
case "$KIND" in long | short) ;; *) echo "suggest-cli.sh: long or short, not $KIND" >&2; exit 2 ;; esac
command -v sdcv >/dev/null || { echo "suggest-cli.sh: sdcv is not installed (apt-get install sdcv)" >&2; exit 1; }

bench_build sorbek-tool sorbek-gendict
bench_prepare "$N"
bench_stardict

TOOL="$BUILD/tools/sorbek-tool"
# Eight one-word headwords of the kind's length, in letters (awk would count bytes), spread over the source;
# the middle letter replaced by ъ.
mapfile -t WORDS < <(python3 - "$BENCH_DATA/tj-ru.tsv" "$N" "$KIND" <<'PY'
import sys
path, n, kind = sys.argv[1], int(sys.argv[2]), sys.argv[3]
fits = (lambda w: len(w) >= 6) if kind == "long" else (lambda w: 3 <= len(w) <= 5)
words = []
with open(path, encoding="utf-8") as source:
    for number, line in enumerate(source, 1):
        word = line.split("\t", 1)[0]
        if number % max(1, n // 512) == 1 and " " not in word and fits(word):
            words.append(word)
print("\n".join(words[:: max(1, len(words) // 8)][:8]))
PY
)
TYPOS=()
for w in "${WORDS[@]}"; do m=$((${#w} / 2)); TYPOS+=("${w:0:m}ъ${w:m+1}"); done
run_lookup() { "$TOOL" lookup --store "$BENCH_DATA/DBase" --key-file "$BENCH_DATA/sorbek.key" "$1"; }
run_sdcv() { sdcv -n -x -2 "$STARDICT" -u tjru "$1"; }
for i in "${!WORDS[@]}"; do
  if run_lookup "${TYPOS[i]}" >/dev/null 2>"$BENCH_DATA/suggest-err.txt"; then
    echo "suggest-cli.sh: sorbek-tool found ${TYPOS[i]}" >&2; exit 1
  fi
  if [ "$KIND" = short ]; then
    grep -q -- "did you mean: " "$BENCH_DATA/suggest-err.txt" ||
      { echo "suggest-cli.sh: sorbek-tool suggested nothing for ${TYPOS[i]}" >&2; exit 1; }
    continue
  fi
  grep -q -- "did you mean: .*${WORDS[i]}" "$BENCH_DATA/suggest-err.txt" ||
    { echo "suggest-cli.sh: sorbek-tool did not suggest ${WORDS[i]} for ${TYPOS[i]}" >&2; exit 1; }
  run_sdcv "${TYPOS[i]}" | grep -qx -- "-->${WORDS[i]}" ||
    { echo "suggest-cli.sh: sdcv did not offer ${WORDS[i]} for ${TYPOS[i]}" >&2; exit 1; }
done

echo "lookup of a misspelt $KIND headword with suggestions, whole process, $N entries, ${#TYPOS[@]} words in turn," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
if command -v hyperfine >/dev/null; then
  hyperfine -N -i --warmup 2 --runs "$RUNS" -L word "$(IFS=,; echo "${TYPOS[*]}")" \
    "$TOOL lookup --store $BENCH_DATA/DBase --key-file $BENCH_DATA/sorbek.key {word}" \
    "sdcv -n -x -2 $STARDICT -u tjru {word}"
  exit 0
fi

a="$(mktemp)"
b="$(mktemp)"
c="$(mktemp)"
trap 'rm -f "$a" "$b" "$c"' EXIT
ms() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'; }
for ((i = 0; i < RUNS; i++)); do
  w="${TYPOS[i % ${#TYPOS[@]}]}"
  s=$EPOCHREALTIME; run_lookup "$w" >/dev/null 2>&1 || true; e=$EPOCHREALTIME; ms "$s" "$e" >>"$a"
  s=$EPOCHREALTIME; run_sdcv "$w" >/dev/null; e=$EPOCHREALTIME; ms "$s" "$e" >>"$b"
  # The same lookup of the headword as it is: what finding costs without suggestions.
  s=$EPOCHREALTIME; run_lookup "${WORDS[i % ${#WORDS[@]}]}" >/dev/null; e=$EPOCHREALTIME; ms "$s" "$e" >>"$c"
done
echo "sorbek-tool lookup, misspelt (suggests):  ms  $(bench_spread <"$a")"
echo "sdcv, misspelt (fuzzy fallback):         ms  $(bench_spread <"$b")"
echo "sorbek-tool lookup, found as it is:       ms  $(bench_spread <"$c")"
