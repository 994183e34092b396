// How a file is previewed, chosen by what the file holds first and by its name second: a PNG
// named .txt is an image, random bytes named .jpg are a damaged image ("Invalid file."), and a
// file no viewer knows is shown as hex.
#pragma once

#include <QString>
#include <string>

namespace quillane {

class Env;

enum class PreviewKind {
  Missing,   // gone, or not a regular file: nothing is shown
  Invalid,   // empty, or its name promises a picture or a document its bytes are not
  Image,     // a picture one of Qt's image readers reads
  Pdf,       // a PDF document
  Media,     // sound or video (played in the preview window only)
  Document,  // an office document: its icon and facts
  Text,
  Hex,
};

struct PreviewChoice {
  PreviewKind kind = PreviewKind::Missing;
  QString mime_type;  // the type the content and the name give, e.g. "image/png"
  QString type_name;  // that type described for people, e.g. "PNG image"
};

// office_documents: "PreviewOfficeFiles"; without it an office document is shown as hex.
PreviewChoice ChoosePreview(Env& env, const std::string& path, bool office_documents);

}  // namespace quillane
