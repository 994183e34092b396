#include "engine/PathOps.h"

#include <vector>

#include "engine/Text.h"

namespace quillane {

bool IsPathUnder(std::string_view path, std::string_view root) {
  return !root.empty() && path.substr(0, root.size()) == root;
}

std::string ResolveLinkTarget(Env& env, const std::string& path) {
  std::string bare = path;
  while (bare.size() > 1 && bare.back() == '/')
    bare.pop_back();
  FileInfo info;
  if (env.Stat(bare, false, info) != 0) return "";
  if (info.kind != EntryKind::Link) return path;
  std::string canonical;
  if (env.CanonicalPath(bare, canonical) != 0) return "";
  return WithTrailingSlash(canonical);
}

std::string SpecialFolder(Env& env, SpecialFolderKind id) {
  switch (id) {
    case SpecialFolderKind::Profile:
      return env.HomeFolder();
    case SpecialFolderKind::Desktop:
      return env.DesktopFolder();
    case SpecialFolderKind::Documents:
      return env.DocumentsFolder();
    case SpecialFolderKind::Program:
      return env.ProgramFolder();
  }
  return "";
}

std::string ParentFolder(std::string_view path) {
  std::string p = AbsolutePath(path, "/");
  while (p.size() > 1 && p.back() == '/')
    p.pop_back();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return p.substr(0, slash + 1);
}

std::string AbsolutePath(std::string_view path, std::string_view working_folder) {
  std::string full;
  if (!path.empty() && path[0] == '/')
    full = std::string(path);
  else
    full = WithTrailingSlash(working_folder) + std::string(path);
  std::vector<std::string_view> parts;
  std::string_view rest = full;
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out = "/";
  for (size_t i = 0; i < parts.size(); ++i) {
    out.append(parts[i]);
    if (i + 1 < parts.size()) out += '/';
  }
  bool folder =
      !full.empty() && (full.back() == '/' || full.ends_with("/.") || full.ends_with("/.."));
  if (folder && out.back() != '/') out += '/';
  return out;
}

}  // namespace quillane
