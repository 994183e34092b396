// CriteriaEditor: the controls of one set of file criteria — folders, extensions, sizes, dates
// and words — as the scan filter, the auto-check exclusions and the quick check show them. It
// edits a copy: Load fills the controls, Store writes what they show back.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "engine/FileCriteria.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace quillane {

// Which controls a use of the criteria shows, and their captions.
struct CriteriaLayout {
  // A " Folders " box with a list, "Add" and "Remove" (the filter and the quick check).
  const char* folders_title = nullptr;
  // In the folders box: words in the folder path, with this caption (the filter).
  const char* folder_words_caption = nullptr;
  const char* extensions_title = " File Extensions ";
  const char* files_title = " Files ";
  const char* smaller_caption = "Size smaller than:";
  const char* bigger_caption = "Size bigger than:";
  const char* name_words_caption = "File names containing (separate with | )";
  // "Match full path" beside the name words (the exclusions and the quick check).
  bool full_path_option = true;
  // Under the files' criteria.
  const char* files_note = "Supports wildcards, e.g. DSC???? or DSC*";
};

class CriteriaEditor : public QWidget {
  Q_OBJECT

 public:
  // pick_folders: asks the user for folders to add, given the selected one; empty when none.
  using FolderPicking = std::function<QStringList(const QString& start)>;
  CriteriaEditor(const CriteriaLayout& layout, FolderPicking pick_folders,
                 QWidget* parent = nullptr);

  void Load(const FileCriteria& criteria);
  // The criteria the controls show; only the checked extensions stay.
  void Store(FileCriteria& criteria) const;
  // Empties every list and switches every criterion off ("Reset").
  void Clear();

  // Adds the extension the edit holds: "*.ext", at least three characters, not yet listed
  // (letter case ignored); false, and nothing added, otherwise.
  bool AddExtension();
  // Adds folders (each ends with a separator), skipping those listed (as the system compares
  // paths).
  void AddFolders(const QStringList& folders);
  // Removes the selected folders and selects the one that took the last one's place.
  void RemoveSelectedFolders();
  // "Add" of the folders: the picker (given the selected folder to start at) and the folders it
  // returns added.
  void PickFolders();

  QListWidget* Folders() const { return folders_; }
  QListWidget* Extensions() const { return extensions_; }
  QLineEdit* ExtensionEdit() const { return extension_edit_; }
  QCheckBox* SmallerBox() const { return smaller_.on; }
  QSpinBox* SmallerValue() const { return smaller_.value; }
  QComboBox* SmallerUnit() const { return smaller_.unit; }
  QCheckBox* OlderBox() const { return older_.on; }
  QDateTimeEdit* OlderDate() const { return older_.date; }
  QComboBox* OlderKind() const { return older_.kind; }
  QCheckBox* NameWordsBox() const { return name_words_on_; }
  QLineEdit* NameWords() const { return name_words_; }
  QCheckBox* FullPathBox() const { return full_path_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct SizeControls {
    QCheckBox* on = nullptr;
    QSpinBox* value = nullptr;
    QComboBox* unit = nullptr;
  };
  struct DateControls {
    QCheckBox* on = nullptr;
    QDateTimeEdit* date = nullptr;
    QComboBox* kind = nullptr;
    const char* format = nullptr;  // "%1 before:" or "%1 after:"
  };
  QWidget* BuildFolders(const CriteriaLayout& layout);
  QWidget* BuildExtensions(const CriteriaLayout& layout);
  QWidget* BuildFiles(const CriteriaLayout& layout);
  SizeControls MakeSize(const char* caption, const char* name, QWidget* parent);
  DateControls MakeDate(const char* format, const char* name, QWidget* parent);
  void FollowChecks();
  static void Recaption(const DateControls& controls);

  FolderPicking pick_folders_;
  QListWidget* folders_ = nullptr;
  QPushButton* remove_folder_ = nullptr;
  QCheckBox* folder_words_on_ = nullptr;
  QLineEdit* folder_words_ = nullptr;
  QListWidget* extensions_ = nullptr;
  QLineEdit* extension_edit_ = nullptr;
  QPushButton* add_extension_ = nullptr;
  SizeControls smaller_, bigger_;
  DateControls older_, newer_;
  QCheckBox* name_words_on_ = nullptr;
  QLineEdit* name_words_ = nullptr;
  QCheckBox* full_path_ = nullptr;
};

// A packed DOS date-time as the date editors show it, and back (local time, as the dates of the
// files are shown).
QDateTime DateTimeFromDos(int32_t packed);
int32_t DosFromDateTime(const QDateTime& time);

}  // namespace quillane
