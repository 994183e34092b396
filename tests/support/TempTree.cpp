// The parts of the temporary trees that the standard library does alike on every system; the
// rest is in posix/ and win32/.
#include "support/TempTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/PathStyle.h"

namespace fs = std::filesystem;

namespace quillane::test {

// Turns the slash-separated names that tests use into the system's own spelling, and creates,
// links and reads files below a tree's root. The file methods pass each relative name through Path
// and then NativePath, and WriteSized hands generated bytes to Write.
std::string SystemPath(std::string_view posix_path) {
  const PathStyle& style = NativePathStyle();
  if (style.GetKind() == PathStyle::Kind::Posix) return std::string(posix_path);
  std::string path = "C:" + std::string(posix_path);
  for (char& c : path)
    if (c == '/') c = style.Separator();
  return path;
}

std::string SystemText(const std::string& text) {
  std::string out;
  size_t done = 0;
  // Starts at 1 because the test looks at the character before the slash.
  for (size_t at = 1; at < text.size(); ++at) {
    const bool starts_path =
        text[at] == '/' && std::string_view(",\">").find(text[at - 1]) != std::string_view::npos;
    // A slash inside a path already converted is skipped, such as the second one in ",/a>/b".
    if (at < done || !starts_path) continue;
    // In "<p>/a/b</p>" the path runs from 3 to 7; without an end mark it runs to the end of the
    // text.
    const size_t end = std::min(text.find_first_of(",\"<\r\n", at), text.size());
    out += text.substr(done, at - done);
    out += SystemPath(std::string_view(text).substr(at, end - at));
    done = end;
  }
  return out + text.substr(done);
}

std::string TempTree::Path(std::string_view relative) const {
  std::string path = root_ + std::string(relative);
  const char separator = NativePathStyle().Separator();
  for (size_t i = root_.size(); i < path.size(); ++i)
    if (path[i] == '/') path[i] = separator;
  return path;
}

void TempTree::Write(std::string_view relative, std::string_view content) const {
  fs::path p = NativePath(Path(relative));
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed open also leaves the stream in a failed state, so it is reported here.
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

void TempTree::WriteSized(std::string_view relative, size_t size, uint32_t seed) const {
  Write(relative, SeededBytes(size, seed));
}

void TempTree::Folder(std::string_view relative) const {
  fs::create_directories(NativePath(Path(relative)));
}

void TempTree::HardLink(std::string_view relative, std::string_view existing_relative) const {
  fs::path p = NativePath(Path(relative));
  fs::create_directories(p.parent_path());
  // The existing file comes first, the new name second.
  fs::create_hard_link(NativePath(Path(existing_relative)), p);
}

// A file that cannot be opened gives an empty string, not an exception.
std::string TempTree::Read(std::string_view relative) const {
  std::ifstream in(NativePath(Path(relative)), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string SeededBytes(size_t size, uint32_t seed) {
  std::string out(size, '\0');
  // The + 1 gives seed 0 the state 1; from state 0 the shifts would produce nothing but zero
  // bytes.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    out[i] = static_cast<char>(x >> 24);
  }
  return out;
}

}  // namespace quillane::test
