/*
 * Carries out a plan, or tells what it would do, and holds the texts of the questions asked before
 * a run. A run first checks the target folder and its free space, then takes the steps, on a
 * thread pool or one at a time for links. Each step is checked again right before it acts, and its
 * result goes to a reporter that restores the plan's order for the log. The scan results are
 * changed only after the pool has finished, because the steps point into them. Files dealt with
 * then leave the list, and files that failed stay marked.
 */
#include "actions/ActionRun.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "actions/ActionChecks.h"
#include "actions/FileHelpers.h"
#include "engine/Mutex.h"
#include "engine/NumberText.h"
#include "engine/PathOps.h"
#include "engine/Text.h"
#include "engine/ThreadPool.h"
#include "platform/PathStyle.h"

namespace quillane {

// The default covers both Trash and Delete, so the two share one word in the status and in the
// error lines.
const char* ActionWord(ActionKind action) {
  switch (action) {
    case ActionKind::Move:
      return "Move";
    case ActionKind::Copy:
      return "Copy";
    case ActionKind::Link:
      return "Create Symbolic Links";
    case ActionKind::HardLink:
      return "Create Hard Links";
    case ActionKind::Clone:
      return "Share Blocks";
    default:
      return "Delete";
  }
}

// Replaces both spellings, keeping the case of each: with the name "Trash", "Recycle Bin" becomes
// "Trash" and "recycle bin" becomes "trash". The search goes on behind the inserted text;
// otherwise a name that itself contains the words searched for would be found again without end.
std::string WithTrashName(std::string text, const std::string& trash_name) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"Recycle Bin", trash_name},
                                 {"recycle bin", LowerAscii(trash_name)}}) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  return text;
}

// No value means there is nothing to ask: no group has all its files marked.
std::optional<std::string> WholeGroupWarning(const ScanResult& results) {
  std::string groups = results.FullyMarkedGroups();
  if (groups.empty()) return std::nullopt;
  return "In the following groups all files are marked:\r\n\r\n" + groups + "\r\n\r\n" +
         "Do you still want to continue?";
}

std::optional<std::string> RecycleAdvice(ActionKind action, const std::string& trash_name) {
  // Other actions get no value, so there is no question to show for them.
  if (action != ActionKind::Delete && action != ActionKind::Move) return std::nullopt;
  // The question's text is kept word for word (its spelling too): users and their scripts know
  // it.
  return WithTrashName(
      "We reccomend you to use the Recycle Bin to move/delete the files.\r\nIf you have deleted "
      "something by mistake you can easily restore it.\r\nOnce you are sure that the deleted "
      "files are not needed,\r\nyou can permanently delete them by emptying the recycle "
      "bin.\r\n\r\nDo you still want to continue?",
      trash_name);
}

size_t MarkedCount(const ScanResult& results) {
  return static_cast<size_t>(
      std::count_if(results.files.begin(), results.files.end(),
                    [](const std::unique_ptr<FileRecord>& r) { return r->Marked(); }));
}

std::string RemovableMediaQuestion(const std::string& trash_name) {
  return WithTrashName(
      "Some of the files you're trying to delete are on removable media or network "
      "drives.\r\nSuch files cannot be deleted to the Recycle Bin and will be deleted "
      "permanently.\r\n\r\nDo you want to continue?",
      trash_name);
}

std::string PerformQuestion(ActionKind action, const std::string& target_folder,
                            const std::string& trash_name) {
  switch (action) {
    case ActionKind::Trash:
      return WithTrashName("Do you want to delete all checked files to the Recycle Bin?",
                           trash_name);
    case ActionKind::Delete:
      return "Do you want to delete permanently all checked files?";
    case ActionKind::Move:
    case ActionKind::Copy:
      return std::string("Do you really want to ") +
             (action == ActionKind::Move ? "move" : "copy") +
             " all selected files(s)\r\nfrom all duplicate groups to " + target_folder + " ?";
    case ActionKind::HardLink:
      return "Do you really want to replace the checked duplicate files by hard links to the "
             "first unchecked file in each group?\r\nEach checked file's name then holds that "
             "file itself: its own owner, permissions and times are not kept.";
    case ActionKind::Clone:
      return "Do you really want the checked duplicate files to share their disk blocks with "
             "the first unchecked file in each group?\r\nEvery file keeps its name, owner, "
             "permissions, times and content; only files whose bytes are equal share them.";
    default:
      return "Do you really want to create symbolic links of the checked duplicate files to the "
             "first unchecked file in each group?";
  }
}

