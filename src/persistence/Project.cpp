#include "persistence/Project.h"

#include <charconv>
#include <cmath>
#include <unordered_set>

#include "engine/NumberText.h"
#include "engine/Text.h"
#include "persistence/XmlText.h"

namespace quillane {
namespace {

// Appends the UTF-16 code units of UTF-8 text to out, XOR-ed alternately, the first with
// kScrambleOdd. The XOR is its own inverse, so this both scrambles and unscrambles. The
// constants are below 256, so a surrogate pair stays a pair and no other unit becomes one.
// False when the text is not valid UTF-8 and strict is set; otherwise such a byte becomes
// U+FFFD (never the case for the text a project is built from).
bool XorUnits(std::string_view text, std::string& out, bool strict) {
  size_t unit_index = 0;
  auto flip = [&](uint32_t unit) {
    return unit ^ (unit_index++ % 2 == 0 ? kScrambleOdd : kScrambleEven);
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

std::string ProjectXml(const ScanResult& results, const ScanOptions& options) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project>";
  x += "<Mode>" + std::to_string(static_cast<int>(options.method)) + "</Mode>";
  x += "<Similarity>" + FormatFloatDot(options.similarity) + "</Similarity>";
  x += std::string("<DoNotCompareExt>") + (options.ignore_extensions ? "True" : "False") +
       "</DoNotCompareExt>";
  x += std::string("<ScanEqualExtOnly>") + (options.same_extension_only ? "True" : "False") +
       "</ScanEqualExtOnly>";
  // Only a scan that looked into protected folders says so: acting on its files is then
  // confirmed as such. Every other project keeps the form it always had.
  if (!options.protect_system) x += "<ProtectSysFiles>False</ProtectSysFiles>";
  for (const auto& g : results.groups) {
    x += "<G ID=\"" + std::to_string(g->number) + "\">";
    for (const FileRecord* r : g->items) {
      x += "<F FS=\"" + std::to_string(r->size) + "\" FN=\"" +
           XmlMarkup(r->FullPath()) + "\" C=\"" +
           std::to_string(MarkNumber(r->mark)) + "\" S=\"" + FormatFloatDot(r->similarity) +
           "\" CFD=\"" + std::to_string(r->created) + "\" FD=\"" + std::to_string(r->modified) +
           "\" AFD=\"" + std::to_string(r->accessed) + "\" />";
    }
    x += "</G>";
  }
  x += "<Folders>";
  for (const ScanFolder& f : results.folders)
    x += "<Folder V=\"" + std::to_string(f.flags.Bits()) + "\">" +
         XmlMarkup(f.path) + "</Folder>";
  x += "</Folders></Project>";
  return x;
}

Status Project::SaveProject(const ScanResult& results, const ScanOptions& options, Env& env) {
  std::string body = ScrambleText(ProjectXml(results, options));
  auto n = static_cast<uint32_t>(body.size());
  std::string prefix(4, '\0');
  for (int i = 0; i < 4; ++i)
    prefix[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i) & 0xFF);
  std::unique_ptr<AtomicFile> file;
  int err = env.CreateAtomicFile(file_name, file);
  if (err == 0) err = file->Append(prefix);
  if (err == 0) err = file->Append(body);
  if (err == 0) err = file->Commit();
  if (err != 0) return Status::FromErrno(err, "cannot write \"" + file_name + "\"");
  is_modified = false;
  return {};
}

Status Project::SaveProjectAs(const std::string& path, const ScanResult& results,
                              const ScanOptions& options, Env& env) {
  file_name = path;
  return SaveProject(results, options, env);
}

}  // namespace quillane
