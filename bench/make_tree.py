#!/usr/bin/env python3
"""Creates a tree of empty files for the walk benchmark: N files in 1024 folders (32 x 32) under
ROOT/tree, named like camera pictures and documents so that names have realistic lengths.

    make_tree.py ROOT [N]        (N defaults to 1,000,000)
"""
import os
import sys

root = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
stems = ["IMG_%06d.jpg", "Document %d - final.docx", "track%05d.mp3", "report_%d_v2.pdf",
         "DSC%05d.JPG", "notes-%d.txt"]
marker = os.path.join(root, "complete-%d" % count)
if os.path.exists(marker):
    sys.exit(0)
folders = [os.path.join(root, "tree", "d%02d" % a, "e%02d" % b) for a in range(32) for b in range(32)]
for f in folders:
    os.makedirs(f, exist_ok=True)
for i in range(count):
    path = os.path.join(folders[i % len(folders)], stems[i % len(stems)] % i)
    os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
open(marker, "w").close()
