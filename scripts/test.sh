#!/usr/bin/env bash
# Sets everything up (see setup.sh) and runs the whole test suite on Qt's offscreen platform:
#   1. the format check: clang-format-14 with the project's .clang-format over every tracked C++ source;
#   2. the normal build, compiler warnings as errors, and its suite;
#   3. the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. every fuzz target for a fixed number of runs from a fixed seed (fuzz/test-runs.txt), so a failure
#      repeats on the next run.
# --quick: steps 1 and 2 only, without the soak test (ctest label "soak"). Further arguments go to ctest.
# The last line counts what actually ran: "total: N passed, N failed, N skipped". Qt Test functions (each data
# row) as the test executables report them, ctest's verdict for a test that reports no totals (or dies after
# them), the format check as one check, each fuzz target as one, and a build that fails as one failure. The
# exit status is 0 only when nothing failed.
set -uo pipefail

quick=0
[ "${1:-}" = "--quick" ] && { quick=1; shift; }

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${SORBEK_BUILD_DIR:-$ROOT/build}"
export QT_QPA_PLATFORM=offscreen

passed=0 failed=0 skipped=0
finish() {
    echo "total: $passed passed, $failed failed, $skipped skipped"
    ((failed == 0)) || exit 1
    exit 0
}
step_failed() {
    echo "FAILED: $1" >&2
    failed=$((failed + 1))
}

# Adds the counts of a ctest run from its JUnit report (the output of each test is kept whole in it).
count_ctest() {
    local report=$1
    if [ ! -f "$report" ]; then
        step_failed "no test report at $report"
        return
    fi
    local p f s
    read -r p f s < <(awk '
        function finish() {
            if (!open) return
            if (totals) {
                P += tp; F += tf; S += ts
                if (status == "fail" && tf == 0) F++ # died or timed out after its totals
            } else if (status == "run") P++
            else if (status == "fail") F++
            else S++ # notrun, disabled
            open = 0
        }
        /<testcase / {
            finish()
            open = 1; totals = 0; tp = tf = ts = 0; status = ""
            if (match($0, /status="[a-z]*"/)) status = substr($0, RSTART + 8, RLENGTH - 9)
            if ($0 ~ /\/>[ \t]*$/) finish()
        }
        open && /Totals: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped/ {
            match($0, /Totals: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped/)
            split(substr($0, RSTART + 8, RLENGTH - 8), n, /[^0-9]+/)
            tp += n[1]; tf += n[2]; ts += n[3]; totals = 1
        }
        /<\/testcase>/ { finish() }
        END { finish(); print P + 0, F + 0, S + 0 }' "$report")
    passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
    echo "   $p passed, $f failed, $s skipped"
}

run_ctest() { # build-dir ctest-arguments...
    local dir=$1
    shift
    local report="$dir/Testing/sorbek-junit.xml"
    rm -f "$report"
    (cd "$dir" && ctest --output-on-failure -j2 --output-junit "$report" \
        --test-output-size-passed 10000000 --test-output-size-failed 10000000 "$@")
    count_ctest "$report"
}

echo "== format (clang-format-14)"
SORBEK_SETUP_PACKAGES_ONLY=1 bash "$ROOT/scripts/setup.sh" || { step_failed "set-up"; finish; }
mapfile -t sources < <(git -C "$ROOT" ls-files '*.cpp' '*.h')
if (cd "$ROOT" && clang-format-14 --dry-run --Werror "${sources[@]}"); then
    passed=$((passed + 1))
else
    step_failed "format: run clang-format-14 -i on the files named above"
fi

echo "== build and test suite"
if SORBEK_CMAKE_ARGS="-DSORBEK_WERROR=ON ${SORBEK_CMAKE_ARGS:-}" bash "$ROOT/scripts/setup.sh"; then
    if [ $quick = 1 ]; then
        run_ctest "$BUILD" -LE soak "$@"
    else
        run_ctest "$BUILD" "$@"
    fi
else
    step_failed "build"
fi
[ $quick = 1 ] && finish

echo "== test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_BUILD="${SORBEK_ASAN_BUILD_DIR:-$ROOT/build-asan}"
if cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORBEK_SANITIZE=ON -DSORBEK_WERROR=ON \
        -DSORBEK_BUILD_BENCH=OFF && cmake --build "$ASAN_BUILD" -j"$(nproc)"; then
    (
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
        export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
        export SORBEK_SOAK_SCALE=0.05
        unset LSAN_OPTIONS
        cd "$ASAN_BUILD" && rm -f Testing/sorbek-junit.xml &&
            ctest --output-on-failure -j2 --output-junit "$ASAN_BUILD/Testing/sorbek-junit.xml" \
                --test-output-size-passed 10000000 --test-output-size-failed 10000000 "$@"
    )
    count_ctest "$ASAN_BUILD/Testing/sorbek-junit.xml"
else
    step_failed "sanitizer build"
fi

echo "== fuzzing, fixed seed and run counts"
fuzz_log=$(mktemp "${TMPDIR:-/tmp}/sorbek-fuzz-table.XXXXXX")
SORBEK_FUZZ_CMAKE_ARGS="-DSORBEK_WERROR=ON" "$ROOT/fuzz/run.sh" --runs "${SORBEK_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}" |
    tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
# One table row per target that ran: "target executions seconds result".
fuzz_ok=$(awk '$4 == "ok"' "$fuzz_log" | wc -l)
fuzz_found=$(awk '$4 == "FOUND"' "$fuzz_log" | wc -l)
rm -f "$fuzz_log"
passed=$((passed + fuzz_ok)) failed=$((failed + fuzz_found))
if ((fuzz_status != 0 && fuzz_found == 0)); then
    step_failed "fuzzing (exit $fuzz_status before any target reported)"
fi
finish
