/*
 * Writes scan results to CSV and XML files and works through lists of such targets. Both formats
 * take one path: WriteAtomically creates the file, a lambda streams text into a ChunkedWriter, and
 * Finish flushes the rest and commits. A write error is held in the writer while the lambda runs
 * on, and comes out once, as the returned Status. ExportFiles sits on top, choosing a writer for
 * each target by its extension.
 */
#include "persistence/Export.h"

#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "engine/DateText.h"
#include "engine/NumberText.h"
#include "engine/Text.h"
#include "persistence/XmlText.h"
#include "platform/PathStyle.h"

namespace quillane {
namespace {

// Collects the text and hands it to the file in large pieces, so that a big result needs
// neither one huge buffer nor one write per line.
class ChunkedWriter {
 public:
  // The spare 4096 bytes take the piece that crosses the 1 MiB mark, as the flush comes only after
  // the append; a longer piece just makes the buffer grow.
  explicit ChunkedWriter(AtomicFile& file) : file_(file) { buffer_.reserve(kChunk + 4096); }
  ChunkedWriter& operator<<(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kChunk) Flush();
    return *this;
  }
  // To be called once, after the last text: it writes the buffered tail and commits. After a
  // failed append the commit is skipped and that first error returned; 0 means success.
  int Finish() {
    Flush();
    return error_ != 0 ? error_ : file_.Commit();
  }

 private:
  static constexpr size_t kChunk = 1 << 20;
  void Flush() {
    // After an error later text is dropped, yet the buffer is still cleared, so memory stays
    // bounded while the caller goes on writing.
    if (error_ == 0 && !buffer_.empty()) error_ = file_.Append(buffer_);
    buffer_.clear();
  }
  AtomicFile& file_;
  std::string buffer_;
  int error_ = 0;
};

// RFC 4180: a field holding a comma, a double quote or a line break is quoted, its quotes
// doubled. Every other field stays exactly as it is.
void AppendCsvField(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += '"';
  for (char c : text) {
    // The field a"b thus becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendNumber(std::string& out, int64_t value) {
  // The longest int64_t, the lowest negative one, takes 20 characters, so the conversion cannot
  // run out of room and its error is not looked at.
  char digits[24];
  const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
  out.append(digits, end);
}

// The body runs only when the file could be created. It has no way to report a failure of its own:
// only errors of creating, appending and committing reach the Status.
template <typename Body>
Status WriteAtomically(Env& env, const std::string& path, Body body) {
  std::unique_ptr<AtomicFile> file;
  int err = env.CreateAtomicFile(path, file);
  if (err == 0) {
    ChunkedWriter out(*file);
    body(out);
    err = out.Finish();
  }
  if (err != 0) return Status::FromErrno(err, "cannot write \"" + path + "\"");
  return {};
}

}  // namespace

Status ExportCsv(const ScanResult& results, DateKind date_kind, Env& env, const std::string& path) {
  return WriteAtomically(env, path, [&](ChunkedWriter& out) {
    out << "Checked, Line, FileName, Folder, FileSize, DateTime, Similarity, Group\r\n";
    int64_t line = 0;
    // Files of one group often share their date and similarity: their texts are made once for
    // a run of them. Each line is put together in one buffer.
    int32_t last_date = 0;
    std::string last_date_text;
    float last_similarity = 0;
    std::string last_similarity_text;
    std::string text;
    for (const auto& group : results.groups) {
      std::string number = std::to_string(group->number);
      for (const FileRecord* r : group->items) {
        const int32_t date = r->DateOf(date_kind);
        if (line == 0 || date != last_date) {
          last_date = date;
          last_date_text.clear();
          AppendCsvField(last_date_text, DateTimeText(env, date));
        }
        // Comparing the bits lets a run of equal NaN values reuse its text, and keeps 0 and -0
        // apart, which != would treat as the same.
        if (line == 0 || std::memcmp(&r->similarity, &last_similarity, sizeof(float)) != 0) {
          last_similarity = r->similarity;
          last_similarity_text = FormatFloatDot(r->similarity);
        }
        text.clear();
        // The fields follow the order of the header line above; a column added here needs its name
        // there.
        AppendNumber(text, MarkNumber(r->mark));
        text += ',';
        // Counts on across groups, so the first record of the file is 1 and the header is not
        // counted.
        AppendNumber(text, ++line);
        text += ',';
        AppendCsvField(text, r->Name());
        text += ',';
        AppendCsvField(text, r->Folder());
        text += ',';
        AppendNumber(text, r->size);
        text += ',';
        text += last_date_text;
        text += ',';
        text += last_similarity_text;
        text += ',';
        text += number;
        text += "\r\n";
        out << text;
      }
    }
  });
}

Status ExportXml(const ScanResult& results, DateKind date_kind, Env& env, const std::string& path) {
  return WriteAtomically(env, path, [&](ChunkedWriter& out) {
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Project>\r\n";
    for (const auto& group : results.groups) {
      out << "\t<G Number=\"" << std::to_string(group->number) << "\">\r\n";
      for (const FileRecord* r : group->items) {
        // A file name may hold characters with a meaning in XML, such as &, so the path passes
        // through XmlMarkup.
        out << "\t\t<File FileName=\"" << XmlMarkup(r->FullPath())
            << "\" FileSize=\"" << std::to_string(r->size) << "\" FileDate=\""
            << DateTimeText(env, r->DateOf(date_kind)) << "\" Similarity=\""
            << FormatFloatDot(r->similarity) << "\" Checked=\""
            << std::to_string(MarkNumber(r->mark)) << "\" />\r\n";
      }
      out << "\t</G>\r\n";
    }
    out << "</Project>";
  });
}

std::string ExpandDateTimeTags(Env& env, const std::string& name) {
  // The clock is read once, so both tags in a name stand for the same moment.
  CalendarTime now = env.LocalTime(env.NowUtc());
  std::string upper = name;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::string out = name;
  auto replace_all = [&](const std::string& tag, const std::string& value) {
    // Only an early exit: a lower-case tag passes this test, but the search in out is by exact
    // case and leaves it alone.
    if (upper.find(tag) == std::string::npos) return;
    // The search resumes behind the inserted value, so the replaced text is not scanned again.
    for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + value.size()))
      out.replace(at, tag.size(), value);
  };
  replace_all("{DATE}", FileNameDateText(now));
  replace_all("{TIME}", FileNameTimeText(now));
  return out;
}

