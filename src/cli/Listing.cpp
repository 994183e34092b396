#include "cli/Listing.h"

#include <algorithm>

#include "engine/NumberText.h"
#include "engine/Text.h"
#include "platform/PathStyle.h"

namespace quillane {

namespace {

// Whether EscapeControl leaves the text as it is (most paths).
bool Plain(std::string_view text, bool escape_backslash) {
  return std::none_of(text.begin(), text.end(), [&](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F || (c == '\\' && escape_backslash);
  });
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
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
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
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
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
    } else if (cp < 0x20 || cp == 0x7F) {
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

void PrintHuman(const ScanResult& results, bool omit_first, std::FILE* out) {
  const bool escape_backslash = EscapesBackslash();
  bool first = true;
  for (const auto& group : results.groups) {
    if (group->Count() == 0) continue;
    if (!first) std::fputc('\n', out);
    first = false;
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
    for (size_t i = omit_first ? 1 : 0; i < group->Count(); ++i) {
      const FileRecord* r = group->items[i];
      if (r->Marked()) std::fputc('*', out);
      // The path is escaped a character at a time: its folder and name may go apart.
      PutEscaped(r->Folder(), escape_backslash, out);
      PutEscaped(r->Name(), escape_backslash, out);
      std::fputc('\n', out);
    }
  }
}

void PrintNul(const ScanResult& results, bool omit_first, std::FILE* out) {
  bool first = true;
  for (const auto& group : results.groups) {
    if (group->Count() == 0) continue;
    if (!first) std::fputc('\0', out);  // the empty entry between groups
    first = false;
    for (size_t i = omit_first ? 1 : 0; i < group->Count(); ++i) {
      const std::string_view folder = group->items[i]->Folder(), name = group->items[i]->Name();
      std::fwrite(folder.data(), 1, folder.size(), out);
      std::fwrite(name.data(), 1, name.size(), out);
      std::fputc('\0', out);
    }
  }
}

void PrintJson(const ScanResult& results, bool omit_first, std::FILE* out) {
  std::fputs("{\"groups\":[", out);
  bool first = true;
  for (const auto& group : results.groups) {
    if (group->Count() == 0) continue;
    std::fputs(first ? "\n" : ",\n", out);
    first = false;
    std::fprintf(out, "{\"group\":%d,\"files\":[", group->number);
    for (size_t i = omit_first ? 1 : 0; i < group->Count(); ++i) {
      const FileRecord* r = group->items[i];
      std::string file =
          "{\"path\":" + JsonString(r->FullPath()) + ",\"size\":" + std::to_string(r->size) +
          ",\"marked\":" + (r->Marked() ? "true" : "false") + ",\"mark\":\"" + MarkName(r->mark) +
          "\",\"similarity\":" + FormatFloatDot(r->similarity) + "}";
      if (i > (omit_first ? 1u : 0u)) std::fputc(',', out);
      std::fputs(file.c_str(), out);
    }
    std::fputs("]}", out);
  }
  std::fputs("\n]}\n", out);
}

}  // namespace

void PrintGroups(const ScanResult& results, Listing listing, bool omit_first, std::FILE* out) {
  switch (listing) {
    case Listing::Human:
      PrintHuman(results, omit_first, out);
      break;
    case Listing::Print0:
      PrintNul(results, omit_first, out);
      break;
    case Listing::Json:
      PrintJson(results, omit_first, out);
      break;
  }
  std::fflush(out);
}

void PrintTotals(const ScanResult& results, std::string_view groups_word, std::FILE* err) {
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
