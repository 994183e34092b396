/*
 * Turns arbitrary name bytes into text that XML can carry, and back. EncodeXmlText and
 * DecodeXmlText are an inverse pair sharing the two escape constants below, so a change to either
 * constant or to the pairing must reach both. XmlMarkup builds on the encoder and EscapeXml; the
 * functions share no other state.
 */
#include "persistence/XmlText.h"

#include "engine/Text.h"

namespace quillane {

std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the ampersand of an entity just added is never escaped again.
  for (char c : text) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

constexpr uint32_t kEscape = 0xE000;
constexpr uint32_t kByteBase = 0xE100;

}  // namespace

std::string EncodeXmlText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(bytes, i, cp);
    bool allowed = n > 0 && cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF;
    if (allowed && cp == kEscape) {
      AppendUtf8(out, kEscape);
      AppendUtf8(out, kEscape);
    } else if (allowed) {
      out.append(bytes.substr(i, n));
    } else {
      // An undecodable position consumes one byte, so decoding resumes at the next; a refused
      // character escapes all its bytes. Byte 0xFF becomes U+E000 U+E1FF, and U+FFFE becomes three
      // such pairs.
      size_t count = n == 0 ? 1 : n;
      for (size_t k = 0; k < count; ++k) {
        AppendUtf8(out, kEscape);
        AppendUtf8(out, kByteBase + static_cast<unsigned char>(bytes[i + k]));
      }
      i += count;
      continue;
    }
    i += n;
  }
  return out;
}

std::string DecodeXmlText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) {  // not produced by EncodeXmlText; kept as it is
      out += text[i++];
      continue;
    }
    // A U+E000 at the end, or before anything but a second one or U+E100 to U+E1FF, falls through
    // and is kept.
    if (cp == kEscape && i + n < text.size()) {
      uint32_t next = 0;
      size_t m = DecodeUtf8(text, i + n, next);
      if (m > 0 && next == kEscape) {
        AppendUtf8(out, kEscape);
        i += n + m;
        continue;
      }
      if (m > 0 && next >= kByteBase && next < kByteBase + 256) {
        out += static_cast<char>(next - kByteBase);
        i += n + m;
        continue;
      }
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string XmlMarkup(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Tabs and line breaks are single bytes that are never part of a longer UTF-8 sequence, so
  // the runs between them encode as they would in one piece.
  size_t start = 0;
  // The extra pass at i == size writes the last run, which may be empty.
  for (size_t i = 0; i <= bytes.size(); ++i) {
    const bool end = i == bytes.size();
    if (!end && bytes[i] != '\t' && bytes[i] != '\n' && bytes[i] != '\r') continue;
    out += EscapeXml(EncodeXmlText(bytes.substr(start, i - start)));
    if (!end) out += bytes[i] == '\t' ? "&#9;" : bytes[i] == '\n' ? "&#10;" : "&#13;";
    start = i + 1;
  }
  return out;
}

}  // namespace quillane
