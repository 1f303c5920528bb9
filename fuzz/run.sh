#!/usr/bin/env bash
# Runs every fuzz target for a fixed budget with its seed corpus and reports what each reached.
#   fuzz/run.sh [seconds-per-target] [build-dir]       (defaults: 60, build-fuzz)
#   fuzz/run.sh --runs [build-dir]                     (what the test command runs)
# --runs gives each target the number of runs fuzz/test-runs.txt names for it, from a fixed random seed
# (SORBEK_FUZZ_SEED, 1 by default), instead of a time: the same build then tries the same inputs on every
# machine, however busy, so whatever it finds it finds again.
# Configures and builds the fuzz build with clang when needed. The seeds are copied into a scratch folder
# first, so the repository is never changed; set SORBEK_FUZZ_WORK=DIR to keep the grown corpora, logs and
# any crash inputs in DIR (a later run with the same DIR carries on from them), SORBEK_FUZZ_TARGETS="a b"
# to run only some targets. Exit status: 0 when no target found a crash, leak, timeout or sanitizer report.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
if [[ ${1:-} == --runs ]]; then
    seconds=
    seed=${SORBEK_FUZZ_SEED:-1}
    build=${2:-$root/build-fuzz}
else
    seconds=${1:-60}
    build=${2:-$root/build-fuzz}
fi
case $build in /*) ;; *) build=$PWD/$build ;; esac

# Every target the fuzz build defines, unless a list is given.
targets=${SORBEK_FUZZ_TARGETS:-$(sed -n 's/^sorbek_add_fuzzer(\([a-z_0-9]*\).*/\1/p' "$here/CMakeLists.txt")}

# SORBEK_FUZZ_CMAKE_ARGS: more configure options (the test command turns warnings into errors); given, the
# build is configured again with them.
if [[ ! -f $build/CMakeCache.txt || -n ${SORBEK_FUZZ_CMAKE_ARGS:-} ]]; then
    if ! command -v "${CXX:-clang++-14}" >/dev/null; then
        echo "run.sh: ${CXX:-clang++-14} not found; install clang-14 and libclang-rt-14-dev" >&2
        exit 2
    fi
    generator=()
    command -v ninja >/dev/null && generator=(-G Ninja)
    CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S "$root" -B "$build" "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORBEK_FUZZ=ON -DSORBEK_BUILD_TESTS=OFF -DSORBEK_BUILD_BENCH=OFF \
        ${SORBEK_FUZZ_CMAKE_ARGS:-} >/dev/null
fi
build_targets=()
for t in $targets; do build_targets+=(--target "$t"); done
build_log=$(mktemp "${TMPDIR:-/tmp}/sorbek-fuzz-build.XXXXXX")
if ! cmake --build "$build" -j"${SORBEK_FUZZ_BUILD_JOBS:-2}" "${build_targets[@]}" >"$build_log" 2>&1; then
    cat "$build_log" >&2
    rm -f "$build_log"
    echo "run.sh: the fuzz build failed" >&2
    exit 2
fi
rm -f "$build_log"

work=${SORBEK_FUZZ_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/sorbek-fuzz.XXXXXX")}
mkdir -p "$work"
if [[ -n $seconds ]]; then
    echo "fuzzing for ${seconds}s per target; corpora, logs and findings in $work"
else
    echo "fuzzing with seed $seed for the runs in fuzz/test-runs.txt; corpora, logs and findings in $work"
fi

# Fixed here rather than inherited, so that every run judges by the same rules. SORBEK_FUZZ_ASAN_OPTIONS adds
# to them (for a run of hours, malloc_context_size=0 stops the sanitizer's store of allocation stacks from
# growing: unwinding through the gcc-built Qt gives ever new stacks).
export ASAN_OPTIONS=detect_leaks=1${SORBEK_FUZZ_ASAN_OPTIONS:+:$SORBEK_FUZZ_ASAN_OPTIONS}
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
unset LSAN_OPTIONS
export QT_QPA_PLATFORM=offscreen

failed=0
printf '%-24s %14s %8s  %s\n' target executions seconds result
for t in $targets; do
    corpus=$work/corpus/$t
    findings=$work/findings/$t
    log=$work/$t.log
    mkdir -p "$corpus" "$findings"
    cp -n "$here/corpus/$t"/* "$corpus"/ 2>/dev/null || true
    start=$(date +%s)
    status=0
    if [[ -n $seconds ]]; then
        budget=(-max_total_time="$seconds")
    else
        count=$(awk -v t="$t" '$1 == t { print $2 }' "$here/test-runs.txt")
        if [[ -z $count ]]; then
            echo "run.sh: fuzz/test-runs.txt names no run count for $t" >&2
            exit 2
        fi
        budget=(-runs="$count" -seed="$seed")
    fi
    "$build/fuzz/$t" "$corpus" "${budget[@]}" -rss_limit_mb=2048 -timeout=30 \
        -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1 || status=$?
    elapsed=$(( $(date +%s) - start ))
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    result=ok
    if (( status != 0 )) || [[ -n $(ls -A "$findings") ]] ||
        grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|fuzz invariant broken' "$log"; then
        result="FOUND (exit $status): $(grep -m1 -E 'ERROR:|runtime error:|invariant broken|SUMMARY' "$log" || true)"
        failed=1
    fi
    printf '%-24s %14s %8s  %s\n' "$t" "${runs:-?}" "$elapsed" "$result"
done

if (( failed )); then
    echo "findings: see the logs and the inputs under $work/findings/" >&2
    exit 1
fi
