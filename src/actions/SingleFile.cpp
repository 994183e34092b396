/*
 * Renames the file of one record, or takes records out of the results, singly, by whole groups or
 * after sending their files to the trash. The removals each build a set of record addresses and
 * end in one shared step that clears groups and records together.
 */
#include "actions/SingleFile.h"

#include <algorithm>
#include <unordered_set>

#include "actions/FileHelpers.h"
#include "platform/PathStyle.h"

namespace quillane {

Status RenameRecord(Env& env, FileRecord& record, const std::string& new_name,
                    const std::string& new_ext) {
  std::string name = new_name + new_ext;
  // Only both parts empty is refused: an empty name with ".txt" passes and gives the file ".txt".
  if (new_name.empty() && new_ext.empty())
    return Status::Error("The new file name must not be empty.");
  const PathStyle& style = NativePathStyle();
  if (style.LastSeparator(name) != std::string::npos || name.find('\0') != std::string::npos)
    return Status::Error(style.GetKind() == PathStyle::Kind::Windows
                             ? "A file name cannot contain \"\\\" or \"/\"."
                             : "A file name cannot contain \"/\".");
  if (name == "." || name == "..") return Status::Error("\"" + name + "\" is not a file name.");
  std::string from = record.FullPath();
  // Name is appended directly, so Folder() has to end with a separator.
  std::string to = std::string(record.Folder()) + name;
  if (from == to) return {};
  if (int err = env.RenameNoReplace(from, to); err != 0)
    return Status::FromErrno(err, "Cannot rename \"" + from + "\" to \"" + name + "\"");
  // Only after the rename succeeded, so that on failure the record still holds the old path.
  record.Relocate(to);
  return {};
}

namespace {

void Remove(ScanResult& results, std::unordered_set<const FileRecord*>& doomed) {
  for (const auto& g : results.groups)
    std::erase_if(g->items, [&](FileRecord* r) { return doomed.count(r) != 0; });
  // Only empty groups go: a pair that loses one record stays as a group of one.
  std::erase_if(results.groups,
                [](const std::unique_ptr<DuplicateGroup>& g) { return g->Count() == 0; });
  // Last, so that no group still points at a record being removed.
  results.RemoveFiles([&](const FileRecord& r) { return doomed.count(&r) != 0; });
}

}  // namespace

void RemoveRecords(ScanResult& results, const std::vector<FileRecord*>& selection) {
  std::unordered_set<const FileRecord*> doomed(selection.begin(), selection.end());
  Remove(results, doomed);
}

void RemoveGroupsOf(ScanResult& results, const std::vector<FileRecord*>& selection) {
  std::unordered_set<const DuplicateGroup*> groups;
  // Selected records without a group are passed over and stay in the results.
  for (const FileRecord* r : selection)
    if (r->group != nullptr) groups.insert(r->group);
  std::unordered_set<const FileRecord*> doomed;
  for (const auto& g : results.groups)
    if (groups.count(g.get()) != 0)
      for (const FileRecord* r : g->items)
        doomed.insert(r);
  Remove(results, doomed);
}

void DeleteFromDisk(Env& env, ScanResult& results, const std::vector<FileRecord*>& selection) {
  for (const FileRecord* r : selection)
    env.MoveToTrash(r->FullPath(), HomeTrash(env));
  RemoveRecords(results, selection);
}

}  // namespace quillane
