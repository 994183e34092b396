// Reading a project file. The file is read, unscrambled and parsed (expat) piece by piece, so
// that a file damaged early is refused early and reading costs memory in proportion to the
// records the file describes, never a document tree many times the file's size, however the
// file was damaged. Everything is built aside and handed over only when the whole file is sound.
#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "engine/Text.h"
#include "persistence/Project.h"
#include "persistence/XmlText.h"
#include "platform/PathStyle.h"

namespace quillane {
namespace {

// Projects beyond this size are not read (a length prefix can claim up to 4 GiB).
constexpr size_t kMaxProjectSize = size_t{2} << 30;
// A project nests three elements deep; anything far deeper is no project.
constexpr size_t kMaxDepth = 16;
// The unscrambled XML is handed to the parser in pieces of this size.
constexpr size_t kPiece = 64 * 1024;
// A project file is read in chunks of this size.
constexpr size_t kReadChunk = 1 << 20;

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

// An absolute path that names one entry: no NUL (which would cut it short), no empty, "." or
// ".." component (which would lead elsewhere than it reads). A folder may end with a separator.
bool SoundPath(std::string_view path, bool folder) {
  const PathStyle& style = NativePathStyle();
  const size_t root = style.RootLength(path);
  if (root == 0 || path.find('\0') != std::string_view::npos) return false;
  if (folder && path.size() > root && style.EndsWithSeparator(path)) path.remove_suffix(1);
  if (path.size() == root) return folder;
  if (!style.IsSeparator(path[root - 1])) return false;  // "C:name" is relative to a drive
  for (size_t start = root; start <= path.size();) {
    size_t slash = start;
    while (slash < path.size() && !style.IsSeparator(path[slash]))
      ++slash;
    std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == path.size()) break;
    start = slash + 1;
  }
  return true;
}

// Where the scrambled bytes come from: appends the next ones to the buffer; 0 at the end, a
// negative error number when reading failed.
using ByteSource = std::function<int64_t(std::string& buffer)>;

// Undoes the scrambling a piece at a time: UTF-8 in, the XML's UTF-8 out. The bytes are taken
// from the source as they are needed, so that a file damaged early is refused early.
class Unscrambler {
 public:
  explicit Unscrambler(ByteSource source) : source_(std::move(source)) {}
  // False when the marker is missing.
  bool SkipMarker() {
    for (char16_t m : kProjectMarker) {
      uint32_t cp = 0;
      Fill();
      size_t n = pos_ < in_.size() ? DecodeUtf8(in_, pos_, cp) : 0;
      if (n == 0 || cp != m) return false;
      pos_ += n;
    }
    return true;
  }
  bool Done() {
    Fill();
    return pos_ >= in_.size();
  }
  // 0, or the error number of a failed read.
  int ReadError() const { return read_error_; }
  // Appends up to about limit bytes of XML to out; false when the text is no valid UTF-8 or the
  // bytes could not be read.
  bool Next(std::string& out, size_t limit) {
    out.clear();
    while (out.size() < limit) {
      Fill();
      if (pos_ >= in_.size()) break;
      uint32_t cp = 0;
      size_t n = DecodeUtf8(in_, pos_, cp);
      if (n == 0) return false;
      pos_ += n;
      if (cp >= 0x10000) {
        uint32_t v = cp - 0x10000;
        uint32_t high = Flip(0xD800 + (v >> 10)), low = Flip(0xDC00 + (v & 0x3FF));
        AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
      } else {
        AppendUtf8(out, Flip(cp));
      }
    }
    return read_error_ == 0;
  }

 private:
  // Keeps at least one whole UTF-8 sequence ahead, until the source ends.
  void Fill() {
    while (!ended_ && in_.size() - pos_ < 4) {
      in_.erase(0, pos_);
      pos_ = 0;
      const int64_t got = source_(in_);
      if (got < 0) read_error_ = static_cast<int>(-got);
      if (got <= 0) ended_ = true;
    }
  }
  uint32_t Flip(uint32_t unit) { return unit ^ (units_++ % 2 == 0 ? kScrambleOdd : kScrambleEven); }
  ByteSource source_;
  std::string in_;
  size_t pos_ = 0;
  bool ended_ = false;
  int read_error_ = 0;
  uint64_t units_ = 0;
};

// What the parser has read so far.
struct ProjectReading {
  XML_Parser parser = nullptr;
  std::string error;
  std::vector<std::string> open_elements;  // the names of the elements not yet closed
  std::string text;                        // character data of the element being read
  bool text_wanted = false;

