#!/bin/sh
# Runs a link command and drops from its messages exactly glibc's warning that a static executable would need
# glibc's shared libraries at run time for the named functions; every other message is passed on.
#   linkfilter.sh [--fatal] SYMBOL[,SYMBOL...] -- LINK COMMAND...
# GNU ld can only silence all of its warnings at once (--no-warnings); the warning comes from a section glibc
# attaches to each such function, with no switch of its own. --fatal: any other linker warning fails the link.
set -u
fatal=0
[ "$1" = --fatal ] && { fatal=1; shift; }
symbols=$1
shift
[ "$1" = -- ] && shift

messages=$(mktemp "${TMPDIR:-/tmp}/linkfilter.XXXXXX") || exit 1
trap 'rm -f "$messages"' EXIT
"$@" >"$messages" 2>&1
status=$?

# ld prints each as two lines: "ld: ARCHIVE(MEMBER): in function `F':" then "(.text+N): warning: Using 'SYM'
# in statically linked applications requires at runtime the shared libraries from the glibc version used for
# linking". The location line is held back until the next line shows whether it belongs to a dropped warning.
awk -v symbols="$symbols" -v fatal="$fatal" '
BEGIN { n = split(symbols, list, ","); for (i = 1; i <= n; i++) allowed[list[i]] = 1 }
function flush() { if (held != "") { print held; if (held ~ /warning:/) others = 1 }; held = "" }
{
    if (match($0, /warning: Using '\''[^'\'']*'\'' in statically linked applications requires at runtime the shared libraries from the glibc version used for linking$/)) {
        symbol = substr($0, RSTART + 16)
        symbol = substr(symbol, 1, index(symbol, "'\''") - 1)
        if (symbol in allowed) { held = ""; next }
    }
    flush()
    if ($0 ~ /: in function `/) { held = $0; next }
    print
    if ($0 ~ /warning:/) others = 1
}
END { flush(); exit (fatal && others) ? 3 : 0 }
' "$messages" >&2
filtered=$?
[ "$status" -ne 0 ] && exit "$status"
if [ "$filtered" -ne 0 ]; then
    echo "linkfilter.sh: the linker warned (see above); the build treats warnings as errors" >&2
    exit 1
fi
exit 0
