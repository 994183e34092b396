// Small files of every kind the preview tells apart, written by the tests themselves.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

#include "ScanFixtures.h"

namespace quillane {

inline QByteArray PngBytes(int width = 40, int height = 20) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A 40 x 20 JPEG whose EXIF orientation says it is to be turned a quarter (so it shows 20 x 40).
inline QByteArray TurnedJpegBytes() {
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  // APP1 "Exif": a big-endian TIFF header and one entry, Orientation (0x0112) = 6.
  const QByteArray tiff = QByteArray("MM\x00\x2a\x00\x00\x00\x08", 8) +
                          QByteArray("\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 14) +
                          QByteArray(4, '\0');
  const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
  QByteArray app1("\xFF\xE1", 2);
  const quint16 length = qToBigEndian<quint16>(static_cast<quint16>(body.size() + 2));
  app1.append(reinterpret_cast<const char*>(&length), 2);
  app1.append(body);
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

inline void WritePdf(const QString& path, int pages) {
  QPdfWriter writer(path);
  QPainter painter(&writer);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) writer.newPage();
    painter.drawText(200, 200, QStringLiteral("Page %1").arg(page));
  }
}

// A tenth of a second of silence: 8-bit mono PCM at 8 kHz.
inline QByteArray WavBytes() {
  const int samples = 800;
  QByteArray wav;
  auto u32 = [&](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char*>(&v), 2); };
  wav += "RIFF";
  u32(36 + samples);
  wav += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  u32(8000);
  u16(1);
  u16(8);
  wav += "data";
  u32(samples);
  wav += QByteArray(samples, '\x80');
  return wav;
}

inline QByteArray BinaryBytes() {
  QByteArray bytes;
  for (int i = 0; i < 4096; ++i) bytes.append(static_cast<char>(i % 256));
  return bytes;
}

}  // namespace quillane