namespace {

constexpr const char* kErrorCodesPage = "https://man7.org/linux/man-pages/man3/errno.3.html";

// What became of one step.
struct StepResult {
  enum class State : uint8_t {
    // The state of a step not finished yet. Complete must never be given it, since reporting stops
    // at the first Pending result.
    Pending,
    Done,           // dealt with
    Missing,        // the file was gone
    Failed,         // a system call failed: Code
    Refused,        // a check left it alone: Line says why
    Skipped,        // the plan left it alone
    NotReached,     // the run ended before this file (a target folder replaced)
    AlreadyShared,  // a hard link or clone found it one with the kept file already: no line
  };
  // Decides what the end of the run does with the record: Done, Missing and AlreadyShared count as
  // handled, Failed and Refused as failed, and the rest as left.
  State state = State::Pending;
  int code = 0;
  std::string line;      // the line for the log (Missing, Refused, Skipped, a failed link)
  bool line_once = false;  // a line said once a run however many files it stands for
  bool emptied = false;  // its folder may have been left empty
  uint64_t shared = 0;   // a hard link or clone: the bytes that now share the kept file's
};

// Reports the steps' results in the plan's order, whichever thread finishes them.
class Reporter {
 public:
  Reporter(const ActionPlan& plan, const ActionHooks& hooks)
      : plan_(plan), hooks_(hooks), results_(plan.steps.size()) {}

  // Stores the result, then reports as far as the finished steps reach without a gap. If step 2
  // finishes first, it waits; when step 0 finishes, 0 is reported; when step 1 finishes, 1 and 2
  // are reported together.
  void Complete(size_t i, StepResult result) {
    MutexLock guard(&lock_);
    results_[i] = std::move(result);
    while (next_ < results_.size() && results_[next_].state != StepResult::State::Pending)
      Emit(next_++);
  }
  // After the run: the results, steps not reached still Pending.
  std::vector<StepResult> TakeResults() {
    // Moves the results out, so it may be called once, and not before the last Complete.
    MutexLock guard(&lock_);
    return std::move(results_);
  }

 private:
  // Runs with the lock held, often on a worker thread, so the log and done hooks are called one at
  // a time. A slow hook holds up the other workers as they hand in their results.
  void Emit(size_t i) REQUIRES(lock_) {
    const ActionStep& step = plan_.steps[i];
    const StepResult& r = results_[i];
    if (!step.notice.empty() && r.state != StepResult::State::Skipped &&
        r.state != StepResult::State::NotReached)
      Log(step.notice);
    // A line marked as said once is compared by its whole text, so lines that name different
    // folders are each logged.
    if (!r.line.empty() && (!r.line_once || said_once_.insert(r.line).second)) Log(r.line);
    // Missing and AlreadyShared files do not reach this hook, although they leave the list later
    // as handled files do.
    if (r.state == StepResult::State::Done && hooks_.done) hooks_.done(step);
  }
  void Log(const std::string& line) {
    if (hooks_.log) hooks_.log(line);
  }

  // Plan and hooks are held by reference and must outlive the reporter.
  const ActionPlan& plan_;
  const ActionHooks& hooks_;
  Mutex lock_;
  std::vector<StepResult> results_ GUARDED_BY(lock_);
  size_t next_ GUARDED_BY(lock_) = 0;
  std::set<std::string> said_once_ GUARDED_BY(lock_);
};

std::string StatusText(ActionKind action, size_t done, size_t total) {
  const char* verb = action == ActionKind::Move                                     ? "Moving"
                     : action == ActionKind::Copy                                   ? "Copying"
                     : action == ActionKind::Link || action == ActionKind::HardLink ? "Linking"
                     : action == ActionKind::Clone                                  ? "Sharing"
                                                                                    : "Deleting";
  char status[96];
  std::snprintf(status, sizeof status, "%s file... (%zu/%zu)", verb, done, total);
  return status;
}

// The code is written as eight hexadecimal digits: a system code of 5 reads "0x00000005".
std::string ErrorLine(int code) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(SystemErrorCode(code)));
  return std::string(" ( Error code: 0x") + hex + "; Message: " + ErrorText(code) + " )";
}

