// Small text helpers of the engine. Names and paths are kept as the raw bytes the file system
// gave (UTF-8 when valid), so that a name that is not valid UTF-8 survives the round trip.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// An immutable text shared by reference count. A folder's path is stored once and shared by all
// records found in that folder, which keeps a record small.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string_view text);
  SharedText(const SharedText& other) noexcept : block_(other.block_) { AddRef(); }
  SharedText(SharedText&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  SharedText& operator=(const SharedText& other) noexcept;
  SharedText& operator=(SharedText&& other) noexcept;
  ~SharedText() { Release(); }

  std::string_view View() const {
    return block_ == nullptr ? std::string_view() : std::string_view(Data(), block_->size);
  }
  size_t size() const { return block_ == nullptr ? 0 : block_->size; }
  bool empty() const { return size() == 0; }
  // True when both share one block (not merely equal text).
  bool SameBlock(const SharedText& other) const { return block_ == other.block_; }

 private:
  struct Block {
    std::atomic<uint32_t> refs;
    uint32_t size;
  };
  const char* Data() const { return reinterpret_cast<const char*>(block_ + 1); }
  void AddRef() const {
    if (block_ != nullptr) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  void Release();

  Block* block_ = nullptr;
};

// The length of the valid UTF-8 sequence at text[i] and its code point; 0 when the bytes there
// are not valid UTF-8 (overlong forms and surrogates included).
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t& code_point);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, uint32_t code_point);

// Number of UTF-16 code units the text takes. Bytes that are not valid UTF-8 count one unit each
// (they show as one replacement character).
size_t Utf16Length(std::string_view utf8);

// The text with invalid UTF-8 sequences replaced by U+FFFD, for display.
std::string ToDisplayText(std::string_view bytes);

// ASCII letters lowered, every other byte kept.
std::string LowerAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Splits at every "|" (only the bar separates; blanks inside an item are kept). An empty text
// gives an empty list.
std::vector<std::string> SplitBar(std::string_view text);

// The text without leading and trailing blanks and control characters.
std::string TrimBlanks(std::string_view text);

// Adds the system's separator when the text does not end with a separator.
std::string WithTrailingSeparator(std::string_view path);

}  // namespace quillane
