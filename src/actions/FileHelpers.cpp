#include "actions/FileHelpers.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/Text.h"

namespace quillane {

std::string HomeTrash(TEnv& env) {
  std::vector<std::string> homes = env.UserDataFolders();
  std::string data = homes.size() > 1 ? homes[1] : env.HomeFolder() + ".local/share/";
  return data + "Trash/";
}

int DiscardFile(TEnv& env, const std::string& path, bool toTrash) {
  return toTrash ? env.MoveToTrash(path, HomeTrash(env)) : env.DeleteFile(path);
}

int CopyFileTo(TEnv& env, const std::string& source, const std::string& target) {
  TFileInfo info;
  if (int err = env.Stat(source, false, info); err != 0) return err;
  if (info.Kind != TEntryKind::File) return EINVAL;
  TFileInfo existing;
  if (env.Stat(target, false, existing) == 0) return EEXIST;  // early; the commit checks again
  std::unique_ptr<TReadableFile> reader;
  if (int err = env.OpenForReading(source, reader); err != 0) return err;
  reader->AdviseSequential();
  std::unique_ptr<TAtomicFile> writer;
  if (int err = env.CreateAtomicFile(target, writer); err != 0) return err;
  std::string buffer(1 << 20, '\0');
  for (uint64_t offset = 0;;) {
    int64_t n = reader->ReadAt(offset, buffer.data(), buffer.size());
    if (n < 0) return static_cast<int>(-n);
    if (n == 0) break;
    if (int err = writer->Append(std::string_view(buffer.data(), static_cast<size_t>(n))); err != 0)
      return err;
    offset += static_cast<uint64_t>(n);
  }
  if (int err = writer->CopyAttributes(info); err != 0) return err;
  // Only a complete, flushed copy gets the final name, and never over another file.
  return writer->CommitNoReplace();
}

int MoveFileTo(TEnv& env, const std::string& source, const std::string& target) {
  int err = env.RenameNoReplace(source, target);
  if (err != EXDEV) return err;
  if ((err = CopyFileTo(env, source, target)) != 0) return err;
  return env.DeleteFile(source);
}

int CreateFileLink(TEnv& env, const std::string& linkPath, const std::string& target) {
  size_t slash = linkPath.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : linkPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? linkPath : linkPath.substr(slash + 1);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string temp = folder + "." + name + ".link-" + std::to_string(attempt);
    if (temp.size() - folder.size() > 255)
      temp = folder + ".quillane-link-" + std::to_string(attempt);
    int err = env.CreateSymlink(temp, target);
    if (err == EEXIST) continue;
    if (err != 0) return err;
    err = env.RenameReplace(temp, linkPath);
    if (err != 0) env.DeleteFile(temp);  // the file itself is untouched
    return err;
  }
  return EEXIST;
}

bool RecycleBinHasRoom(TEnv&, const TDFinder&) {
  return true;
}

bool AllOnFixedDrives(TEnv& env, const TDFinder& finder) {
  for (const auto& g : finder.Groups) {
    for (const TDImage* r : g->Items) {
      if (r->State == 0) continue;
      TFileInfo info;
      std::string path = r->FullPath();
      if (env.Stat(path, false, info) != 0) continue;  // a missing file is skipped
      TDriveKind kind = env.DriveKind(path);
      if (kind == TDriveKind::Removable || kind == TDriveKind::Network) return false;
    }
  }
  return true;
}

std::optional<TSplitPath> SplitPath(TEnv& env, const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  TSplitPath split;
  split.Folder = slash == 0 ? "/" : path.substr(0, slash);
  split.Name = path.substr(slash + 1);
  TFileInfo info;
  if (env.Stat(split.Folder, true, info) != 0 || info.Kind != TEntryKind::Folder)
    return std::nullopt;
  return split;
}

TTargetPath TargetPathFor(const std::string& source, const std::string& targetFolder,
                          bool keepStructure, std::unordered_set<std::string>& usedNames) {
  size_t slash = source.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : source.substr(0, slash);
  std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
  TTargetPath t;
  if (keepStructure) {
    std::string base = targetFolder;
    while (!base.empty() && base.back() == '/')
      base.pop_back();
    t.Path = base + folder + "/" + name;
  } else {
    std::string candidate = name;
    size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    for (int i = 1; usedNames.count(candidate) != 0; ++i)
      candidate = stem + "(" + std::to_string(i) + ")" + ext;
    usedNames.insert(candidate);
    t.Renamed = candidate != name;
    t.Path = WithTrailingSlash(targetFolder) + candidate;
  }
  // POSIX has no network prefix to restore: the result keeps a single leading "/".
  std::string clean;
  for (char c : t.Path)
    if (!(c == '/' && !clean.empty() && clean.back() == '/')) clean += c;
  t.Path = clean;
  return t;
}

namespace {
__extension__ typedef unsigned __int128 TWide;
}  // namespace

std::string FormatByteSize(int64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  // Exact arithmetic in hundredths of the unit, so that the cut is exact.
  int unit = 0;
  TWide scale = 1024;
  while (unit + 1 < 6 && static_cast<TWide>(bytes) >= scale * 1024) {
    scale *= 1024;
    ++unit;
  }
  TWide hundredths = static_cast<TWide>(bytes) * 100 / scale;
  if (hundredths >= 100000 && unit + 1 < 6) {  // 1000 or more: the next unit, below 1
    scale *= 1024;
    ++unit;
    hundredths = static_cast<TWide>(bytes) * 100 / scale;
  }
  auto h = static_cast<uint64_t>(hundredths);
  char text[48];
  if (h < 1000)
    std::snprintf(text, sizeof text, "%llu.%02llu %s", static_cast<unsigned long long>(h / 100),
                  static_cast<unsigned long long>(h % 100), kUnits[unit]);
  else if (h < 10000)
    std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(h / 100),
                  static_cast<unsigned long long>(h % 100 / 10), kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(h / 100),
                  kUnits[unit]);
  return text;
}

}  // namespace quillane
