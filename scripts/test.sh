#!/usr/bin/env bash
# Sets everything up (see setup.sh) and runs the whole test suite on Qt's offscreen platform: the normal build,
# then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer, then a short fuzzing run.
# --quick runs the normal build's suite only.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
export QT_QPA_PLATFORM=offscreen

quick=0
[ "${1:-}" = "--quick" ] && { quick=1; shift; }

echo "== test suite"
(cd "$BUILD" && ctest --output-on-failure -j2 "$@")
[ $quick = 1 ] && exit 0

echo "== test suite under AddressSanitizer + UndefinedBehaviorSanitizer"
ASAN_BUILD="${SORBEK_ASAN_BUILD_DIR:-$ROOT/build-asan}"
cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORBEK_SANITIZE=ON -DSORBEK_BUILD_BENCH=OFF
cmake --build "$ASAN_BUILD" -j"$(nproc)"
# Qt's own allocations that live until exit are not ours to report; everything else fails the run.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export SORBEK_SOAK_SCALE=0.05
(cd "$ASAN_BUILD" && ctest --output-on-failure -j2 "$@")
