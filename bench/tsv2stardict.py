#!/usr/bin/env python3
"""Converts a builder source (UTF-8 TSV: headword TAB article, with \\n, \\t and \\\\ escapes in the article) into a
StarDict 2.4.2 dictionary (.ifo, .idx, .dict), so that sdcv can be timed on the same entries as `sorbek-tool lookup`.

    usage: bench/tsv2stardict.py SOURCE.tsv OUTDIR BOOKNAME

The .idx is sorted as StarDict requires: ASCII-case-insensitive byte order, ties broken by plain byte order.
Articles are stored as plain text (sametypesequence=m)."""
import os
import struct
import sys


def unescape(article: bytes) -> bytes:
    out = bytearray()
    i = 0
    while i < len(article):
        c = article[i]
        if c == 0x5C and i + 1 < len(article):  # backslash
            nxt = article[i + 1]
            out += {ord('n'): b'\n', ord('t'): b'\t', ord('\\'): b'\\'}.get(nxt, bytes([c, nxt]))
            i += 2
        else:
            out.append(c)
            i += 1
    return bytes(out)


def ascii_fold(word: bytes) -> bytes:
    return word.translate(bytes.maketrans(b'ABCDEFGHIJKLMNOPQRSTUVWXYZ', b'abcdefghijklmnopqrstuvwxyz'))


def main() -> int:
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, outdir, name = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    entries = []
    with open(source, 'rb') as f:
        for line in f:
            line = line.rstrip(b'\r\n')
            if line.startswith(b'\xef\xbb\xbf'):
                line = line[3:]
            if not line or b'\t' not in line:
                continue
            word, article = line.split(b'\t', 1)
            entries.append((word, unescape(article)))
    entries.sort(key=lambda e: (ascii_fold(e[0]), e[0]))

    idx = bytearray()
    offset = 0
    with open(os.path.join(outdir, name + '.dict'), 'wb') as dict_file:
        for word, article in entries:
            dict_file.write(article)
            idx += word + b'\0' + struct.pack('>II', offset, len(article))
            offset += len(article)
    with open(os.path.join(outdir, name + '.idx'), 'wb') as f:
        f.write(idx)
    with open(os.path.join(outdir, name + '.ifo'), 'w', encoding='utf-8') as f:
        f.write("StarDict's dict ifo file\nversion=2.4.2\n")
        f.write(f'bookname={name}\nwordcount={len(entries)}\nidxfilesize={len(idx)}\nsametypesequence=m\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
