#!/usr/bin/env python3
"""Creates a small tree of a person's files with copies in it, for the screenshots and for trying
the program out:  make-demo-tree.py ROOT   (ROOT is emptied first)."""
import math
import os
import random
import shutil
import struct
import sys
import zlib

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


def png(width, height, pixel):
    """A PNG picture (RGB, 8 bits) whose colour at (x, y) is pixel(x, y)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def landscape(seed):
    """A sky, a sun and hills, different for each seed."""
    r = random.Random(seed)
    sun_x, sun_y, sun_r = r.randint(60, 260), r.randint(40, 90), r.randint(18, 30)
    phase, height = r.random() * 6.28, r.randint(120, 170)
    sky = (r.randint(70, 120), r.randint(140, 190), 235)

    def pixel(x, y):
        hill = height + 25 * math.sin(x / 37.0 + phase) + 12 * math.sin(x / 11.0)
        if y > hill:
            shade = min(1.0, (y - hill) / 90.0)
            return (int(60 - 30 * shade), int(150 - 60 * shade), int(60 - 30 * shade))
        if (x - sun_x) ** 2 + (y - sun_y) ** 2 < sun_r ** 2:
            return (255, 220, 90)
        t = y / 240.0
        return (int(sky[0] + 100 * t), int(sky[1] + 50 * t), sky[2])
    return png(320, 240, pixel)


def pdf(title, pages):
    """A PDF of a few pages of text in Helvetica."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for number, lines in enumerate(pages, 1):
        text = "BT /F1 24 Tf 72 760 Td (%s) Tj /F1 12 Tf" % title
        text += "".join(" 0 -%d Td (%s) Tj" % (40 if i == 0 else 18, line) for i, line in enumerate(lines))
        text += " ET 72 60 m 540 60 l S BT /F1 10 Tf 290 44 Td (Page %d) Tj ET" % number
        stream = text.encode("latin-1")
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        content = len(objects)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                       b"/Resources << /Font << /F1 3 0 R >> >> >>" % content)
        kids.append(len(objects))
    objects[1] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % k for k in kids), len(kids))
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


photos = {name: landscape(i) for i, name in
          enumerate(["IMG_0412.png", "IMG_0413.png", "IMG_0420.png", "IMG_0431.png", "IMG_0502.png"])}
for i, (name, data) in enumerate(photos.items()):
    write("Pictures/Holiday 2025/" + name, data, 200 + i)
for name in ["IMG_0412.png", "IMG_0413.png", "IMG_0420.png"]:
    write("Backup/Phone/" + name, photos[name], 30)
write("Desktop/IMG_0412 (copy).png", photos["IMG_0412.png"], 3)
write("Pictures/To sort/holiday-0502.png", photos["IMG_0502.png"], 12)

report = pdf("Quarterly report", [
    ["Sales rose in every region this quarter.", "North: 12 percent", "South: 9 percent",
     "East: 15 percent", "West: 7 percent"],
    ["Costs stayed within the plan.", "The next report is due in April."]])
write("Documents/Work/Quarterly report.pdf", report, 60)
write("Downloads/Quarterly report (1).pdf", report, 58)
write("Downloads/Quarterly report (2).pdf", report, 57)
song = blob(300_000)
write("Music/Album/03 - Morning.mp3", song, 400)
write("Backup/Music/03 - Morning.mp3", song, 100)
notes = b"Shopping: bread, apples, coffee\n"
write("Documents/notes.txt", notes, 5)
write("Documents/Old/notes.txt", notes, 300)
recipe = ("Apple cake\n\n200 g flour\n150 g sugar\n3 eggs\n4 apples\n\n"
          "Mix the flour, the sugar and the eggs; slice the apples on top and bake for "
          "45 minutes at 180 degrees.\n").encode()
write("Documents/Recipes/apple cake.txt", recipe, 40)
write("Backup/Documents/apple cake.txt", recipe, 35)
settings = blob(3_000)
write("Documents/Backup/settings.dat", settings, 90)
write("Backup/Documents/settings.dat", settings, 80)
for i in range(12):
    write("Documents/Letters/letter-%02d.odt" % i, blob(rng.randint(8_000, 20_000)), 20 + i)
