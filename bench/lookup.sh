#!/usr/bin/env bash
# Keystroke and translate timings in the real main window on a store of N entries per table.
#   usage: bench/lookup.sh N [WORDS] [TRANSLATIONS]    (see bench_lookup.cpp)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

N="${1:?usage: bench/lookup.sh N [WORDS] [TRANSLATIONS]}"
shift
bench_build sorbek-bench-lookup sorbek-tool sorbek-gendict
bench_prepare "$N"
# The data directory stands in for the program's directory: the language files sit there as beside the program.
cp "$BUILD/data/ENU.txt" "$BUILD/data/RUS.txt" "$BENCH_DATA/"
QT_QPA_PLATFORM=offscreen "$BUILD/bench/sorbek-bench-lookup" "$BENCH_DATA" "$@" 2> >(grep -v XDG_RUNTIME_DIR >&2)
