// The text forms shared by the project file and the exports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillane {

// The double quote, ampersand, less-than and greater-than signs as entities; all else unchanged.
std::string EscapeXml(std::string_view text);

// A name or path as text that is valid UTF-8 and may stand in XML 1.0, losing nothing: bytes
// that are not valid UTF-8, control characters (tabs and line breaks included, which XML would
// turn into blanks in an attribute) and the non-characters U+FFFE and U+FFFF are written byte by
// byte as U+E000 followed by U+E100 + the byte; U+E000 itself is written twice. Every other
// name comes out unchanged.
std::string EncodeXmlText(std::string_view bytes);
// The bytes EncodeXmlText was given.
std::string DecodeXmlText(std::string_view text);

// A name or path as XML markup, for an attribute value or an element's text: EncodeXmlText and
// the four entities of EscapeXml, except that a tab, a line feed and a carriage return are
// written as the character references "&#9;", "&#10;" and "&#13;", which every XML reader turns
// back into the character (also in an attribute, where a plain one would become a blank). So a
// reader of another program sees the name the file system has; DecodeXmlText then changes
// nothing in it.
std::string XmlMarkup(std::string_view bytes);

}  // namespace quillane