// The target folder of a move or copy, opened once for the run: every file goes relative to it,
// whatever its path names later. A folder put in its place ends the run.
class TargetGuard {
 public:
  TargetGuard(Env& env, std::string path, std::unique_ptr<FolderHandle> folder)
      : env_(env), path_(std::move(path)), folder_(std::move(folder)) {}
  FolderHandle& Folder() { return *folder_; }
  // Whether the path names another folder than the one opened; once it did, always true.
  bool Replaced() {
    // Once set, the flag stays set, even if the old folder comes back under the path. Several
    // workers may ask at once; that does no harm, because the flag only ever changes from false to
    // true.
    if (replaced_.load()) return true;
    // Device and inode together tell one folder from another. A path that cannot be read counts as
    // replaced too, so the run ends rather than going on with a folder it can no longer confirm.
    FileInfo now;
    if (env_.Stat(path_, true, now) == 0 && now.device == folder_->Info().device &&
        now.inode == folder_->Info().inode)
      return false;
    replaced_.store(true);
    return true;
  }
  bool WasReplaced() const { return replaced_.load(); }

 private:
  Env& env_;
  std::string path_;
  std::unique_ptr<FolderHandle> folder_;
  std::atomic<bool> replaced_{false};
};

// Takes one step: the checks, then the action.
StepResult TakeStep(const ActionStep& step, const ActionPlan& plan, ActionChecks& checks,
                    TargetGuard* target, Env& env) {
  StepResult result;
  const bool transfer = step.kind == StepKind::Move || step.kind == StepKind::Copy;
  // A move or copy needs a target guard; the other kinds come with a null one, which this order of
  // tests never touches.
  if (transfer && target->Replaced()) {
    result.state = StepResult::State::NotReached;
    return result;
  }
  CheckedFile file = checks.Check(step);
  if (file.verdict == Verdict::Missing) {
    result.state = StepResult::State::Missing;
    result.line = "File not found: " + step.source;
    return result;
  }
  const bool sharing = SharesContent(step.kind);
  if (file.verdict == Verdict::Refused) {
    // Being one file with the kept one already is what a hard link or clone is after, so this
    // refusal counts as handled and gets no line.
    if (sharing && file.one_file) {
      result.state = StepResult::State::AlreadyShared;
      return result;
    }
    // A code means that a system call failed. Such a step gets a second line with the code at the
    // end of the run; a plain refusal has only its message.
    result.state = file.code != 0 ? StepResult::State::Failed : StepResult::State::Refused;
    result.code = file.code;
    result.line = file.message;
    return result;
  }
  // (Shared blocks may join two devices of one file system, such as two btrfs subvolumes: the
  // kernel says where they cannot.)
  if (step.kind == StepKind::HardLink && file.kept_info.device != file.info.device) {
    result.state = StepResult::State::Refused;
    result.line = "Left alone, " + step.source + " and " + step.target +
                  " lie on different file systems, which no hard link joins.";
    return result;
  }
  auto refused = [&](std::string line) {
    result.state = StepResult::State::Refused;
    result.line = std::move(line);
    return result;
  };
  auto already_shared = [&] {
    result.state = StepResult::State::AlreadyShared;
    return result;
  };
  // Holds 0 for success, a system error code, or one of the special values kFileChanged,
  // kKeptNotProven and kAlreadyShared. These must be told apart before the value is shown as a
  // system error.
  int err = 0;
  std::string refusal;
  // Handed to the delete and link helpers, so that they can ask for the proof that the kept file
  // still stands in for this one at the point where they need it. It refers to this call's step
  // and checks and must not be stored beyond it.
  const KeptProof prove = [&](CheckedFile& aside) { return checks.ProveKept(step, aside); };
  switch (step.kind) {
    case StepKind::Trash:
      err = TrashCheckedFile(env, file);
      break;
    case StepKind::Delete:
      err = DeleteCheckedFile(file, prove, refusal);
      break;
    case StepKind::Move:
    case StepKind::Copy: {
      std::unique_ptr<FolderHandle> to;
      std::string name;
      Status opened = OpenTargetFolder(target->Folder(), plan.target_folder, step.target, to, name);
      if (!opened.Ok()) {
        result.state = StepResult::State::Refused;
        result.line =
            "Left alone, " + opened.Message() + ErrorLine(opened.Code()) + ": " + step.source;
        return result;
      }
      // Checked again right before the file goes: a run that found its target replaced
      // sends nothing more.
      if (target->Replaced()) {
        result.state = StepResult::State::NotReached;
        return result;
      }
      err = step.kind == StepKind::Move ? MoveCheckedFile(file, *to, name)
                                        : CopyCheckedFile(file, *to, name);
      break;
    }
    case StepKind::Link:
      err = LinkCheckedFile(file, step.target, prove, refusal);
      // This line lasts only for a plain system error with an empty refusal; the code after the
      // switch replaces it otherwise.
      if (err > 0) {
        // "symboilc" as the action log has always spelt it: scripts search the log for it.
        result.line = "Error while creating symboilc links of file " + step.source + " to " +
                      step.target + ".";
      }
      break;
    case StepKind::HardLink:
      err = HardLinkCheckedFile(file, checks.Reach(), prove, refusal);
      if (err == 0) {
        result.shared = static_cast<uint64_t>(file.info.size);
        // Hands the checks the kept file's state together with its record. The end of the run
        // reads these states back to renew the identities of the kept files.
        checks.Relinked(*step.link_target, file.kept_info);
      }
      if (err == kAlreadyShared) return already_shared();
      // EXDEV here: two mounts of one file system, which a hard link cannot cross either.
      if (err == EXDEV)
        return refused("Left alone, " + step.source + " and " + step.target +
                       " lie on different mounts, which no hard link joins." + refusal);
      if (err == EMLINK)
        return refused("Left alone, " + step.target +
                       " has as many hard links as its file system allows: " + step.source +
                       refusal);
      break;
    case StepKind::Clone: {
      SharedBlocks shared;
      err = CloneCheckedFile(file, checks.Reach(), shared);
      // Set before the error tests, so that bytes shared before a stop or a difference still count
      // in the run's total.
      result.shared = shared.bytes;
      if (err == kAlreadyShared) return already_shared();
      if (err == EXDEV)
        return refused("Left alone, " + step.source + " and " + step.target +
                       " lie on different file systems, which share no blocks.");
      if (err == ENOTSUP) {
        // The text names the folder, not the file: a hundred marked files in one folder give one
        // line, and files in a second folder give another.
        result.line_once = true;
        return refused("The file system of " + std::string(step.record->Folder()) +
                       " cannot share blocks between files: nothing was changed there.");
      }
      // The call itself succeeded but met differing bytes. The file counts as refused and stays
      // marked, even though its equal beginning may share blocks by now.
      if (err == 0 && shared.differed)
        return refused("Left alone, its content is no longer that of the file its group keeps: " +
                       step.source +
                       (shared.bytes > 0 ? " (its first " + std::to_string(shared.bytes) +
                                               " bytes, equal to that file's, share its blocks now)"
                                         : std::string()));
      // An error after part of the file was shared keeps its code and also says how far it got.
      // With no bytes shared, the general failure after the switch is enough.
      if (err != 0 && err != kFileChanged && shared.bytes > 0) {
        result.state = StepResult::State::Failed;
        result.code = err;
        result.line = "Partly shared, " + std::to_string(shared.bytes) + " of " +
                      std::to_string(file.info.size) + " bytes: " + step.source;
        return result;
      }
      break;
    }
    case StepKind::Skip:
      break;
  }
  if (err == 0) {
    result.state = StepResult::State::Done;
    // Only Trash, Delete and Move take a name out of its folder. A copy, a link, a hard link and a
    // clone all leave a file under the old path, so the folder cannot have become empty through
    // them.
    result.emptied = step.kind != StepKind::Copy && step.kind != StepKind::Link && !sharing;
  } else if (err == kFileChanged) {
    result.state = StepResult::State::Refused;
    result.line = "File changed while it was being handled: " + step.source + refusal;
  } else if (err == kKeptNotProven) {
    result.state = StepResult::State::Refused;
    result.line = refusal;
  } else {
    result.state = StepResult::State::Failed;
    result.code = err;
    // A refusal text next to a system error tells where the file is now, so it must reach the log
    // along with the error itself.
    if (!refusal.empty()) result.line = "Not put back under its name: " + step.source + refusal;
  }
  return result;
}

