/*
 * Works out paths for the rest of the engine. AbsolutePath is the base: it splits a path into root
 * and components using the text alone, and ParentFolder and FolderToAdd start from its result.
 * ResolveLinkTarget and FolderToAdd also ask the Env what exists on disk, so their answers hold
 * only for the moment of the call.
 */
#include "engine/PathOps.h"

#include <vector>

#include "engine/Text.h"

namespace quillane {

bool IsPathUnder(std::string_view path, std::string_view root, const PathStyle& style) {
  // A prefix test, so root needs its trailing separator: "/ab/x" starts with "/a" but not with
  // "/a/". A folder counts as under itself.
  return !root.empty() && style.StartsWith(path, root);
}

std::string ResolveLinkTarget(Env& env, const std::string& path) {
  const PathStyle& style = NativePathStyle();
  std::string bare = path;
  // On POSIX systems a trailing separator makes a path name the link's target, so it is taken off
  // for Stat to see the link itself. The root keeps its own.
  while (bare.size() > style.RootLength(bare) && style.EndsWithSeparator(bare))
    bare.pop_back();
  FileInfo info;
  if (env.Stat(bare, false, info) != 0) return "";
  // Returns path and not bare, so the caller's trailing separator survives.
  if (info.kind != EntryKind::Link) return path;
  std::string canonical;
  if (env.CanonicalPath(bare, canonical) != 0) return "";
  return WithTrailingSeparator(canonical);
}

Status FolderToAdd(Env& env, std::string_view given, std::string_view working_folder,
                   std::string& folder) {
  const std::string path = AbsolutePath(given, working_folder);
  FileInfo info;
  if (int error = env.Stat(path, true, info); error != 0)
    return Status::Error(ErrorText(error), error);
  if (info.kind != EntryKind::Folder) return Status::Error("not a folder");
  // Written only on success; a refusal leaves the caller's string untouched.
  folder = WithTrailingSeparator(path);
  return Status();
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

namespace {

// The root of an absolute path in its one spelling: "/"; "C:\" with the drive letter in
// upper case; "\\server\share\".
std::string NormalRoot(std::string_view root, const PathStyle& style) {
  std::string out;
  for (char c : root)
    out += style.IsSeparator(c) ? style.Separator() : c;
  if (style.GetKind() == PathStyle::Kind::Windows && out.size() >= 2 && out[1] == ':' &&
      out[0] >= 'a' && out[0] <= 'z')
    out[0] = static_cast<char>(out[0] - 'a' + 'A');
  if (!style.EndsWithSeparator(out)) out += style.Separator();
  return out;
}

}  // namespace

std::string ParentFolder(std::string_view path, const PathStyle& style) {
  // Normalising first means "/a/b/" and "/a/./b" both give "/a/": the trailing separator is
  // stripped, then the text is cut after the last one left.
  std::string p = AbsolutePath(path, std::string(1, style.Separator()), style);
  const size_t root = style.RootLength(p);
  while (p.size() > root && style.EndsWithSeparator(p))
    p.pop_back();
  size_t slash = style.LastSeparator(p);
  if (slash == std::string::npos || slash < root) return p.substr(0, root);
  return p.substr(0, slash + 1);
}

std::string AbsolutePath(std::string_view path, std::string_view working_folder,
                         const PathStyle& style) {
  std::string full;
  const bool windows = style.GetKind() == PathStyle::Kind::Windows;
  if (windows && path.starts_with("\\\\?\\")) {
    path.remove_prefix(4);
    // "\\?\UNC\server\share\x" becomes "\\server\share\x"; with any other text after the prefix,
    // such as "C:\x", dropping the prefix is enough.
    if (path.size() >= 4 && EqualsIgnoringAsciiCase(path.substr(0, 3), "UNC") &&
        style.IsSeparator(path[3]))
      full = "\\\\" + std::string(path.substr(4));
    else
      full = std::string(path);
  } else if (style.IsAbsolute(path)) {
    full = std::string(path);
  } else if (windows && !path.empty() && style.IsSeparator(path[0])) {
    // "\tmp" with working folder "D:\work\" becomes "D:\tmp"; doubled separators at the join
    // vanish in the split below.
    full = std::string(working_folder.substr(0, style.RootLength(working_folder))) +
           std::string(1, style.Separator()) + std::string(path);
  } else {
    full = std::string(working_folder);
    if (!style.EndsWithSeparator(full)) full += style.Separator();
    full += path;
  }
  const size_t root_length = style.RootLength(full);
  // The parts are views into full, which must not change until out is built.
  std::vector<std::string_view> parts;
  std::string_view rest = std::string_view(full).substr(root_length);
  while (!rest.empty()) {
    size_t slash = 0;
    while (slash < rest.size() && !style.IsSeparator(rest[slash]))
      ++slash;
    std::string_view part = rest.substr(0, slash);
    rest = slash >= rest.size() ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root has nothing to remove and is dropped: "/../a" gives "/a".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out = root_length > 0
                        ? NormalRoot(std::string_view(full).substr(0, root_length), style)
                        : std::string(1, style.Separator());
  for (size_t i = 0; i < parts.size(); ++i) {
    out.append(parts[i]);
    if (i + 1 < parts.size()) out += style.Separator();
  }
  // The input's ending tells whether a folder is meant. "/a/b/.." leaves only "a" in parts, but
  // its last component is "..", so the result is "/a/"; "/a/b" gets no separator, as it may name a
  // file.
  std::string_view last = std::string_view(full).substr(
      style.LastSeparator(full) == std::string::npos ? 0 : style.LastSeparator(full) + 1);
  bool folder = style.EndsWithSeparator(full) || last == "." || last == "..";
  if (folder && !style.EndsWithSeparator(out)) out += style.Separator();
  return out;
}

}  // namespace quillane
