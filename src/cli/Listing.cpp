#include "cli/Listing.h"

#include <algorithm>

#include "actions/FileHelpers.h"
#include "engine/Text.h"
#include "persistence/XmlText.h"

namespace quillane {

std::string EscapeControl(std::string_view text) {
  static const char hex[] = "0123456789abcdef";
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
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  return out;
}

std::string JsonString(std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(bytes, i, cp);
    if (n == 0) {
      auto b = static_cast<unsigned char>(bytes[i]);
      out += "\\udc";
      out += hex[b >> 4];
      out += hex[b & 15];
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
      out += hex[cp >> 4];
      out += hex[cp & 15];
    } else {
      out.append(bytes.substr(i, n));
    }
    i += n;
  }
  return out + "\"";
}

namespace {

const char* MarkName(uint8_t state) {
  return state == 0 ? "none" : state == 1 ? "rule" : "user";
}

void PrintHuman(const TDFinder& finder, bool omitFirst, std::FILE* out) {
  bool first = true;
  for (const auto& group : finder.Groups) {
    if (group->Count() == 0) continue;
    if (!first) std::fputc('\n', out);
    first = false;
    int64_t total = 0;
    bool sameSize = true;
    for (const TDImage* r : group->Items) {
      total += r->Size;
      sameSize = sameSize && r->Size == group->Items.front()->Size;
    }
    if (sameSize)
      std::fprintf(out, "Group %d: %zu files of %s\n", group->Number, group->Count(),
                   FormatByteSize(group->Items.front()->Size).c_str());
    else
      std::fprintf(out, "Group %d: %zu files, %s in all\n", group->Number, group->Count(),
                   FormatByteSize(total).c_str());
    for (size_t i = omitFirst ? 1 : 0; i < group->Count(); ++i) {
      const TDImage* r = group->Items[i];
      std::string path = EscapeControl(r->FullPath());
      if (r->State != 0) std::fputc('*', out);
      std::fwrite(path.data(), 1, path.size(), out);
      std::fputc('\n', out);
    }
  }
}

void PrintNul(const TDFinder& finder, bool omitFirst, std::FILE* out) {
  bool first = true;
  for (const auto& group : finder.Groups) {
    if (group->Count() == 0) continue;
    if (!first) std::fputc('\0', out);  // the empty entry between groups
    first = false;
    for (size_t i = omitFirst ? 1 : 0; i < group->Count(); ++i) {
      std::string path = group->Items[i]->FullPath();
      std::fwrite(path.data(), 1, path.size(), out);
      std::fputc('\0', out);
    }
  }
}

void PrintJson(const TDFinder& finder, bool omitFirst, std::FILE* out) {
  std::fputs("{\"groups\":[", out);
  bool first = true;
  for (const auto& group : finder.Groups) {
    if (group->Count() == 0) continue;
    std::fputs(first ? "\n" : ",\n", out);
    first = false;
    std::fprintf(out, "{\"group\":%d,\"files\":[", group->Number);
    for (size_t i = omitFirst ? 1 : 0; i < group->Count(); ++i) {
      const TDImage* r = group->Items[i];
      std::string file =
          "{\"path\":" + JsonString(r->FullPath()) + ",\"size\":" + std::to_string(r->Size) +
          ",\"marked\":" + (r->State != 0 ? "true" : "false") + ",\"mark\":\"" +
          MarkName(r->State) + "\",\"similarity\":" + FormatFloatDot(r->Similarity) + "}";
      if (i > (omitFirst ? 1u : 0u)) std::fputc(',', out);
      std::fputs(file.c_str(), out);
    }
    std::fputs("]}", out);
  }
  std::fputs("\n]}\n", out);
}

}  // namespace

void PrintGroups(const TDFinder& finder, TListing listing, bool omitFirst, std::FILE* out) {
  switch (listing) {
    case TListing::Human:
      PrintHuman(finder, omitFirst, out);
      break;
    case TListing::Print0:
      PrintNul(finder, omitFirst, out);
      break;
    case TListing::Json:
      PrintJson(finder, omitFirst, out);
      break;
  }
  std::fflush(out);
}

int64_t FreeableBytes(const TDFinder& finder) {
  int64_t freeable = 0;
  for (const auto& group : finder.Groups) {
    if (group->Count() < 2) continue;
    int64_t total = 0, largest = 0;
    for (const TDImage* r : group->Items) {
      total += r->Size;
      largest = std::max(largest, r->Size);
    }
    freeable += total - largest;
  }
  return freeable;
}

}  // namespace quillane
