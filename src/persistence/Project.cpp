#include "persistence/Project.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "engine/Text.h"
#include "persistence/XmlText.h"

namespace quillane {
namespace {

// Projects beyond this size are not read (a length prefix can claim up to 4 GiB).
constexpr size_t kMaxProjectSize = size_t{2} << 30;

// Appends the UTF-16 code units of UTF-8 text to out, XOR-ed alternately, the first with
// kScrambleOdd. The XOR is its own inverse, so this both scrambles and unscrambles. The
// constants are below 256, so a surrogate pair stays a pair and no other unit becomes one.
// False when the text is not valid UTF-8 and strict is set; otherwise such a byte becomes
// U+FFFD (never the case for the text a project is built from).
bool XorUnits(std::string_view text, std::string& out, bool strict) {
  size_t unitIndex = 0;
  auto flip = [&](uint32_t unit) {
    return unit ^ (unitIndex++ % 2 == 0 ? kScrambleOdd : kScrambleEven);
  };
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) {
      if (strict) return false;
      cp = 0xFFFD;
      n = 1;
    }
    i += n;
    if (cp >= 0x10000) {
      uint32_t v = cp - 0x10000;
      uint32_t high = flip(0xD800 + (v >> 10)), low = flip(0xDC00 + (v & 0x3FF));
      AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
    } else {
      AppendUtf8(out, flip(cp));
    }
  }
  return true;
}

}  // namespace

std::string ScrambleText(std::string_view xml) {
  std::string out;
  out.reserve(xml.size() + 8);
  for (char16_t m : kProjectMarker)
    AppendUtf8(out, m);
  XorUnits(xml, out, false);
  return out;
}

bool UnscrambleText(std::string_view scrambled, std::string& xml) {
  size_t i = 0;
  for (char16_t m : kProjectMarker) {
    uint32_t cp = 0;
    size_t n = i < scrambled.size() ? DecodeUtf8(scrambled, i, cp) : 0;
    if (n == 0 || cp != m) return false;
    i += n;
  }
  xml.clear();
  xml.reserve(scrambled.size());
  return XorUnits(scrambled.substr(i), xml, true);
}

std::string ProjectXml(const TDFinder& finder, const TSettings& settings) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project>";
  x += "<Mode>" + std::to_string(settings.FindMode) + "</Mode>";
  x += "<Similarity>" + FormatFloatDot(settings.Similarity) + "</Similarity>";
  x += std::string("<DoNotCompareExt>") + (settings.DoNotCompareExt ? "True" : "False") +
       "</DoNotCompareExt>";
  x += std::string("<ScanEqualExtOnly>") + (settings.ScanEqualExtOnly ? "True" : "False") +
       "</ScanEqualExtOnly>";
  for (const auto& g : finder.Groups) {
    x += "<G ID=\"" + std::to_string(g->Number) + "\">";
    for (const TDImage* r : g->Items) {
      x += "<F FS=\"" + std::to_string(r->Size) + "\" FN=\"" +
           EscapeXml(EncodeXmlText(r->FullPath())) + "\" C=\"" + std::to_string(r->State) +
           "\" S=\"" + FormatFloatDot(r->Similarity) + "\" CFD=\"" + std::to_string(r->Created) +
           "\" FD=\"" + std::to_string(r->Modified) + "\" AFD=\"" + std::to_string(r->Accessed) +
           "\" />";
    }
    x += "</G>";
  }
  x += "<Folders>";
  for (const TScanFolder& f : finder.Folders)
    x += "<Folder V=\"" + std::to_string(f.Flags) + "\">" + EscapeXml(EncodeXmlText(f.Path)) +
         "</Folder>";
  x += "</Folders></Project>";
  return x;
}

int TProject::SaveProject(const TDFinder& finder, const TSettings& settings, TEnv& env) {
  std::string body = ScrambleText(ProjectXml(finder, settings));
  auto n = static_cast<uint32_t>(body.size());
  std::string prefix(4, '\0');
  for (int i = 0; i < 4; ++i)
    prefix[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i) & 0xFF);
  std::unique_ptr<TAtomicFile> file;
  int err = env.CreateAtomicFile(FileName, file);
  if (err == 0) err = file->Append(prefix);
  if (err == 0) err = file->Append(body);
  if (err == 0) err = file->Commit();
  if (err == 0) IsModified = false;
  return err;
}

int TProject::SaveProjectAs(const std::string& path, const TDFinder& finder,
                            const TSettings& settings, TEnv& env) {
  FileName = path;
  return SaveProject(finder, settings, env);
}

namespace {

template <typename T>
bool ParseInt(std::string_view text, T& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty();
}

bool ParseFloat(std::string_view text, double& value) {
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty() &&
         std::isfinite(value);
}

bool ParseBool(std::string_view text, bool& value) {
  if (text == "True")
    value = true;
  else if (text == "False")
    value = false;
  else
    return false;
  return true;
}

}  // namespace

