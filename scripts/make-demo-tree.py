#!/usr/bin/env python3
"""Creates a small tree of a person's files with copies in it, for the screenshots and for trying
the program out:  make-demo-tree.py ROOT   (ROOT is emptied first)."""
import os
import random
import shutil
import sys

root = sys.argv[1]
shutil.rmtree(root, ignore_errors=True)
rng = random.Random(2026)
when = 1765000000  # a fixed date, so that the pictures do not change from run to run


def write(path, content, age_days=0):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(content)
    t = when - age_days * 86400
    os.utime(full, (t, t))


def blob(size):
    return bytes(rng.getrandbits(8) for _ in range(size))


photos = {name: blob(rng.randint(40_000, 90_000)) for name in
          ["IMG_0412.jpg", "IMG_0413.jpg", "IMG_0420.jpg", "IMG_0431.jpg", "IMG_0502.jpg"]}
for i, (name, data) in enumerate(photos.items()):
    write("Pictures/Holiday 2025/" + name, data, 200 + i)
for name in ["IMG_0412.jpg", "IMG_0413.jpg", "IMG_0420.jpg"]:
    write("Backup/Phone/" + name, photos[name], 30)
write("Desktop/IMG_0412 (copy).jpg", photos["IMG_0412.jpg"], 3)
write("Pictures/To sort/holiday-0502.jpg", photos["IMG_0502.jpg"], 12)

report = blob(120_000)
write("Documents/Work/Quarterly report.pdf", report, 60)
write("Downloads/Quarterly report (1).pdf", report, 58)
write("Downloads/Quarterly report (2).pdf", report, 57)
song = blob(300_000)
write("Music/Album/03 - Morning.mp3", song, 400)
write("Backup/Music/03 - Morning.mp3", song, 100)
notes = b"Shopping: bread, apples, coffee\n"
write("Documents/notes.txt", notes, 5)
write("Documents/Old/notes.txt", notes, 300)
for i in range(12):
    write("Documents/Letters/letter-%02d.odt" % i, blob(rng.randint(8_000, 20_000)), 20 + i)
