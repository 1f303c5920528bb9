#!/usr/bin/env bash
# Whole-process time of one command-line lookup on a store of N entries per table, side by side with sdcv on the
# same Tajik–Russian entries converted to StarDict form (tsv2stardict.py). Both look up the same existing
# headwords, exactly, in turn (A B A B ...), so a drift of the machine's speed hits both alike; then the same
# for words that are not there.
# With hyperfine on the PATH it does the timing; otherwise a shell loop prints min, median and max wall times.
# sdcv is not a dependency of the project: install it for the measurement only (apt-get install sdcv).
#   usage: bench/lookup-cli.sh N [RUNS]        (default RUNS=40)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

N="${1:?usage: bench/lookup-cli.sh N [RUNS]}"
RUNS="${2:-40}"
command -v sdcv >/dev/null || { echo "lookup-cli.sh: sdcv is not installed (apt-get install sdcv)" >&2; exit 1; }

bench_build sorbek-tool sorbek-gendict
bench_prepare "$N"
bench_stardict

TOOL="$BUILD/tools/sorbek-tool"
# Eight one-word headwords spread over the source; both programs must find each of them.
mapfile -t WORDS < <(awk -F'\t' -v n="$N" 'NR % int(n / 8) == 1 && $1 !~ / / { print $1 }' "$BENCH_DATA/tj-ru.tsv" |
                     head -n 8)
run_lookup() { "$TOOL" lookup --exact --store "$BENCH_DATA/DBase" --key-file "$BENCH_DATA/sorbek.key" "$1"; }
run_sdcv() { sdcv -n -e -x -2 "$STARDICT" -u tjru "$1"; }
for w in "${WORDS[@]}"; do
  run_lookup "$w" >/dev/null || { echo "lookup-cli.sh: sorbek-tool did not find $w" >&2; exit 1; }
  run_sdcv "$w" | grep -qx -- "-->$w" || { echo "lookup-cli.sh: sdcv did not find $w" >&2; exit 1; }
done

# The same words, each changed so that no headword is it (nor begins with it): sorbek-tool then offers the
# near spellings it finds, which sdcv -e does not.
MISSING=()
for w in "${WORDS[@]}"; do MISSING+=("${w}ъщ"); done
for w in "${MISSING[@]}"; do
  ! run_lookup "$w" >/dev/null 2>&1 || { echo "lookup-cli.sh: sorbek-tool found $w" >&2; exit 1; }
done

# Times both programs over the words in turn: label, then the words.
compare() {
  local label=$1
  shift
  local words=("$@")
  echo "lookup of one $label, whole process, $N entries, ${#words[@]} words in turn"
  if command -v hyperfine >/dev/null; then
    hyperfine -N -i --warmup 3 --runs "$RUNS" -L word "$(IFS=,; echo "${words[*]}")" \
      "$TOOL lookup --exact --store $BENCH_DATA/DBase --key-file $BENCH_DATA/sorbek.key {word}" \
      "sdcv -n -e -x -2 $STARDICT -u tjru {word}"
    return
  fi
  local a b
  a="$(mktemp)"
  b="$(mktemp)"
  for ((i = 0; i < RUNS; i++)); do
    w="${words[i % ${#words[@]}]}"
    s=$EPOCHREALTIME; run_lookup "$w" >/dev/null 2>&1 || true; e=$EPOCHREALTIME; ms "$s" "$e" >>"$a"
    s=$EPOCHREALTIME; run_sdcv "$w" >/dev/null 2>&1 || true; e=$EPOCHREALTIME; ms "$s" "$e" >>"$b"
  done
  echo "sorbek-tool lookup: ms  $(bench_spread <"$a")"
  echo "sdcv:               ms  $(bench_spread <"$b")"
  rm -f "$a" "$b"
}
ms() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f\n", (e - s) * 1000 }'; }

compare "existing headword" "${WORDS[@]}"
compare "missing word" "${MISSING[@]}"
