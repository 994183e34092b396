// The file operations of the actions, each returning an errno value (0 = success) and never
// throwing, and the helpers that plan them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>

#include "engine/ScanResult.h"
#include "engine/Status.h"
#include "platform/Env.h"
#include "platform/PathStyle.h"

namespace quillane {

// The user's home trash: "Trash/" in the XDG data home.
std::string HomeTrash(Env& env);

struct CheckedFile;

// The actions on a file that passed the checks of ActionChecks.h. Each first makes sure the
// name still holds the very file checked (kFileChanged otherwise) and returns 0, an errno
// value, kFileChanged or kKeptNotProven; none throws.

// The proof a file set aside must pass before it goes: "" when the file its group keeps still
// stands apart from it, else the line that says why not.
using KeptProof = std::function<std::string(CheckedFile& aside)>;

// To the trash (never a permanent delete: a file no trash can take fails).
int TrashCheckedFile(Env& env, CheckedFile& file);
// Opens the folder of target below the target folder root (root_path, ending with a separator,
// opened once for the whole run as root), creating missing folders, through no symbolic link;
// the name of the target file in it goes to name. A failure names the folder that could not be
// opened or made ("the target folder X cannot be made").
Status OpenTargetFolder(FolderHandle& root, const std::string& root_path, const std::string& target,
                        std::unique_ptr<FolderHandle>& folder, std::string& name);
// Never replaces an existing target. Within a file system a rename; across file systems a copy
// under a temporary name in the target folder, flushed with that folder, and the source is
// removed only when it is still exactly what was copied (otherwise the copy goes and the source
// stays: kFileChanged). Owner (where permitted), permissions, times and extended attributes
// travel with the file. A copy of a file that changes while it is read is not kept either.
int MoveCheckedFile(CheckedFile& file, FolderHandle& to, const std::string& to_name);
int CopyCheckedFile(CheckedFile& file, FolderHandle& to, const std::string& to_name);
// Deleted through the set-aside step: the file is first renamed to a free temporary name in its
// own folder (never replacing), then prove must pass on it (kKeptNotProven with the reason in
// refusal otherwise), and only then is the temporary name removed. Any failure gives the file
// its name back (or, where the name was taken meanwhile, keeps it under the temporary name and
// says so in refusal).
int DeleteCheckedFile(CheckedFile& file, const KeptProof& prove, std::string& refusal);
// Replaces the file by a symbolic link to target through the same set-aside step: once the
// proof passed, the link takes the file's name (never replacing) and then the set-aside file
// goes.
int LinkCheckedFile(CheckedFile& file, const std::string& target, const KeptProof& prove,
                    std::string& refusal);

class FileReach;

// The code of a file whose blocks are those of the file its group keeps already. Never an errno
// value.
inline constexpr int kAlreadyShared = -3;

// Whether the checked file lies on the very blocks of the file its group keeps (file.kept_path,
// as checked): a hard link or clone of it would give nothing back.
bool OnKeptBlocks(CheckedFile& file, FileReach& reach);

// Replaces the file by one more hard link of the file its group keeps, through the same
// set-aside step: once the proof passed (the kept file there, unchanged, of the same bytes),
// the kept file, reached through reach, takes the file's name as a new link (never replacing)
// and then the set-aside file goes. A kept file found changed or replaced between the proof and
// the link undoes the step (kFileChanged). EXDEV and EMLINK come back as they are, the file
// back under its name. A file on the kept file's very blocks already is left as it is
// (kAlreadyShared, below). Once linked, file.kept_info is the kept file's state after the link.
int HardLinkCheckedFile(CheckedFile& file, FileReach& reach, const KeptProof& prove,
                        std::string& refusal);

// Makes the file share its blocks with the file its group keeps (file.kept_path, as checked):
// it keeps its name, identity, owner, mode and times, and the system compares the bytes
// itself, sharing nothing of a range that differs (shared.differed). Both files must still be as
// checked (kFileChanged), and files already on the same blocks are left as they are
// (kAlreadyShared). ENOTSUP where the file system cannot share blocks; shared.bytes says how
// much is shared, also after a failure.
int CloneCheckedFile(CheckedFile& file, FileReach& reach, SharedBlocks& shared);

// False when a marked file lies on removable media or a network file system.
bool AllOnFixedDrives(Env& env, const ScanResult& results);

struct PathParts {
  // The folder part below the root (drive, share or "/"), starting with a separator:
  // "/Photos/2010", "\Photos\2010"; a lone separator for a file in the root.
  std::string folder;
  std::string name;
};
// Fails when the path has no root or its folder does not exist.
std::optional<PathParts> SplitPath(Env& env, const std::string& path,
                                   const PathStyle& style = NativePathStyle());

struct TargetPath {
  std::string path;
  bool renamed = false;
};
// The target of a move or copy: with keep_structure the source's folder path under the target
// folder; flat, the file name in the target folder, made unique in used_names as name(1).ext,
// name(2).ext ... Doubled separators become single ones, except the two a network share's
// path starts with.
TargetPath TargetPathFor(const std::string& source, const std::string& target_folder,
                         bool keep_structure, std::unordered_set<std::string>& used_names,
                         const PathStyle& style = NativePathStyle());

}  // namespace quillane