  std::string mode_text, similarity_text, do_not_compare_ext_text, scan_equal_ext_only_text,
      protect_text = "True";
  bool has_mode = false, has_similarity = false, has_do_not_compare_ext = false,
       has_scan_equal_ext_only = false, has_protect = false;
  bool seen_folders = false, in_first_folders = false;
  int32_t folder_flags = 0;

  ScanResult loaded;
  std::unique_ptr<DuplicateGroup> group;  // the group being read
  std::vector<int32_t> numbers;
  SharedText last_folder;  // records of one folder share its text

  void Fail(const std::string& message) {
    if (error.empty()) error = message;
    XML_StopParser(parser, XML_FALSE);
  }
  void EndGroup() {
    if (group != nullptr && group->Count() > 0) loaded.groups.push_back(std::move(group));
    group.reset();
  }
  void AddFile(const XML_Char** attributes);
};

const char* Attribute(const XML_Char** attributes, const char* name) {
  for (size_t i = 0; attributes[i] != nullptr; i += 2)
    if (std::string_view(attributes[i]) == name) return attributes[i + 1];
  return "";
}

void ProjectReading::AddFile(const XML_Char** attributes) {
  int64_t size = 0;
  int state = 0;
  double similarity = 0;
  int32_t created = 0, modified = 0, accessed = 0;
  std::string path = DecodeXmlText(Attribute(attributes, "FN"));
  if (!ParseInt(std::string_view(Attribute(attributes, "FS")), size) || size < 0)
    return Fail("a file's size is not valid");
  if (!SoundPath(path, false)) return Fail("a file's path is not valid");
  if (!ParseInt(std::string_view(Attribute(attributes, "C")), state) || state < 0 || state > 2)
    return Fail("a file's mark is not valid");
  if (!ParseFloat(Attribute(attributes, "S"), similarity) || similarity < 0 || similarity > 1)
    return Fail("a file's similarity is not valid");
  if (!ParseInt(std::string_view(Attribute(attributes, "CFD")), created) ||
      !ParseInt(std::string_view(Attribute(attributes, "FD")), modified) ||
      !ParseInt(std::string_view(Attribute(attributes, "AFD")), accessed))
    return Fail("a file's dates are not valid");
  size_t slash = NativePathStyle().LastSeparator(path);
  std::string_view folder = std::string_view(path).substr(0, slash + 1);
  if (last_folder.View() != folder) last_folder = SharedText(folder);
  WalkEntry entry;
  entry.name = path.substr(slash + 1);
  entry.info.kind = EntryKind::File;
  entry.info.size = size;
  auto record = FileRecord::Make(last_folder, entry);
  record->mark = static_cast<Mark>(state);
  record->similarity = static_cast<float>(similarity);
  record->created = created;
  record->modified = modified;
  record->accessed = accessed;
  record->ordinal = static_cast<uint32_t>(loaded.files.size());
  record->group = group.get();
  group->items.push_back(record.get());
  loaded.files.push_back(std::move(record));
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto& r = *static_cast<ProjectReading*>(data);
  std::string_view element(name);
  const size_t depth = r.open_elements.size();  // of the parent
  if (depth >= kMaxDepth) return r.Fail("the project's XML nests too deep");
  if (depth == 0 && element != "Project") return r.Fail("the project has no Project element");
  r.text_wanted = false;
  if (depth == 1) {
    if (element == "G") {
      r.group = std::make_unique<DuplicateGroup>();
      if (!ParseInt(std::string_view(Attribute(attributes, "ID")), r.group->number) ||
          r.group->number < 1)
        return r.Fail("a group's number is not valid");
      r.numbers.push_back(r.group->number);
    } else if (element == "Folders") {
      r.in_first_folders = !r.seen_folders;
      r.seen_folders = true;
    } else {
      r.text_wanted = true;
      r.text.clear();
    }
  } else if (depth == 2 && r.open_elements[1] == "G" && element == "F") {
    r.AddFile(attributes);
  } else if (depth == 2 && r.open_elements[1] == "Folders" && r.in_first_folders &&
             element == "Folder") {
    if (!ParseInt(std::string_view(Attribute(attributes, "V")), r.folder_flags) ||
        r.folder_flags < 0 || r.folder_flags > 3)
      return r.Fail("a folder's flags are not valid");
    r.text_wanted = true;
    r.text.clear();
  }
  r.open_elements.emplace_back(element);
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
  auto& r = *static_cast<ProjectReading*>(data);
  if (r.open_elements.empty()) return;
  const std::string element = std::move(r.open_elements.back());
  r.open_elements.pop_back();
  const size_t depth = r.open_elements.size();
  if (depth == 1) {
    auto keep = [&](bool& has, std::string& value) {
      if (!has) value = r.text;  // the first one counts
      has = true;
    };
    if (element == "G") r.EndGroup();
    if (element == "Folders") r.in_first_folders = false;
    if (element == "Mode") keep(r.has_mode, r.mode_text);
    if (element == "Similarity") keep(r.has_similarity, r.similarity_text);
    if (element == "DoNotCompareExt") keep(r.has_do_not_compare_ext, r.do_not_compare_ext_text);
    if (element == "ScanEqualExtOnly") keep(r.has_scan_equal_ext_only, r.scan_equal_ext_only_text);
    if (element == "ProtectSysFiles") keep(r.has_protect, r.protect_text);
  } else if (depth == 2 && r.open_elements[1] == "Folders" && r.in_first_folders &&
             element == "Folder") {
    std::string path = DecodeXmlText(r.text);
    if (!SoundPath(path, true)) return r.Fail("a folder's path is not valid");
    r.loaded.folders.push_back(
        {WithTrailingSeparator(path), FolderFlags::FromBits(r.folder_flags)});
  }
  r.text_wanted = false;
}

void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  auto& r = *static_cast<ProjectReading*>(data);
  if (r.text_wanted) r.text.append(text, static_cast<size_t>(length));
}

