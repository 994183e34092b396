/*
 * Writes scan results to a C stream as text for people, NUL-separated paths or JSON, plus a
 * summary line. PrintGroups picks one of three printers; each walks the groups in order, passes
 * over empty ones before writing a separator, and asks Shown about each file. The filter hides
 * files, not groups, so a group with nothing left to show still gets its header, separator or JSON
 * object. The printers ignore the results of their writes, and PrintGroups checks the stream once
 * at the end.
 */
#include "cli/Listing.h"

#include <algorithm>

#include "engine/NumberText.h"
#include "engine/Text.h"
#include "platform/PathStyle.h"

namespace quillane {

namespace {

// Whether the bytes at i are a C1 control character in UTF-8 (U+0080 to U+009F: 0xC2 0x80-0x9F),
// which terminals obey as they obey C0 ones.
bool C1At(std::string_view text, size_t i) {
  // The casts are needed because char may be signed, and 0xC2 would then compare as -62. The
  // length test comes before the second byte is read, so a text ending in 0xC2 gives false.
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// Whether EscapeControl leaves the text as it is (most paths).
bool Plain(std::string_view text, bool escape_backslash) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // These conditions must cover everything EscapeControl rewrites, as it returns the text
    // untouched when this finds nothing. A new escape there needs a test here too.
    if (c < 0x20 || c == 0x7F || (c == '\\' && escape_backslash) || C1At(text, i)) return false;
  }
  return true;
}

bool EscapesBackslash() {
  return NativePathStyle().GetKind() == PathStyle::Kind::Posix;
}

// Writes EscapeControl(text) without making a copy of a plain text.
void PutEscaped(std::string_view text, bool escape_backslash, std::FILE* out) {
  if (Plain(text, escape_backslash)) {
    std::fwrite(text.data(), 1, text.size(), out);
    return;
  }
  const std::string escaped = EscapeControl(text);
  std::fwrite(escaped.data(), 1, escaped.size(), out);
}

}  // namespace

std::string EscapeControl(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  const bool escape_backslash = EscapesBackslash();
  if (Plain(text, escape_backslash)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  auto hex_escape = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    auto c = static_cast<unsigned char>(ch);
    // Tested before the switch, which sees single bytes and would let both halves through its
    // default case. The extra ++i takes the second byte, so the loop goes on after the pair.
    if (C1At(text, i)) {
      hex_escape(c);
      hex_escape(static_cast<unsigned char>(text[++i]));
      continue;
    }
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        // Where names can hold no control character the backslash only separates folders.
        out += escape_backslash ? "\\\\" : "\\";
        break;
      default:
        if (c < 0x20 || c == 0x7F)
          hex_escape(c);
        else
          out += ch;
    }
  }
  return out;
}

std::string JsonString(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(bytes, i, cp);
    if (n == 0) {
      auto b = static_cast<unsigned char>(bytes[i]);
      out += "\\udc";
      out += kHex[b >> 4];
      out += kHex[b & 15];
      ++i;
      continue;
    }
    if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp == '\n') {
      out += "\\n";
    } else if (cp == '\t') {
      out += "\\t";
    } else if (cp == '\r') {
      out += "\\r";
    } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      out += "\\u00";
      out += kHex[cp >> 4];
      out += kHex[cp & 15];
    } else {
      out.append(bytes.substr(i, n));
    }
    i += n;
  }
  return out + "\"";
}

// index must be below the group's file count. With both filters on, omit_kept changes nothing: the
// kept file is unmarked, or, when nothing is marked, every file has already been turned away.
bool Shown(const DuplicateGroup& group, size_t index, const ListingFilter& filter) {
  const FileRecord* r = group.items[index];
  if (filter.marked_only && !r->Marked()) return false;
  if (!filter.omit_kept) return true;
  // The choice is made over the whole group, not over the files shown. With A marked and B and C
  // unmarked, B is kept, so A and C are shown.
  const auto kept = std::find_if(group.items.begin(), group.items.end(),
                                 [](const FileRecord* m) { return !m->Marked(); });
  const bool any_marked = std::any_of(group.items.begin(), group.items.end(),
                                      [](const FileRecord* m) { return m->Marked(); });
  if (!any_marked) return index != 0;
  return kept == group.items.end() || *kept != r;
}

