# Shared by the benchmark scripts (sourced): where the build and the generated data live, building the
# benchmark's targets, and preparing a store of N entries per table.
#   SORBEK_BUILD_DIR      the build directory (default: build/ in the repository, as scripts/setup.sh uses)
#   SORBEK_BENCH_NO_BUILD set to skip the cmake build step (use the binaries as they are)
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${SORBEK_BUILD_DIR:-$ROOT/build}"
JOBS="${SORBEK_BENCH_JOBS:-2}"
BENCH_BUILT_STORE=

# Configures the build directory when needed and builds the given targets.
bench_build() {
  [ -n "${SORBEK_BENCH_NO_BUILD:-}" ] && return 0
  if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORBEK_BUILD_BENCH=ON >/dev/null
  fi
  cmake --build "$BUILD" -j"$JOBS" --target "$@" >/dev/null
}

# Generates the sources of N entries per table and builds the store from them with the real builder; later
# calls reuse both, regenerating the sources when the generator is newer and rebuilding the store when the
# builder is. Sets BENCH_DATA to the directory (sources, DBase/sorbek.ADD, sorbek.key) and leaves the builder's
# report in $BENCH_DATA/builder.txt.
bench_prepare() {
  local n="$1"
  BENCH_DATA="$BUILD/bench-data/$n"
  local sources="$BENCH_DATA/.sources" store="$BENCH_DATA/.store"
  if [ ! -f "$sources" ] || [ "$BUILD/bench/sorbek-gendict" -nt "$sources" ]; then
    rm -rf "$BENCH_DATA"
    mkdir -p "$BENCH_DATA"
    echo "generating $n entries per table in $BENCH_DATA ..." >&2
    "$BUILD/bench/sorbek-gendict" "$n" "$BENCH_DATA"
    # Written out now, so that the write-back of half a gigabyte does not overlap a timing that follows.
    sync "$BENCH_DATA/tj-ru.tsv" "$BENCH_DATA/ru-tj.tsv"
    touch "$sources"
  fi
  if [ -f "$store" ] && [ "$store" -nt "$BUILD/tools/sorbek-tool" ]; then
    return 0
  fi
  echo "building the store of $n entries per table ..." >&2
  rm -rf "$BENCH_DATA/DBase" "$BENCH_DATA/sorbek.key" "$store"
  # Wall time and peak memory of the builder, besides its own report of rows and seconds.
  /usr/bin/time -f 'builder-wall-s %e\nbuilder-peak-rss-kb %M' -o "$BENCH_DATA/builder-time.txt" \
    "$BUILD/tools/sorbek-tool" build --tj-ru "$BENCH_DATA/tj-ru.tsv" --ru-tj "$BENCH_DATA/ru-tj.tsv" \
    --out "$BENCH_DATA/DBase" --key-file "$BENCH_DATA/sorbek.key" --lang 1 \
    >"$BENCH_DATA/builder-output.txt" 2>&1 || {
      cat "$BENCH_DATA/builder-output.txt" >&2
      echo "the builder failed" >&2
      return 1
    }
  {
    echo "builder: $n entries per table, load average $(cut -d' ' -f1-3 /proc/loadavg)"
    grep -v '%$' "$BENCH_DATA/builder-output.txt" | tail -n 3
    cat "$BENCH_DATA/builder-time.txt"
    echo "store-bytes $(stat -c %s "$BENCH_DATA/DBase/sorbek.ADD")"
  } >"$BENCH_DATA/builder.txt"
  touch "$store"
  BENCH_BUILT_STORE=1
}

# min, median and max of the numbers on standard input, one per line.
bench_spread() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "no samples"; exit 1 }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "min %s  median %s  max %s", v[1], m, v[NR] }'
}

# The Tajik–Russian entries of the prepared store in StarDict form, for the side-by-side runs with sdcv;
# made once per store. Sets STARDICT to the data directory sdcv is given (-2).
bench_stardict() {
  STARDICT="$BENCH_DATA/stardict"
  if [ ! -f "$STARDICT/dic/tjru/tjru.ifo" ]; then
    echo "converting tj-ru.tsv to StarDict form ..." >&2
    python3 "$ROOT/bench/tsv2stardict.py" "$BENCH_DATA/tj-ru.tsv" "$STARDICT/dic/tjru" tjru
  fi
}

# The program reads dezodadi.ini from its own directory (the real path, so a symlink would not do): copies
# PROGRAM into DIR with its language files and a settings file naming the prepared store.
bench_program_copy() {
  local program="$1" dir="$2"
  cp "$program" "$dir/sorbek"
  local langs
  shopt -s nullglob
  langs=("$(dirname "$program")"/*.txt)
  ((${#langs[@]})) || langs=("$BUILD/data/ENU.txt" "$BUILD/data/RUS.txt")
  cp "${langs[@]}" "$dir/"
  printf '[PATHES]\nDBF_PATH=%s/DBase/\n[STORE]\nKEY_FILE=%s/sorbek.key\n' "$BENCH_DATA" "$BENCH_DATA" \
    >"$dir/dezodadi.ini"
}
