#!/usr/bin/env python3
"""A corpus for the similar-content method: families of files of 64 KiB - 4 MiB, each original
with near-copies (1 % of bytes changed at scattered places, a run of bytes inserted, the end cut
off), plus unrelated files of similar sizes.

    make_similar.py ROOT [FAMILIES]      (default 60 families, about 300 files)
"""
import os
import random
import sys

root = sys.argv[1]
families = int(sys.argv[2]) if len(sys.argv) > 2 else 60
marker = os.path.join(root, "complete-%d" % families)
if os.path.exists(marker):
    sys.exit(0)
rng = random.Random(7)
tree = os.path.join(root, "tree")
os.makedirs(tree, exist_ok=True)


def write(name, data):
    with open(os.path.join(tree, name), "wb") as f:
        f.write(data)


for fam in range(families):
    size = rng.choice([65536, 131072, 262144, 524288, 1048576, 2097152, 4194304])
    size = int(size * rng.uniform(0.9, 1.0))
    base = bytearray(rng.randbytes(size))
    write("f%03d_original.bin" % fam, base)
    scattered = bytearray(base)
    for _ in range(size // 100):
        p = rng.randrange(size)
        scattered[p] ^= 0x5A
    write("f%03d_scattered.bin" % fam, scattered)
    at = rng.randrange(size)
    write("f%03d_inserted.bin" % fam, base[:at] + rng.randbytes(200) + base[at:])
    write("f%03d_truncated.bin" % fam, base[: size - size // 40])
    write("f%03d_unrelated.bin" % fam, rng.randbytes(size))
open(marker, "w").close()
