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

startup_small="$("$HERE/startup.sh" 100000)"
echo "$startup_small"
startup_large="$("$HERE/startup.sh" 1000000)"
echo "$startup_large"
lookup="$("$HERE/lookup.sh" 1000000)"
echo "$lookup"

# The table: one line per figure.
field() { sed -n "s/.*$1 \\([0-9.]*\\).*/\\1/p" | head -n 1; }
builder="$BUILD/bench-data/1000000/builder.txt"
echo
echo "what                        entries/table   median      p99 or spread"
printf '%-27s %-15s %-11s %s\n' "start-up" 100000 "$(grep ': ms' <<<"$startup_small" | field median) ms" \
  "$(grep ': ms' <<<"$startup_small" | sed 's/.*ms  //')"
printf '%-27s %-15s %-11s %s\n' "start-up" 1000000 "$(grep ': ms' <<<"$startup_large" | field median) ms" \
  "$(grep ': ms' <<<"$startup_large" | sed 's/.*ms  //')"
printf '%-27s %-15s %-11s %s\n' "start-up peak RSS" 100000 "$(grep 'RSS' <<<"$startup_small" | field median) MiB" \
  "$(grep 'RSS' <<<"$startup_small" | sed 's/.*MiB  //')"
printf '%-27s %-15s %-11s %s\n' "start-up peak RSS" 1000000 "$(grep 'RSS' <<<"$startup_large" | field median) MiB" \
  "$(grep 'RSS' <<<"$startup_large" | sed 's/.*MiB  //')"
printf '%-27s %-15s %-11s p99 %s ms\n' "keystroke" 1000000 "$(grep '^keystroke' <<<"$lookup" | field median) ms" \
  "$(grep '^keystroke' <<<"$lookup" | field p99)"
printf '%-27s %-15s %-11s p99 %s ms\n' "translate (Enter to card)" 1000000 \
  "$(grep '^translate' <<<"$lookup" | field median) ms" "$(grep '^translate' <<<"$lookup" | field p99)"
printf '%-27s %-15s %-11s peak RSS %s MiB\n' "builder (both tables)" 1000000 \
  "$(field builder-wall-s <"$builder") s" "$(($(field builder-peak-rss-kb <"$builder") / 1024))"