// Entity declarations could make a small file expand without bound; a project never has any.
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<ProjectReading*>(data)->Fail("the project holds a document type declaration");
}

// Whether a file of this size may be a project by its first bytes (the length prefix and the
// marker): "" when it may, else why not. A file that is no project is refused on its head alone.
std::string CheckHead(std::string_view head, uint64_t size) {
  if (size < 4 || head.size() < 4) return "the file is too short to be a project";
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i)
    n = n << 8 | static_cast<unsigned char>(head[static_cast<size_t>(i)]);
  if (n != size - 4) return "the file's length does not match its length prefix";
  Unscrambler marker([rest = std::string(head.substr(4))](std::string& buffer) mutable {
    buffer += rest;
    const auto got = static_cast<int64_t>(rest.size());
    rest.clear();
    return got;
  });
  if (!marker.SkipMarker()) return "the file is not a project of this program";
  return "";
}

// The reading itself, of the bytes after the length prefix whose head CheckHead passed: "" when
// the project is sound and has been handed over, otherwise what is wrong with it.
std::string ReadProject(ByteSource source, ScanResult& results, ScanOptions& options) {
  Unscrambler unscrambler(std::move(source));
  if (!unscrambler.SkipMarker()) return "the file is not a project of this program";

  ProjectReading r;
  r.parser = XML_ParserCreate("UTF-8");
  if (r.parser == nullptr) return "out of memory";
  XML_SetUserData(r.parser, &r);
  XML_SetElementHandler(r.parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(r.parser, OnText);
  XML_SetStartDoctypeDeclHandler(r.parser, OnDoctype);
  std::string piece;
  bool last = false;
  // The pieces grow with what was read: expat reads a token that spans pieces again from its
  // start with every piece, so a huge attribute (a path of millions of bytes) in equal pieces
  // would cost the square of its length; in growing ones it costs a few times its length.
  size_t piece_size = kPiece, handed = 0;
  while (!last) {
    piece_size = std::max(kPiece, handed);
    if (!unscrambler.Next(piece, piece_size)) {
      XML_ParserFree(r.parser);
      if (unscrambler.ReadError() != 0) return ErrorText(unscrambler.ReadError());
      return "the file is not a project of this program";
    }
    last = unscrambler.Done();
    handed += piece.size();
    if (XML_Parse(r.parser, piece.data(), static_cast<int>(piece.size()), last ? 1 : 0) ==
        XML_STATUS_ERROR) {
      if (r.error.empty())
        r.error = std::string("the project's XML is broken: ") +
                  XML_ErrorString(XML_GetErrorCode(r.parser));
      break;
    }
  }
  XML_ParserFree(r.parser);
  if (!r.error.empty()) return r.error;

  int mode = 0;
  double similarity = 0;
  bool do_not_compare_ext = false, same_ext_only = false, protect = true;
  if (!ParseInt(std::string_view(r.mode_text), mode) || mode < 0 || mode > 3)
    return "the project's compare method is not valid";
  if (!ParseFloat(r.similarity_text, similarity) || similarity < 30 || similarity > 100)
    return "the project's similarity is not valid";
  if (!ParseBool(r.do_not_compare_ext_text, do_not_compare_ext) ||
      !ParseBool(r.scan_equal_ext_only_text, same_ext_only) ||
      !ParseBool(r.protect_text, protect))
    return "the project's compare options are not valid";
  std::sort(r.numbers.begin(), r.numbers.end());
  if (std::adjacent_find(r.numbers.begin(), r.numbers.end()) != r.numbers.end())
    return "two groups have the same number";
  // One file listed twice would be acted on twice; found by sorting, not by a set of copies.
  std::vector<const FileRecord*> by_path;
  by_path.reserve(r.loaded.files.size());
  for (const auto& f : r.loaded.files)
    by_path.push_back(f.get());
  auto key = [](const FileRecord* f) { return std::make_pair(f->Folder(), f->Name()); };
  std::sort(by_path.begin(), by_path.end(),
            [&](const FileRecord* a, const FileRecord* b) { return key(a) < key(b); });
  for (size_t i = 1; i < by_path.size(); ++i)
    if (key(by_path[i - 1]) == key(by_path[i])) return "the project lists one file twice";

  results.Reset(false);
  results.groups = std::move(r.loaded.groups);
  results.files = std::move(r.loaded.files);
  results.folders = std::move(r.loaded.folders);
  options.method = static_cast<CompareMethod>(mode);
  options.similarity = static_cast<float>(similarity);
  options.ignore_extensions = do_not_compare_ext;
  options.same_extension_only = same_ext_only;
  options.protect_system = protect;
  return "";
}

}  // namespace

