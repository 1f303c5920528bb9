#!/usr/bin/env bash
# Start-up of the real program on a store of N entries per table: from process start to the main window shown
# with the word list drawn and the event loop idle, and the peak resident memory at that moment, as the
# program's start-up probe prints them (SORBEK_BENCH_STARTUP). One untimed run first, then RUNS timed ones.
#   usage: bench/startup.sh N [RUNS]          (default RUNS=5)
#   SORBEK_BENCH_PROGRAM  the program to time (default: the build's app/sorbek)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

N="${1:?usage: bench/startup.sh N [RUNS]}"
RUNS="${2:-5}"
PROGRAM="${SORBEK_BENCH_PROGRAM:-$BUILD/app/sorbek}"

bench_build sorbek sorbek-tool sorbek-gendict
bench_prepare "$N"

PROGDIR="$(mktemp -d "${TMPDIR:-/tmp}/sorbek-startup.XXXXXX")"
trap 'rm -rf "$PROGDIR"' EXIT
bench_program_copy "$PROGRAM" "$PROGDIR"

run_once() {
  # The launch time goes in the variable itself so the probe can measure finer than the kernel's clock tick.
  local err="$PROGDIR/stderr"
  if ! SORBEK_BENCH_STARTUP="$EPOCHREALTIME" QT_QPA_PLATFORM=offscreen timeout 120 "$PROGDIR/sorbek" \
       >/dev/null 2>"$err" || ! grep -q '^startup-ms [0-9]' "$err"; then
    cat "$err" >&2
    echo "startup.sh: the program printed no start-up figures; does app/main.cpp create the StartupProbe?" >&2
    exit 1
  fi
  cat "$err"
}

run_once >/dev/null
: >"$PROGDIR/all"
for ((i = 0; i < RUNS; i++)); do
  run_once >>"$PROGDIR/all"
done
ms="$(awk '$1 == "startup-ms" { print $2 }' "$PROGDIR/all" | bench_spread)"
cpu="$(awk '$1 == "startup-cpu-ms" { print $2 }' "$PROGDIR/all" | bench_spread)"
rss="$(awk '$1 == "peak-rss-kb" { printf "%.1f\n", $2 / 1024 }' "$PROGDIR/all" | bench_spread)"
echo "startup N=$N per table, $RUNS runs: ms  $ms"
echo "startup N=$N per table, $RUNS runs: cpu ms  $cpu"
echo "startup N=$N per table, $RUNS runs: peak RSS MiB  $rss"