void LeaveGroup(FileRecord& r) {
  // A record without a group has nothing to leave. The group must drop its pointer before the
  // record is removed from the results.
  if (r.group == nullptr) return;
  std::erase(r.group->items, &r);
  r.group = nullptr;
}

// Removes the folders the run left empty, walking up from each: only folders below a scanned
// folder reached without a followed link, never a scanned folder itself.
void DeleteEmptyFolders(FileReach& reach, const std::set<std::string>& folders) {
  // The deepest first, so that a parent is tried after its children.
  std::vector<std::string> order(folders.begin(), folders.end());
  std::sort(order.begin(), order.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::set<std::string> tried;
  for (std::string folder : order) {
    while (tried.insert(WithTrailingSeparator(folder)).second) {
      std::unique_ptr<FolderHandle> parent;
      std::string name;
      // A folder that cannot be reached this way ends the walk, and nothing above it is tried from
      // here.
      if (reach.OpenParentOfFolder(folder, parent, name) != 0) break;
      if (parent->RemoveSubfolder(name) != 0) break;  // not empty: its parents are not either
      folder = ParentFolder(folder);
    }
  }
}

}  // namespace

std::vector<std::string> DryRun(const ScanResult& results, const ActionPlan& plan, Env& env) {
  // Uses the same checks as a real run, but calls none of the functions that change files.
  ActionChecks checks(env, results, plan);
  const std::string lower_word = LowerAscii(ActionWord(plan.action));
  std::vector<std::string> lines;
  lines.reserve(plan.steps.size());
  for (const ActionStep& step : plan.steps) {
    if (step.kind == StepKind::Skip) {
      lines.push_back(DescribeStep(step));
      continue;
    }
    CheckedFile file = checks.Check(step);
    if (file.verdict == Verdict::Missing) {
      // Tested ahead of the general refusal, because a file already joined to the kept one is no
      // problem to report, only one with nothing left to do.
      lines.push_back("File not found: " + step.source);
    } else if (file.verdict == Verdict::Refused && file.one_file && SharesContent(step.kind)) {
      lines.push_back("skip " + step.source + " (it is one file with " + step.target + " already)");
    } else if (file.verdict == Verdict::Go && SharesContent(step.kind) &&
               OnKeptBlocks(file, checks.Reach())) {
      lines.push_back("skip " + step.source + " (it lies on the blocks of " + step.target +
                      " already)");
    } else if (file.verdict == Verdict::Refused) {
      lines.push_back(file.code != 0
                          ? "Cannot " + lower_word + " file: " + step.source + ErrorLine(file.code)
                          : file.message);
    } else if (std::string refusal = step.kind == StepKind::Delete || step.kind == StepKind::Link ||
                                             step.kind == StepKind::HardLink
                                         ? checks.ProveKept(step, file)
                                         : std::string();
               !refusal.empty()) {
      // The proof is asked for with Delete, Link and HardLink, the kinds whose real step passes it
      // to its helper. For the others the text is empty, and the step is described as planned.
      lines.push_back(refusal);
    } else {
      lines.push_back(DescribeStep(step));
    }
  }
  return lines;
}

