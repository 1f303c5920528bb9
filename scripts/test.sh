#!/usr/bin/env bash
# Sets everything up (see setup.sh) and runs the whole test suite on Qt's offscreen platform: the normal build,
# then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, then every fuzz target for a
# short budget (SORBEK_FUZZ_SECONDS, 15 s each by default). --quick runs the normal build's suite only.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen

quick=0
[ "${1:-}" = "--quick" ] && { quick=1; shift; }

echo "== test suite"
(cd "$BUILD" && ctest --output-on-failure -j2 "$@")
count() { (cd "$1" && ctest -N "${@:2}" | grep -c "Test *#"); }
passed=$(count "$BUILD" "$@")
if [ $quick = 1 ]; then echo "total: $passed passed, 0 failed"; exit 0; fi

echo "== test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_BUILD="${SORBEK_ASAN_BUILD_DIR:-$ROOT/build-asan}"
cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORBEK_SANITIZE=ON -DSORBEK_BUILD_BENCH=OFF
cmake --build "$ASAN_BUILD" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export SORBEK_SOAK_SCALE=0.05
(cd "$ASAN_BUILD" && ctest --output-on-failure -j2 "$@")
passed=$((passed + $(count "$ASAN_BUILD" "$@")))
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS SORBEK_SOAK_SCALE

echo "== fuzzing, ${SORBEK_FUZZ_SECONDS:-15} s per target"
"$ROOT/fuzz/run.sh" "${SORBEK_FUZZ_SECONDS:-15}" "${SORBEK_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
passed=$((passed + $(grep -c '^sorbek_add_fuzzer(' "$ROOT/fuzz/CMakeLists.txt" || true)))
# Every step above stops the script on a failure, so reaching here means all of them passed.
echo "total: $passed passed, 0 failed"