Status ExportFiles(const ScanResult& results, DateKind date_kind, Env& env, const std::string& list,
                   const SaveProjectFunction& save_project) {
  std::vector<std::string> items;
  size_t start = 0;
  for (;;) {
    // Without a further semicolon the length is npos, which takes the rest of the list.
    size_t semicolon = list.find(';', start);
    items.push_back(
        list.substr(start, semicolon == std::string::npos ? semicolon : semicolon - start));
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  // A closing semicolon leaves a blank last item: "a.csv;b.xml;" splits into three and two remain.
  // An empty list gives one blank item, and so ends in success with nothing written.
  if (!items.empty() && TrimBlanks(items.back()).empty()) items.pop_back();
  for (const std::string& item : items) {
    // The extension is taken before the tags are expanded, and compared with case.
    size_t slash = NativePathStyle().LastSeparator(item);
    // A dot before the last separator belongs to a folder: with / as separator, "/out.d/list" has
    // its dot at 4 and the separator at 6, so there is no extension.
    size_t dot = item.rfind('.');
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                          ? std::string()
                          : item.substr(dot);
    std::string path = ExpandDateTimeTags(env, item);
    // Starts as success, so a target that matches no branch below is passed over and the loop goes
    // on.
    Status status;
    if (ext == ".csv")
      status = ExportCsv(results, date_kind, env, path);
    else if (ext == ".xml")
      status = ExportXml(results, date_kind, env, path);
    else if (ext == ".qwpj" && save_project)
      status = save_project(path);
    // Targets written before the failing one stay in place.
    if (!status.Ok()) return status;
  }
  return {};
}

}  // namespace quillane
