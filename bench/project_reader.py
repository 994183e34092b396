#!/usr/bin/env python3
"""Memory of reading a project: peak RSS of `quillane-cli open` on a project of N files, sound
and damaged at its very end (so the whole file is read before it is refused), against the file's
size. A reader that builds a document tree needs many times the file; a streaming one, the file
and the records. With --long-path: the time `open` takes on projects holding one path of 12, 25
and 50 MiB, which must grow in proportion to the path (a reader that parses a long token again
with every piece grows with its square).

    bench/project_reader.py [--files N] [--long-path] [--cli PATH]...
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

MARKER = "QWPJ1"


def scramble(xml):
    # The marker, then every UTF-16 unit XOR-ed with 0x5A and 0x3C in turn (ASCII text here).
    out = [MARKER]
    for i, ch in enumerate(xml):
        out.append(chr(ord(ch) ^ (0x5A if i % 2 == 0 else 0x3C)))
    body = "".join(out).encode("utf-8")
    return len(body).to_bytes(4, "little") + body


def project(files, damaged):
    parts = ['<?xml version="1.0" encoding="UTF-8"?><Project><Mode>0</Mode><Similarity>95'
             '</Similarity><DoNotCompareExt>False</DoNotCompareExt><ScanEqualExtOnly>False'
             '</ScanEqualExtOnly>']
    for g in range(files // 2):
        parts.append('<G ID="%d">' % (g + 1))
        for k in range(2):
            parts.append('<F FS="1" FN="/d%d/f%d" C="%d" S="1" CFD="1" FD="1" AFD="1" />'
                         % (g % 1000, 2 * g + k, k))
        parts.append('</G>')
    if damaged:
        parts.append('<G ID="0"></G>')  # refused only when the reader gets there
    parts.append('<Folders><Folder V="0">/</Folder></Folders></Project>')
    return scramble("".join(parts))


def long_path_project(mib):
    folder = "/" + ("d" * 200 + "/") * (mib * 2**20 // 201)
    xml = ('<?xml version="1.0" encoding="UTF-8"?><Project><Mode>0</Mode><Similarity>95'
           '</Similarity><DoNotCompareExt>False</DoNotCompareExt><ScanEqualExtOnly>False'
           '</ScanEqualExtOnly><G ID="1"><F FS="1" FN="%sa" C="0" S="1" CFD="1" FD="1" AFD="1" />'
           '<F FS="1" FN="/x/b" C="1" S="1" CFD="1" FD="1" AFD="1" /></G>'
           '<Folders><Folder V="0">/</Folder></Folders></Project>' % folder)
    return scramble(xml)


def long_paths(clis, tmp):
    print("%-40s %8s %10s %12s" % ("cli", "path MiB", "seconds", "s per MiB"))
    for mib in (12, 25, 50):
        path = os.path.join(tmp, "long-%d.qwpj" % mib)
        with open(path, "wb") as f:
            f.write(long_path_project(mib))
        for cli in clis:
            start = time.monotonic()
            r = subprocess.run([cli, "open", path], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            took = time.monotonic() - start
            print("%-40s %8d %10.2f %12.3f  (exit %d)"
                  % (cli[-40:], mib, took, took / mib, r.returncode))


def peak_rss_kib(argv):
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    return int(r.stderr.strip().splitlines()[-1]), r.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--files", type=int, default=400000)
    ap.add_argument("--long-path", action="store_true",
                    help="time projects holding one very long path instead")
    ap.add_argument("--cli", action="append",
                    help="quillane-cli to measure (repeatable; default build/src/cli/quillane-cli)")
    args = ap.parse_args()
    clis = args.cli or [os.path.join(os.path.dirname(__file__), "..", "build", "src", "cli",
                                     "quillane-cli")]
    with tempfile.TemporaryDirectory() as tmp:
        if args.long_path:
            long_paths(clis, tmp)
            return 0
        paths = {}
        for damaged in (False, True):
            path = os.path.join(tmp, "damaged.qwpj" if damaged else "sound.qwpj")
            with open(path, "wb") as f:
                f.write(project(args.files, damaged))
            paths[damaged] = path
        baseline = {}
        print("%-40s %-8s %10s %10s %8s" % ("cli", "project", "file MiB", "peak MiB", "ratio"))
        for cli in clis:
            base, _ = peak_rss_kib([cli, "--version"])
            for damaged, path in paths.items():
                size = os.path.getsize(path)
                peak, status = peak_rss_kib([cli, "open", path])
                ratio = (peak - base) * 1024 / size
                print("%-40s %-8s %10.1f %10.1f %8.2f  (exit %d)"
                      % (cli[-40:], "damaged" if damaged else "sound", size / 2**20,
                         peak / 1024, ratio, status))
    return 0


if __name__ == "__main__":
    sys.exit(main())