Status LoadProjectBytes(std::string_view bytes, ScanResult& results, ScanOptions& options) {
  if (std::string wrong = CheckHead(bytes, bytes.size()); !wrong.empty())
    return Status::Error(wrong);
  std::string error = ReadProject(
      [rest = bytes.substr(4)](std::string& buffer) mutable {
        buffer += rest;
        const auto got = static_cast<int64_t>(rest.size());
        rest = {};
        return got;
      },
      results, options);
  if (!error.empty()) return Status::Error(error);
  return {};
}

Status LoadProject(const std::string& path, Env& env, ScanResult& results, ScanOptions& options) {
  std::unique_ptr<ReadableFile> file;
  FileInfo info;
  // A project named through a link is read where the link leads (files are opened without
  // following one).
  std::string real = path;
  if (env.CanonicalPath(path, real) != 0) real = path;
  int err = env.OpenForReading(real, file);
  if (err == 0) err = file->Info(info);
  if (err != 0) return Status::Error(ErrorText(err), err);
  const auto size = static_cast<uint64_t>(info.size);
  if (size > kMaxProjectSize + 4) return Status::Error("the file is too large to be a project", EFBIG);
  // The head first: a file that is no project is refused before the rest is read.
  std::string head(4 + 3 * std::size(kProjectMarker), '\0');
  int64_t got = file->ReadAt(0, head.data(), head.size());
  if (got < 0) return Status::Error(ErrorText(static_cast<int>(-got)), static_cast<int>(-got));
  head.resize(static_cast<size_t>(got));
  if (std::string wrong = CheckHead(head, size); !wrong.empty()) return Status::Error(wrong);

  // The rest is read as the parser takes it: a file damaged early costs no more than its head.
  file->AdviseSequential();
  uint64_t offset = 4;
  int read_error = 0;
  bool short_read = false;
  std::string error = ReadProject(
      [&](std::string& buffer) -> int64_t {
        if (offset >= size) return 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(size - offset, kReadChunk));
        const size_t had = buffer.size();
        buffer.resize(had + want);
        const int64_t n = file->ReadAt(static_cast<int64_t>(offset), buffer.data() + had, want);
        buffer.resize(had + static_cast<size_t>(std::max<int64_t>(n, 0)));
        if (n < 0) read_error = static_cast<int>(-n);
        if (n == 0) short_read = true;
        if (n > 0) offset += static_cast<uint64_t>(n);
        return n;
      },
      results, options);
  if (read_error != 0) return Status::Error(ErrorText(read_error), read_error);
  if (short_read) return Status::Error("the file's length does not match its length prefix");
  if (!error.empty()) return Status::Error(error);
  // A folder listed as a link was scanned as the folder it leads to, where its files are.
  ResolveFolderTargets(results.folders, env);
  return {};
}

}  // namespace quillane
