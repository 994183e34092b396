/*
 * Picks a viewer for a file through a chain of tests in which the first match wins. Signs in the
 * bytes come first, then what the extension promises, then the office types, and last a guess
 * between text and hex. The order carries meaning: moving a test changes the answer for files that
 * satisfy more than one.
 */
#include "gui/preview/PreviewKind.h"

#include <QImageReader>
#include <QMimeDatabase>

#include "gui/common/Text.h"
#include "gui/preview/FileDevice.h"

namespace quillane {
namespace {

constexpr qint64 kSniffBytes = 8192;

// Inheritance covers the named type itself and types derived from it.
bool Inherits(const QMimeType& type, const char* name) {
  return type.isValid() && type.inherits(QString::fromLatin1(name));
}

bool IsOfficeDocument(const QMimeType& type) {
  static const char* const kOffice[] = {
      "application/msword",
      "application/vnd.ms-excel",
      "application/vnd.ms-powerpoint",
      "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
      "application/vnd.openxmlformats-officedocument.presentationml.presentation",
      "application/vnd.oasis.opendocument.text",
      "application/vnd.oasis.opendocument.spreadsheet",
      "application/vnd.oasis.opendocument.presentation",
      "application/rtf",
  };
  for (const char* name : kOffice)
    if (Inherits(type, name)) return true;
  // The macro-enabled and template forms of the formats above.
  const QString name = type.name();
  return name.startsWith(QLatin1String("application/vnd.ms-word")) ||
         name.startsWith(QLatin1String("application/vnd.ms-excel")) ||
         name.startsWith(QLatin1String("application/vnd.ms-powerpoint"));
}

bool IsMedia(const QMimeType& type) {
  const QString name = type.name();
  return name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/"));
}

// Text when the first bytes hold no NUL and hardly any control characters other than blanks and
// line breaks; bytes of 0x80 and above count as text (UTF-8, Latin-1).
bool LooksLikeText(const QByteArray& head) {
  qsizetype controls = 0;
  for (char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) return false;
    // Escape (0x1B) is let through along with the blanks, so text with terminal colour codes still
    // counts as text.
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' &&
        byte != 0x1B)
      ++controls;
  }
  // At most one control character in a hundred: a full head of 8192 bytes may hold 81 (8100 <=
  // 8192) but not 82 (8200).
  return controls * 100 <= head.size();
}

}  // namespace

PreviewChoice ChoosePreview(Env& env, const std::string& path, bool office_documents) {
  PreviewChoice choice;
  FileDevice file(env, path);
  // A file that cannot be opened keeps the default kind, Missing.
  if (file.Error() != 0) return choice;
  const QMimeDatabase types;
  const QString name = PathText(path);
  const QMimeType by_name = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
  // peek leaves the read position at the start for the readers that follow.
  const QByteArray head = file.peek(kSniffBytes);
  const QMimeType by_content = types.mimeTypeForData(head);
  const QMimeType both = types.mimeTypeForFileNameAndData(name, &file);
  // Fills the shared choice and returns it, so each test below can end the function in one
  // statement.
  auto take = [&](PreviewKind kind, const QMimeType& type) {
    choice.kind = kind;
    choice.mime_type = type.name();
    choice.type_name = type.comment();
    return choice;
  };
  if (file.size() == 0) return take(PreviewKind::Invalid, both);

  // Tested before the image readers, so a PDF stays a PDF even where an image plugin can read one.
  if (head.startsWith("%PDF-")) return take(PreviewKind::Pdf, types.mimeTypeForName(QStringLiteral("application/pdf")));
  {
    QImageReader reader(&file);
    // The reader goes by the bytes, not by a format hint; this is what makes a PNG named .txt an
    // image.
    reader.setDecideFormatFromContent(true);
    // Bytes known as sound or video are kept from the image readers. When the content type is just
    // the generic default, the type found with the help of the name is reported instead.
    if (reader.canRead() && !IsMedia(by_content))
      return take(PreviewKind::Image, by_content.isDefault() ? both : by_content);
  }
  file.seek(0);
  // Comes before the damaged-file test, so a film named .jpg is played, not called invalid.
  if (IsMedia(by_content)) return take(PreviewKind::Media, by_content);

  // The name promises a picture or a PDF that the bytes are not: a damaged file.
  const bool readable_picture =
      QImageReader::supportedMimeTypes().contains(by_name.name().toLatin1());
  if ((readable_picture && !IsMedia(by_name)) || Inherits(by_name, "application/pdf"))
    return take(PreviewKind::Invalid, by_name);
  // Only the name speaks for media here, so the player has the last word: if it fails,
  // PreviewWidget shows the invalid message.
  if (IsMedia(by_name)) return take(PreviewKind::Media, by_name);
  // Must precede the text test: an RTF file is made of plain characters and would pass as text.
  if (IsOfficeDocument(both) || IsOfficeDocument(by_name))
    return take(office_documents ? PreviewKind::Document : PreviewKind::Hex, both);
  if (LooksLikeText(head)) return take(PreviewKind::Text, both);
  return take(PreviewKind::Hex, both);
}

}  // namespace quillane
