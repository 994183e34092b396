// The options of the action on the marked files, and the list of the stored settings that hold
// them.
#pragma once

#include <cstdint>
#include <string>

namespace quillane {

// The action, in the order of the action list ("PerformAction" stores 0-6).
enum class ActionKind : uint8_t {
  Trash,     // "Delete Checked Files To Recycle Bin"
  Delete,    // "Delete Checked Files"
  Move,      // "Move Checked Files"
  Copy,      // "Copy Checked Files"
  Link,      // "Create Symbolic Links"
  HardLink,  // "Replace Checked Files By Hard Links"
  Clone,     // "Share Disk Blocks Of Checked Files"
};

// The actions that keep every path and give back the space of the copies: a hard link, or
// blocks shared with the kept file.
inline bool SharesContent(ActionKind action) {
  return action == ActionKind::HardLink || action == ActionKind::Clone;
}

struct ActionOptions {
  ActionKind action = ActionKind::Trash;
  std::string target_folder;             // where Move and Copy put the files
  bool keep_folder_structure = true;     // below the files' own folder paths there
  bool delete_empty_folders = false;     // remove the folders a delete or move left empty
  bool show_move_warning = true;         // advise the trash before a delete or move
  bool show_whole_group_warning = true;  // warn about groups whose every file is marked
  // The thread priority level of the run's workers: the scan's, not stored here.
  int priority = 2;
};

// The stored settings of the actions (see engine/ScanOptions.h).
template <typename Visitor>
void VisitSettings(Visitor& v, ActionOptions& o) {
  v.Enum("PerformAction", o.action, ActionKind::Trash, ActionKind::Clone);
  v.Text("MoveToFolder", o.target_folder);
  v.Bool("DeleteEmptyFolders", o.delete_empty_folders, false);
  v.Shown("HideMoveWarningMsg", o.show_move_warning);
  v.Shown("HideDelWholeGroupWarningMsg", o.show_whole_group_warning);
  v.Bool("KeepFolderStructure", o.keep_folder_structure, true);
}

}  // namespace quillane
