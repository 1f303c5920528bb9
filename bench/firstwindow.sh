#!/usr/bin/env bash
# Launch to viewable window under a virtual X server (Xvfb), the program on a store of N entries per table
# side by side with a bare Qt 6 window holding a 30-row list (the toolkit's own floor): each run launches
# both in turn on the same server, timed by sorbek-launch-viewable from fork until the main window is mapped.
# One untimed pair first, then RUNS timed pairs; prints the median of each, their difference and their ratio,
# in wall time and in the processor time each had used when its window appeared (which a loaded machine
# hardly changes: compare those when other work runs beside the benchmark).
#   usage: bench/firstwindow.sh N [RUNS]       (default RUNS=11)
#   SORBEK_BENCH_PROGRAM  the program to time (default: the build's app/sorbek)
# Needs Xvfb (package xvfb) and libxcb's headers for the launcher (package libxcb1-dev).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

N="${1:?usage: bench/firstwindow.sh N [RUNS]}"
RUNS="${2:-11}"
PROGRAM="${SORBEK_BENCH_PROGRAM:-$BUILD/app/sorbek}"

bench_build sorbek sorbek-tool sorbek-gendict sorbek-bench-barewindow sorbek-launch-viewable
bench_prepare "$N"
LAUNCH="$BUILD/bench/sorbek-launch-viewable"
BARE="$BUILD/bench/sorbek-bench-barewindow"
for f in "$LAUNCH" "$BARE"; do
  [ -x "$f" ] || { echo "firstwindow.sh: $f is missing (is libxcb1-dev installed?)" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "firstwindow.sh: Xvfb is not installed (package xvfb)" >&2; exit 1; }

PROGDIR="$(mktemp -d "${TMPDIR:-/tmp}/sorbek-firstwindow.XXXXXX")"
XPID=
cleanup() {
  [ -n "$XPID" ] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
  rm -rf "$PROGDIR"
}
trap cleanup EXIT
bench_program_copy "$PROGRAM" "$PROGDIR"

# A server of its own; it writes the display number it chose once it accepts clients.
Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$PROGDIR/display" 2>"$PROGDIR/xvfb.log" &
XPID=$!
for ((i = 0; i < 100; i++)); do
  [ -s "$PROGDIR/display" ] && break
  sleep 0.1
done
[ -s "$PROGDIR/display" ] || { cat "$PROGDIR/xvfb.log" >&2; echo "firstwindow.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$PROGDIR/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
mkdir -m 700 "$PROGDIR/runtime"
export XDG_RUNTIME_DIR="$PROGDIR/runtime"

time_one() { # program outfile: appends "wall cpu"
  local out
  out="$("$LAUNCH" --timeout 120 "$1" 2>"$PROGDIR/launch.err")" || {
    cat "$PROGDIR/launch.err" >&2
    echo "firstwindow.sh: no window from $1" >&2
    exit 1
  }
  awk '$1 == "viewable-ms" { w = $2 } $1 == "viewable-cpu-ms" { c = $2 } END { print w, c }' <<<"$out" >>"$2"
}

time_one "$BARE" /dev/null
time_one "$PROGDIR/sorbek" /dev/null
: >"$PROGDIR/bare"
: >"$PROGDIR/program"
for ((i = 0; i < RUNS; i++)); do
  time_one "$BARE" "$PROGDIR/bare"
  time_one "$PROGDIR/sorbek" "$PROGDIR/program"
done
column_of() { awk -v c="$2" '{ print $c }' "$1"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
report() { # label column
  local bare program
  bare="$(column_of "$PROGDIR/bare" "$2" | median)"
  program="$(column_of "$PROGDIR/program" "$2" | median)"
  echo "first window N=$N per table, $RUNS runs: bare Qt window $1  $(column_of "$PROGDIR/bare" "$2" | bench_spread)"
  echo "first window N=$N per table, $RUNS runs: program $1  $(column_of "$PROGDIR/program" "$2" | bench_spread)"
  awk -v p="$program" -v b="$bare" -v l="$1" -v n="$N" \
    'BEGIN { printf "first window N=%s per table: %s program - bare  %.1f, program / bare  %.2f\n", n, l, p - b, p / b }'
}
report "ms" 1
report "cpu ms" 2