namespace {

const char* MarkName(Mark mark) {
  switch (mark) {
    case Mark::ByRule:
      return "rule";
    case Mark::ByUser:
      return "user";
    case Mark::None:
      break;
  }
  return "none";
}

void PrintHuman(const ScanResult& results, const ListingFilter& filter, std::FILE* out) {
  const bool escape_backslash = EscapesBackslash();
  bool first = true;
  for (const auto& group : results.groups) {
    if (group->Count() == 0) continue;
    if (!first) std::fputc('\n', out);
    first = false;
    // Count and sizes cover the whole group, hidden files included. Two files of 5 bytes each
    // print one size; 5 and 7 bytes print the total of 12 with "in all".
    int64_t total = 0;
    bool same_size = true;
    for (const FileRecord* r : group->items) {
      total += r->size;
      same_size = same_size && r->size == group->items.front()->size;
    }
    if (same_size)
      std::fprintf(out, "Group %d: %zu files of %s\n", group->number, group->Count(),
                   FormatByteSize(group->items.front()->size).c_str());
    else
      std::fprintf(out, "Group %d: %zu files, %s in all\n", group->number, group->Count(),
                   FormatByteSize(total).c_str());
    for (size_t i = 0; i < group->Count(); ++i) {
      if (!Shown(*group, i, filter)) continue;
      const FileRecord* r = group->items[i];
      if (r->Marked()) std::fputc('*', out);
      // The path is escaped a character at a time: its folder and name may go apart.
      PutEscaped(r->Folder(), escape_backslash, out);
      PutEscaped(r->Name(), escape_backslash, out);
      std::fputc('\n', out);
    }
  }
}

// Paths go out as raw bytes, since a path cannot hold a NUL. Groups {a, b} and {c} give a NUL b
// NUL NUL c NUL, so two NULs in a row mark the border.
void PrintNul(const ScanResult& results, const ListingFilter& filter, std::FILE* out) {
  bool first = true;
  for (const auto& group : results.groups) {
    if (group->Count() == 0) continue;
    if (!first) std::fputc('\0', out);  // the empty entry between groups
    first = false;
    for (size_t i = 0; i < group->Count(); ++i) {
      if (!Shown(*group, i, filter)) continue;
      const std::string_view folder = group->items[i]->Folder(), name = group->items[i]->Name();
      std::fwrite(folder.data(), 1, folder.size(), out);
      std::fwrite(name.data(), 1, name.size(), out);
      std::fputc('\0', out);
    }
  }
}

void PrintJson(const ScanResult& results, const ListingFilter& filter, std::FILE* out) {
  std::fputs("{\"groups\":[", out);
  bool first = true;
  for (const auto& group : results.groups) {
    if (group->Count() == 0) continue;
    std::fputs(first ? "\n" : ",\n", out);
    first = false;
    std::fprintf(out, "{\"group\":%d,\"files\":[", group->number);
    // The index cannot serve here, as the filter may hide file 0, and the first object shown must
    // have no comma before it.
    bool first_file = true;
    for (size_t i = 0; i < group->Count(); ++i) {
      if (!Shown(*group, i, filter)) continue;
      const FileRecord* r = group->items[i];
      // "shared" appears only when true, so a reader must take its absence as false. JsonString
      // escapes a NUL, so fputs below writes the object to its end.
      std::string file = "{\"path\":" + JsonString(r->FullPath()) +
                         ",\"size\":" + std::to_string(r->size) +
                         ",\"marked\":" + (r->Marked() ? "true" : "false") + ",\"mark\":\"" +
                         MarkName(r->mark) + "\",\"similarity\":" + FormatFloatDot(r->similarity) +
                         (r->shares_blocks ? ",\"shared\":true}" : "}");
      if (!first_file) std::fputc(',', out);
      first_file = false;
      std::fputs(file.c_str(), out);
    }
    std::fputs("]}", out);
  }
  std::fputs("\n]}\n", out);
}

}  // namespace

bool PrintGroups(const ScanResult& results, Listing listing, const ListingFilter& filter,
                 std::FILE* out) {
  switch (listing) {
    case Listing::Human:
      PrintHuman(results, filter, out);
      break;
    case Listing::Print0:
      PrintNul(results, filter, out);
      break;
    case Listing::Json:
      PrintJson(results, filter, out);
      break;
  }
  // The flush comes first because buffered text may fail only when it is pushed out. ferror then
  // also catches a write that failed earlier.
  return std::fflush(out) == 0 && std::ferror(out) == 0;
}

void PrintTotals(const ScanResult& results, std::string_view groups_word, std::FILE* err) {
  // The group count takes in empty groups, which the printers pass over.
  Totals totals = results.GetTotals();
  std::fprintf(err,
               "%zu %.*s, %lld duplicate files (%lld bytes); keeping one file per group would "
               "free %s.\n",
               results.groups.size(), static_cast<int>(groups_word.size()), groups_word.data(),
               static_cast<long long>(totals.total_count),
               static_cast<long long>(totals.total_size),
               FormatByteSize(results.FreeableBytes()).c_str());
}

}  // namespace quillane
