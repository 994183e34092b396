// The project file (".qwpj"): a scan result with its compare settings and folder list, as one
// line of XML that is scrambled and stored after a length prefix.
//
// On disk: 4 bytes, the little-endian byte count N of what follows; then N bytes of UTF-8: a
// 5-character marker and, for every UTF-16 code unit of the XML text, that unit XOR-ed with the
// first constant (1st, 3rd ... unit) or the second (2nd, 4th ...).
#pragma once

#include <string>
#include <string_view>

#include "engine/ScanOptions.h"
#include "engine/ScanResult.h"
#include "engine/Status.h"
#include "platform/Env.h"

namespace quillane {

// The scrambler's fixed constants.
inline constexpr char16_t kProjectMarker[5] = {u'Q', u'W', u'P', u'J', u'1'};
inline constexpr char16_t kScrambleOdd = 0x5A;
inline constexpr char16_t kScrambleEven = 0x3C;

// The one-line XML text of a result.
std::string ProjectXml(const ScanResult& results, const ScanOptions& options);
// The marker and the XOR-ed code units, as UTF-8 (the bytes that follow the length prefix).
std::string ScrambleText(std::string_view xml);
// The XML text back; false when the bytes are no scrambled text of this program.
bool UnscrambleText(std::string_view scrambled, std::string& xml);

class Project {
 public:
  static constexpr const char* kUntitled = "untitled.qwpj";

  bool is_modified = true;
  std::string file_name = kUntitled;

  // Writes the result to file_name through a temporary file, so a failed save leaves the
  // previous file whole; a failure says "cannot write "PATH": reason".
  Status SaveProject(const ScanResult& results, const ScanOptions& options, Env& env);
  Status SaveProjectAs(const std::string& path, const ScanResult& results,
                       const ScanOptions& options, Env& env);
};

// Reads a project file into results (records, groups with their numbers, folder list with
// flags, and where a listed link leads now) and its four compare options into options, with
// whether its scan protected the system's and the user's own folders (it did unless the project
// says otherwise). On failure the status names the problem
// (the system's text when the file cannot be read) and nothing has changed.
Status LoadProject(const std::string& path, Env& env, ScanResult& results, ScanOptions& options);
// The same from the file's bytes.
Status LoadProjectBytes(std::string_view bytes, ScanResult& results, ScanOptions& options);

}  // namespace quillane
