#!/usr/bin/env bash
# Builds what the benchmarks need, then: the builder at 100,000 and 1,000,000 entries per table (once; the
# stores are kept under the build directory), start-up at both sizes, and the lookup timings at 1,000,000.
# Ends with a compact table. Environment: see common.sh (SORBEK_BUILD_DIR, SORBEK_BENCH_NO_BUILD).
#   usage: bench/run-all.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
HERE="$ROOT/bench"

bench_build sorbek sorbek-tool sorbek-gendict sorbek-bench-lookup
export SORBEK_BENCH_NO_BUILD=1

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for n in 100000 1000000; do
  bench_prepare "$n"
  cat "$BENCH_DATA/builder.txt"
done
if [ -n "$BENCH_BUILT_STORE" ]; then
  # Right after writing a large store the machine runs measurably slower for some seconds.
  sleep 15
fi

startup_small="$("$HERE/startup.sh" 100000)"
echo "$startup_small"
startup_large="$("$HERE/startup.sh" 1000000)"
echo "$startup_large"
lookup="$("$HERE/lookup.sh" 1000000)"
echo "$lookup"

# The table: one line per figure.
field() { sed -n "s/.*$1  *\\([0-9.]*\\).*/\\1/p" | head -n 1; }
row() { printf '%-26s %-9s %-13s %s\n' "$@"; }
startup_row() { # label N output pattern unit
  local line
  line="$(grep "$4" <<<"$3")"
  row "$1" "$2" "$(field median <<<"$line") $5" "min $(field min <<<"$line"), max $(field max <<<"$line")"
}
builder="$BUILD/bench-data/1000000/builder.txt"
echo
row "what" "N/table" "median" "spread"
startup_row "start-up (wall)" 100000 "$startup_small" ': ms ' ms
startup_row "start-up (wall)" 1000000 "$startup_large" ': ms ' ms
startup_row "start-up (processor)" 100000 "$startup_small" ': cpu ms ' ms
startup_row "start-up (processor)" 1000000 "$startup_large" ': cpu ms ' ms
startup_row "start-up peak RSS" 100000 "$startup_small" 'RSS' MiB
startup_row "start-up peak RSS" 1000000 "$startup_large" 'RSS' MiB
for what in keystroke translate "folded keystroke" "suggest (Enter)"; do
  line="$(grep "^$what" <<<"$lookup")"
  row "$what" 1000000 "$(field median <<<"$line") ms" "p99 $(field p99 <<<"$line") ms, max $(field max <<<"$line") ms"
done
builder_rss="$(($(field builder-peak-rss-kb <"$builder") / 1024))"
builder_bytes="$(($(field store-bytes <"$builder") / 1048576))"
row "builder (both tables)" 1000000 "$(field builder-wall-s <"$builder") s" \
  "peak RSS $builder_rss MiB, store $builder_bytes MiB"