ActionOutcome RunAction(ScanResult& results, const ActionPlan& plan, const ActionOptions& options,
                        Env& env, const ActionHooks& hooks) {
  ActionOutcome outcome;
  const ActionKind action = plan.action;
  const std::string word = ActionWord(action);
  auto log = [&](const std::string& line) {
    if (hooks.log) hooks.log(line);
  };

  // The target and its room.
  const bool transfer = action == ActionKind::Move || action == ActionKind::Copy;
  const std::string& target = plan.target_folder;
  const std::string shown = TrimBlanks(options.target_folder);  // as the user gave it
  uint64_t target_device = 0;
  int64_t free = -1;
  std::unique_ptr<TargetGuard> target_guard;
  if (transfer) {
    FileInfo info;
    std::unique_ptr<FolderHandle> opened;
    // The folder must exist, be a folder and open. The order matters: an empty path is never
    // passed to the system, and info is read only after Stat succeeded.
    if (target.empty() || env.Stat(target, true, info) != 0 || info.kind != EntryKind::Folder ||
        env.OpenFolderHandle(target, opened) != 0) {
      log("Target folder " + shown + " doesn't exist!");
      return outcome;
    }
    target_guard = std::make_unique<TargetGuard>(env, target, std::move(opened));
    target_device = info.device;
    // A free space of -1 stands for unknown and turns off the room check below, so the run goes
    // ahead.
    if (env.FreeSpace(target, free) != 0) free = -1;
  }
  int64_t need = 0;
  outcome.total = plan.steps.size();
  for (const ActionStep& step : plan.steps) {
    if (!transfer || step.kind == StepKind::Skip) continue;
    FileInfo info;
    // A file that cannot be read now adds nothing to the need; its own step will report it.
    if (env.Stat(step.source, false, info) != 0) continue;
    // A move within one device needs no new room, while a copy always does. Moving 3 GB from the
    // target's own device and 1 GB from another one needs 1 GB. The sizes are those recorded by
    // the scan.
    if (action == ActionKind::Copy || info.device != target_device) need += step.record->size;
  }
  if (transfer && free >= 0 && free < need) {
    // Windows names the target's drive by its letter; elsewhere the folder names it.
    const bool lettered = NativePathStyle().GetKind() == PathStyle::Kind::Windows &&
                          shown.size() >= 2 && shown[1] == ':';
    log("Not enough free disk space on drive " + (lettered ? shown.substr(0, 1) : shown) + ": !");
    return outcome;
  }
  outcome.ran = true;

  // What a hard link or clone run gives back: the free space of each file system it touches,
  // before and after.
  std::map<uint64_t, std::pair<std::string, int64_t>> free_before;  // device: a folder, bytes
  if (SharesContent(action)) {
    // Saves a second Stat of a folder already seen. Of the folders on one device, the first stands
    // for the whole file system, so that its growth is counted once.
    std::set<std::string_view> seen;
    for (const ActionStep& step : plan.steps) {
      FileInfo info;
      if (step.kind == StepKind::Skip || !seen.insert(step.record->Folder()).second ||
          env.Stat(std::string(step.record->Folder()), true, info) != 0 ||
          free_before.count(info.device) != 0)
        continue;
      std::string folder(step.record->Folder());
      int64_t bytes = -1;
      if (env.FreeSpace(folder, bytes) != 0) bytes = -1;
      free_before.emplace(info.device, std::make_pair(folder, bytes));
    }
  }

  // Every file: the checks and the action on the pool (links here, one at a time), results
  // reported in the plan's order. The results themselves stay untouched until the end.
  ActionChecks checks(env, results, plan);
  // Checks and reporter are declared before the pool, so they outlive the tasks that refer to
  // them.
  Reporter reporter(plan, hooks);
  size_t done = 0;
  {
    ThreadPool::Options pool_options;
    pool_options.max_workers = 32;
    pool_options.priority = options.priority;
    pool_options.mode = ThreadPool::Mode::Transfer;
    ThreadPool pool(env, pool_options);
    for (size_t i = 0; i < plan.steps.size(); ++i) {
      // Stopping ends the queueing only: tasks already queued still finish and are reported. The
      // steps not reached stay Pending and count as left.
      if (hooks.stop && hooks.stop()) break;
      const ActionStep& step = plan.steps[i];
      ++done;
      if (hooks.progress) hooks.progress(done, outcome.total);
      if (step.kind == StepKind::Skip) {
        StepResult skipped;
        skipped.state = StepResult::State::Skipped;
        skipped.line = SkipLogLine(step);
        reporter.Complete(i, std::move(skipped));
        continue;
      }
      // Spares the remaining files a place in the queue once the target is gone. Each task asks
      // again for itself, because the folder may be replaced while it waits.
      if (transfer && target_guard->Replaced()) {
        --done;
        break;
      }
      if (hooks.status) hooks.status(StatusText(action, done, outcome.total));
      TargetGuard* to = target_guard.get();
      // Hard links change the change time of the file they join, which a comparison with
      // that file running at the same time would take for a change of its content.
      if (step.kind == StepKind::Link || step.kind == StepKind::HardLink) {
        reporter.Complete(i, TakeStep(step, plan, checks, to, env));
        continue;
      }
      // The index and the guard pointer are copied, as both belong to this turn of the loop. The
      // step is looked up anew from the plan, which stays in place for the whole run.
      pool.Queue([&, i, to] { reporter.Complete(i, TakeStep(plan.steps[i], plan, checks, to, env)); });
    }
  }  // waits for every task

  // The block above must have closed first: with tasks still running, results would be missing
  // here.
  const std::vector<StepResult> step_results = reporter.TakeResults();
  if (target_guard != nullptr && target_guard->WasReplaced())
    log("The target folder " + shown +
        " was replaced during the run: the files not yet moved or copied stay marked.");
  if (options.delete_empty_folders && action != ActionKind::Copy && action != ActionKind::Link &&
      !SharesContent(action)) {
    std::set<std::string> emptied;
    // The folder names come from the records, so this has to happen before any record is removed.
    for (size_t i = 0; i < step_results.size(); ++i)
      if (step_results[i].emptied) emptied.insert(std::string(plan.steps[i].record->Folder()));
    DeleteEmptyFolders(checks.Reach(), emptied);
  }

  if (SharesContent(action)) {
    for (const StepResult& r : step_results)
      outcome.shared_bytes += static_cast<int64_t>(r.shared);
    outcome.freed_bytes = 0;
    // Adds up the growth of each file system: 4096 bytes on one and 8192 on another give 12288. If
    // the space of one of them is unknown, before or after, the total is -1, because a partial sum
    // would mislead.
    for (const auto& [device, before] : free_before) {
      int64_t after = -1;
      if (before.second < 0 || env.FreeSpace(before.first, after) != 0 || after < 0) {
        outcome.freed_bytes = -1;
        break;
      }
      outcome.freed_bytes += after - before.second;
    }
    std::string line = "Shared " + FormatByteSize(outcome.shared_bytes) + " (" +
                       std::to_string(outcome.shared_bytes) + " bytes) with the kept files";
    // Other programs may use up space during the run and make the sum negative; the line then
    // leaves this part out, as it does for an unknown total.
    if (outcome.freed_bytes >= 0)
      line += "; the free space grew by " + FormatByteSize(outcome.freed_bytes) + " (" +
              std::to_string(outcome.freed_bytes) + " bytes)";
    log(line + ".");
  }

  if (hooks.status) hooks.status(word + " operation completed.");
  if (hooks.progress) hooks.progress(0, outcome.total);

  // A kept file given more names by the run is, from now on, as the run left it.
  if (action == ActionKind::HardLink) {
    const auto relinked = checks.RelinkedFiles();
    // Records whose identity is 0 are left as they are; only an identity already recorded is
    // renewed.
    for (const auto& r : results.files)
      if (auto found = relinked.find(r.get()); found != relinked.end() && r->identity != 0)
        r->identity = FileIdentity(found->second);
  }

  // The results: failures stay marked, dealt-with files leave (not after Copy).
  std::unordered_map<const FileRecord*, size_t> step_of;
  // Maps each record to its step, so that the loop below can go through the files in the list's
  // own order and pass over those the plan does not hold.
  for (size_t i = 0; i < plan.steps.size(); ++i)
    step_of.emplace(plan.steps[i].record, i);
  std::string lower_word = LowerAscii(word);
  std::vector<const FileRecord*> leaving;
  for (size_t k = results.files.size(); k-- > 0;) {
    FileRecord& r = *results.files[k];
    auto found = step_of.find(&r);
    if (found == step_of.end()) continue;
    const StepResult& result = step_results[found->second];
    switch (result.state) {
      case StepResult::State::Failed:
        ++outcome.failed;
        // Failures are logged here, after the run, in the order of this loop and not in the
        // plan's.
        log("Cannot " + lower_word + " file: " + r.FullPath() + ErrorLine(result.code));
        break;
      case StepResult::State::Refused:
        ++outcome.failed;
        break;
      case StepResult::State::Done:
      case StepResult::State::Missing:
      case StepResult::State::AlreadyShared:
        ++outcome.handled;
        // A copied file keeps its place in the list, since its source is still there. A file found
        // missing leaves it even after a copy.
        if (action != ActionKind::Copy || result.state == StepResult::State::Missing) {
          LeaveGroup(r);
          leaving.push_back(&r);
        }
        break;
      default:
        // Pending, Skipped and NotReached end here: nothing was done to these files, and they stay
        // in the list.
        ++outcome.left;
    }
  }
  // Sorted for the binary search that RemoveFiles makes through the predicate. From the removal
  // on, the plan's pointers to these records must not be followed.
  std::sort(leaving.begin(), leaving.end());
  results.RemoveFiles(
      [&](const FileRecord& r) { return std::binary_search(leaving.begin(), leaving.end(), &r); });

  // Summary.
  if (outcome.failed == 0) {
    // Files skipped or not reached do not count as failures, so a run that was stopped early can
    // end with this line too.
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

ActionOutcome RunAction(ScanResult& results, const ActionOptions& options, const ScanOptions& scan,
                        Env& env, const ActionHooks& hooks) {
  // The plan is made from the same results that the run then changes, and it is dropped when the
  // run returns.
  return RunAction(results, PlanAction(results, options, scan), options, env, hooks);
}

}  // namespace quillane
