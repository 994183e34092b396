// How this system spells paths: the separator, what a root looks like, and whether letter case
// tells two paths apart. The core builds and compares paths only through these.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillane {

class PathStyle {
 public:
  enum class Kind { Posix, Windows };
  explicit constexpr PathStyle(Kind kind) : kind_(kind) {}

  Kind GetKind() const { return kind_; }
  // The separator the program writes.
  char Separator() const { return kind_ == Kind::Windows ? '\\' : '/'; }
  // Windows reads "/" as a separator too.
  bool IsSeparator(char c) const { return c == '/' || (kind_ == Kind::Windows && c == '\\'); }
  bool IgnoresCase() const { return kind_ == Kind::Windows; }

  // The length of the root that starts path: "/" on POSIX; "C:\" (or "C:"), "\\server\share\"
  // (or without the last separator) on Windows. 0 for a relative path; on Windows a path that
  // starts with one separator has no drive and counts as relative.
  size_t RootLength(std::string_view path) const;
  bool IsAbsolute(std::string_view path) const { return RootLength(path) > 0; }

  // The position of the last separator, or npos.
  size_t LastSeparator(std::string_view path) const;
  bool EndsWithSeparator(std::string_view path) const {
    return !path.empty() && IsSeparator(path.back());
  }

  // Paths compare byte for byte on POSIX; on Windows without regard to letter case and to which
  // separator spells them.
  bool Equal(std::string_view a, std::string_view b) const;
  bool StartsWith(std::string_view path, std::string_view prefix) const;

 private:
  Kind kind_;
};

inline constexpr PathStyle kPosixPaths{PathStyle::Kind::Posix};
inline constexpr PathStyle kWindowsPaths{PathStyle::Kind::Windows};

// The style of the system the program runs on; the platform's implementation defines it.
const PathStyle& NativePathStyle();

}  // namespace quillane
