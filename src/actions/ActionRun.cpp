#include "actions/ActionRun.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

#include "actions/FileHelpers.h"
#include "engine/DosDateTime.h"
#include "engine/PathOps.h"
#include "engine/Text.h"
#include "engine/ThreadPool.h"

namespace quillane {

const char* ActionWord(int action) {
  switch (action) {
    case paMove:
      return "Move";
    case paCopy:
      return "Copy";
    case paLink:
      return "Create Symbolic Links";
    default:
      return "Delete";
  }
}

std::optional<std::string> WholeGroupWarning(const TDFinder& finder) {
  std::string groups = finder.FullyMarkedGroups();
  if (groups.empty()) return std::nullopt;
  return "In the following groups all files are marked:\r\n\r\n" + groups + "\r\n\r\n" +
         "Do you still want to continue?";
}

std::optional<std::string> RecycleAdvice(int action) {
  if (action != paDelete && action != paMove) return std::nullopt;
  return "We reccomend you to use the Recycle Bin to move/delete the files.\r\nIf you have deleted "
         "something by mistake you can easily restore it.\r\nOnce you are sure that the deleted "
         "files "
         "are not needed,\r\nyou can permanently delete them by emptying the recycle "
         "bin.\r\n\r\nDo "
         "you still want to continue?";
}

size_t MarkedCount(const TDFinder& finder) {
  return static_cast<size_t>(
      std::count_if(finder.Files.begin(), finder.Files.end(),
                    [](const std::unique_ptr<TDImage>& r) { return r->State != 0; }));
}

std::string PerformQuestion(int action, const std::string& targetFolder) {
  switch (action) {
    case paRecycle:
      return "Do you want to delete all checked files to the Recycle Bin?";
    case paDelete:
      return "Do you want to delete permanently all checked files?";
    case paMove:
    case paCopy:
      return std::string("Do you really want to ") + (action == paMove ? "move" : "copy") +
             " all selected files(s)\r\nfrom all duplicate groups to " + targetFolder + " ?";
    default:
      return "Do you really want to create symbolic links of the checked duplicate files to the "
             "first unchecked file in each group?";
  }
}

namespace {

constexpr const char* kErrorCodesPage = "https://man7.org/linux/man-pages/man3/errno.3.html";

// The failures the transfer tasks report, by path.
struct TFailures {
  std::mutex Lock;
  std::map<std::string, int> Codes;
  void Add(const std::string& path, int code) {
    std::lock_guard<std::mutex> guard(Lock);
    Codes.emplace(path, code);
  }
};

void Say(const std::function<void(const std::string&)>& f, const std::string& text) {
  if (f) f(text);
}

std::string Format(const char* format, const std::string& a, const std::string& b) {
  std::string out = format;
  size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, a);
  at = out.find("%s", at == std::string::npos ? 0 : at + a.size());
  if (at != std::string::npos) out.replace(at, 2, b);
  return out;
}

void LeaveGroup(TDImage& r) {
  if (r.Group == nullptr) return;
  std::erase(r.Group->Items, &r);
  r.Group = nullptr;
}

// Whether the file is still the one the scan recorded: same size, same last-write time.
bool Unchanged(const TDImage& r, const TFileInfo& now) {
  return now.Size == r.Size && DosDateTimeFromUtc(now.ModifiedUtc) == r.Modified;
}

// Removes the folders the run left empty, walking up from each, never a folder-list entry
// itself nor anything above one.
void DeleteEmptyFolders(TEnv& env, const TDFinder& finder, const std::set<std::string>& folders) {
  // The deepest first, so that a parent is tried after its children.
  std::vector<std::string> order(folders.begin(), folders.end());
  std::sort(order.begin(), order.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::set<std::string> tried;
  for (std::string folder : order) {
    while (true) {
      folder = WithTrailingSlash(folder);
      bool insideAnEntry = false, isAnEntry = false;
      for (const TScanFolder& f : finder.Folders) {
        if (folder == f.Path) isAnEntry = true;
        if (IsPathUnder(folder, f.Path)) insideAnEntry = true;
      }
      if (isAnEntry || !insideAnEntry || !tried.insert(folder).second) break;
      if (env.RemoveFolder(folder) != 0) break;  // not empty: its parents are not either
      folder = ParentFolder(folder);
    }
  }
}

}  // namespace

TActionOutcome RunAction(TDFinder& finder, const TSettings& settings, TEnv& env,
                         const TActionHooks& hooks) {
  TActionOutcome outcome;
  const int action = settings.PerformAction;
  const std::string word = ActionWord(action);
  auto log = [&](const std::string& line) { Say(hooks.Log, line); };
  auto confirm = [&](const std::string& q) { return hooks.Confirm && hooks.Confirm(q); };

  // 2. The trash.
  if (action == paRecycle) {
    if (!AllOnFixedDrives(env, finder) &&
        !confirm("Some of the files you're trying to delete are on removable media or network "
                 "drives.\r\nSuch files cannot be deleted to the Recycle Bin and will be deleted "
                 "permanently.\r\n\r\nDo you want to continue?"))
      return outcome;
    while (!RecycleBinHasRoom(env, finder)) {
      if (!hooks.Retry ||
          !hooks.Retry("You don't have enough space in your Recycle Bin to delete "
                       "the files.\r\nIncrease the Recycle Bin size and try again."))
        return outcome;
    }
  }

  // 3-5. The target and its room.
  const std::string target = TrimBlanks(settings.MoveToFolder);
  uint64_t targetDevice = 0;
  int64_t free = -1;
  if (action == paMove || action == paCopy) {
    TFileInfo info;
    if (target.empty() || env.Stat(target, true, info) != 0 || info.Kind != TEntryKind::Folder) {
      log("Target folder " + target + " doesn't exist!");
      return outcome;
    }
    targetDevice = info.Device;
    if (env.FreeSpace(target, free) != 0) free = -1;
  }
  int64_t need = 0;
  for (const auto& g : finder.Groups) {
    for (const TDImage* r : g->Items) {
      if (r->State == 0) continue;
      ++outcome.Total;
      if (action != paMove && action != paCopy) continue;
      TFileInfo info;
      if (env.Stat(r->FullPath(), false, info) != 0) continue;
      if (action == paCopy || info.Device != targetDevice) need += r->Size;
    }
  }
  if ((action == paMove || action == paCopy) && free >= 0 && free < need) {
    log("Not enough free disk space on drive " + target + ": !");
    return outcome;
  }
  outcome.Ran = true;

  // 6-8. Every marked file: transfers on the pool, links here.
  auto failures = std::make_shared<TFailures>();
  std::unordered_set<const TDImage*> dealt;
  std::unordered_set<std::string> usedNames;
  std::set<std::string> emptiedFolders;
  size_t done = 0;
  {
    TThreadPool::TOptions options;
    options.MaxWorkers = 32;
    options.Priority = settings.Priority;
    options.Mode = TThreadPool::TMode::Transfer;
    TThreadPool pool(env, options);
    TEnv* envp = &env;
    bool stopped = false;
    for (const auto& g : finder.Groups) {
      if (stopped) break;
      std::vector<TDImage*> members = g->Items;  // the walk outlives removals from the group
      for (size_t k = members.size(); k-- > 0;) {
        if (hooks.Stop && hooks.Stop()) {
          stopped = true;
          break;
        }
        TDImage& r = *members[k];
        if (r.State == 0) continue;
        ++done;
        if (hooks.Progress) hooks.Progress(done, outcome.Total);
        const std::string path = r.FullPath();
        TFileInfo now;
        if (env.Stat(path, false, now) != 0) {
          log("File not found: " + path);
          LeaveGroup(r);
          dealt.insert(&r);
          continue;
        }
        if (action != paCopy && !Unchanged(r, now)) {
          log("File changed since the scan: " + path);
          continue;
        }
        char status[96];
        if (action == paRecycle || action == paDelete) {
          std::snprintf(status, sizeof status, "Deleting file... (%zu/%zu)", done, outcome.Total);
          Say(hooks.Status, status);
          bool toTrash = action == paRecycle;
          pool.Queue([envp, failures, path, toTrash] {
            if (int code = DiscardFile(*envp, path, toTrash); code != 0) failures->Add(path, code);
          });
          dealt.insert(&r);
          emptiedFolders.insert(std::string(r.Folder()));
        } else if (action == paMove || action == paCopy) {
          std::snprintf(status, sizeof status, "%s file... (%zu/%zu)",
                        action == paMove ? "Moving" : "Copying", done, outcome.Total);
          Say(hooks.Status, status);
          TTargetPath t = TargetPathFor(path, target, settings.KeepFolderStructure, usedNames);
          if (t.Renamed)
            log(Format("File %s already exists in target location - renmed to %s",
                       std::string(r.Name()), t.Path.substr(t.Path.rfind('/') + 1)));
          if (env.CreateFolders(ParentFolder(t.Path)) != 0) continue;  // skipped silently
          bool move = action == paMove;
          std::string to = t.Path;
          pool.Queue([envp, failures, path, to, move] {
            int code = move ? MoveFileTo(*envp, path, to) : CopyFileTo(*envp, path, to);
            if (code != 0) failures->Add(path, code);
          });
          dealt.insert(&r);
          if (move) emptiedFolders.insert(std::string(r.Folder()));
        } else {
          // The link points at the group's first unmarked file, which must still be the file
          // the scan saw.
          const TDImage* kept = nullptr;
          for (const TDImage* m : g->Items)
            if (m->State == 0) {
              kept = m;
              break;
            }
          if (kept == nullptr) {
            char line[128];
            std::snprintf(line, sizeof line,
                          "Group %d doesn't contain an unchecked file to create symboilc links to.",
                          g->Number);
            log(line);
            continue;
          }
          TFileInfo keptNow;
          if (env.Stat(kept->FullPath(), false, keptNow) != 0 || keptNow.Kind != TEntryKind::File ||
              keptNow.Size != kept->Size) {
            log("File changed since the scan: " + kept->FullPath());
            continue;
          }
          if (int code = CreateFileLink(env, path, kept->FullPath()); code != 0) {
            failures->Add(path, code);
            log(Format("Error while creating symboilc links of file %s to %s.", path,
                       kept->FullPath()));
          }
          dealt.insert(&r);
        }
      }
    }
  }  // waits for every transfer
  if (settings.DeleteEmptyFolders &&
      (action == paRecycle || action == paDelete || action == paMove))
    DeleteEmptyFolders(env, finder, emptiedFolders);

  Say(hooks.Status, word + " operation completed.");
  if (hooks.Progress) hooks.Progress(0, outcome.Total);

  // 10. Results: failures stay marked, dealt-with files leave (not after Copy).
  std::string lowerWord = LowerAscii(word);
  std::vector<const TDImage*> leaving;
  for (size_t i = finder.Files.size(); i-- > 0;) {
    TDImage& r = *finder.Files[i];
    if (r.State == 0) continue;
    auto failed = failures->Codes.find(r.FullPath());
    if (failed != failures->Codes.end()) {
      ++outcome.Failed;
      char code[16];
      std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(failed->second));
      log("Cannot " + lowerWord + " file: " + r.FullPath() + " ( Error code: 0x" + code +
          "; Message: " + ErrorText(failed->second) + " )");
    } else if (dealt.count(&r) != 0) {
      ++outcome.Handled;
      // After Copy every record stays, except that of a file found missing: it has already left
      // its group.
      if (action != paCopy || r.Group == nullptr) {
        LeaveGroup(r);
        leaving.push_back(&r);
      }
    }
  }
  std::sort(leaving.begin(), leaving.end());
  finder.RemoveFiles(
      [&](const TDImage& r) { return std::binary_search(leaving.begin(), leaving.end(), &r); });

  // 11. Summary.
  if (outcome.Failed == 0) {
    log("Operation complete.");
  } else {
    log("");
    log("Some files could not be deleted or moved and will remain checked in the list.");
    log("Make sure they are not in use or located on a read-only media and retry.");
    log("");
    log("Information for all move/delete error codes:");
    log(kErrorCodesPage);
  }
  return outcome;
}

}  // namespace quillane