std::string LoadProjectBytes(std::string_view bytes, TDFinder& finder, TSettings& settings) {
  if (bytes.size() < 4) return "the file is too short to be a project";
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i)
    n = n << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
  if (n != bytes.size() - 4) return "the file's length does not match its length prefix";
  std::string xml;
  if (!UnscrambleText(bytes.substr(4), xml)) return "the file is not a project of this program";

  pugi::xml_document doc;
  pugi::xml_parse_result parsed =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) return std::string("the project's XML is broken: ") + parsed.description();
  pugi::xml_node root = doc.child("Project");
  if (!root) return "the project has no Project element";

  int mode = 0;
  double similarity = 0;
  bool doNotCompareExt = false, sameExtOnly = false;
  if (!ParseInt(std::string_view(root.child_value("Mode")), mode) || mode < 0 || mode > 3)
    return "the project's compare method is not valid";
  if (!ParseFloat(root.child_value("Similarity"), similarity) || similarity < 30 ||
      similarity > 100)
    return "the project's similarity is not valid";
  if (!ParseBool(root.child_value("DoNotCompareExt"), doNotCompareExt) ||
      !ParseBool(root.child_value("ScanEqualExtOnly"), sameExtOnly))
    return "the project's compare options are not valid";

  // Everything is built aside and handed over only when the whole file has been read.
  TDFinder loaded;
  std::unordered_set<std::string> paths;
  std::unordered_set<int32_t> numbers;
  for (pugi::xml_node g : root.children("G")) {
    auto group = std::make_unique<TDGroup>();
    if (!ParseInt(std::string_view(g.attribute("ID").value()), group->Number) || group->Number < 1)
      return "a group's number is not valid";
    if (!numbers.insert(group->Number).second) return "two groups have the same number";
    for (pugi::xml_node f : g.children("F")) {
      int64_t size = 0;
      int state = 0;
      double similarityOfFile = 0;
      int32_t created = 0, modified = 0, accessed = 0;
      std::string path = DecodeXmlText(f.attribute("FN").value());
      size_t slash = path.rfind('/');
      if (!ParseInt(std::string_view(f.attribute("FS").value()), size) || size < 0)
        return "a file's size is not valid";
      if (slash == std::string::npos || slash + 1 == path.size())
        return "a file's path is not valid";
      if (!ParseInt(std::string_view(f.attribute("C").value()), state) || state < 0 || state > 2)
        return "a file's mark is not valid";
      if (!ParseFloat(f.attribute("S").value(), similarityOfFile) || similarityOfFile < 0 ||
          similarityOfFile > 1)
        return "a file's similarity is not valid";
      if (!ParseInt(std::string_view(f.attribute("CFD").value()), created) ||
          !ParseInt(std::string_view(f.attribute("FD").value()), modified) ||
          !ParseInt(std::string_view(f.attribute("AFD").value()), accessed))
        return "a file's dates are not valid";
      if (!paths.insert(path).second) return "the project lists one file twice";
      TFileInfo info;
      info.Kind = TEntryKind::File;
      info.Size = size;
      auto record = std::make_unique<TDImage>(std::string_view(path).substr(0, slash + 1),
                                              std::string_view(path).substr(slash + 1), info);
      record->State = static_cast<uint8_t>(state);
      record->Similarity = static_cast<float>(similarityOfFile);
      record->Created = created;
      record->Modified = modified;
      record->Accessed = accessed;
      record->Ordinal = static_cast<uint32_t>(loaded.Files.size());
      record->Group = group.get();
      group->Items.push_back(record.get());
      loaded.Files.push_back(std::move(record));
    }
    loaded.Groups.push_back(std::move(group));
  }
  for (pugi::xml_node f : root.child("Folders").children("Folder")) {
    int32_t flags = 0;
    std::string path = DecodeXmlText(f.child_value());
    if (!ParseInt(std::string_view(f.attribute("V").value()), flags) || flags < 0 || flags > 3)
      return "a folder's flags are not valid";
    if (path.empty() || path[0] != '/') return "a folder's path is not valid";
    loaded.Folders.push_back({WithTrailingSlash(path), flags});
  }

  finder.Reset(false);
  finder.Groups = std::move(loaded.Groups);
  finder.Files = std::move(loaded.Files);
  finder.Folders = std::move(loaded.Folders);
  settings.FindMode = static_cast<uint8_t>(mode);
  settings.Similarity = static_cast<float>(similarity);
  settings.DoNotCompareExt = doNotCompareExt;
  settings.ScanEqualExtOnly = sameExtOnly;
  return "";
}

std::string LoadProject(const std::string& path, TEnv& env, TDFinder& finder, TSettings& settings) {
  std::string bytes;
  int err = env.ReadWholeFile(path, kMaxProjectSize + 4, bytes);
  if (err == EFBIG) return "the file is too large to be a project";
  if (err != 0) return ErrorText(err);
  return LoadProjectBytes(bytes, finder, settings);
}

}  // namespace quillane
