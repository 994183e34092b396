// "Browse For Folders": a tree of the file system, read as it is opened, where the user checks
// the folders to add. Checking a folder checks all below it; partly checked folders show so.
#pragma once

#include <QDialog>
#include <QSortFilterProxyModel>
#include <QStringList>

#include "gui/folders/CheckedFolders.h"

class QFileSystemModel;
class QLineEdit;
class QPushButton;
class QTreeView;

namespace quillane {

class AppSettings;
class Prompter;

// The file system's folders (hidden ones too, the trash left out) with a check box each.
class CheckableFolderModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit CheckableFolderModel(QObject* parent = nullptr);

  QFileSystemModel* FileSystem() const { return file_system_; }
  QString PathOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const QString& path) const;
  const CheckedFolders& Checks() const { return checks_; }

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void ChecksChanged();

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;
  bool filterAcceptsColumn(int column, const QModelIndex& parent) const override;

 private:
  void AnnounceSubtree(const QModelIndex& index);

  QFileSystemModel* file_system_;
  CheckedFolders checks_;
  QString home_trash_;
};

class FolderPicker : public QDialog {
  Q_OBJECT

 public:
  // Its place between runs is kept through settings.
  FolderPicker(Prompter& prompter, AppSettings& settings, QWidget* parent = nullptr);

  // Opens the tree down to this folder and selects it.
  void SetInitialFolder(const QString& path);
  // After OK: the folders to add, sorted ignoring case, none inside another.
  QStringList Result() const { return result_; }

  CheckableFolderModel& Model() { return *model_; }
  QTreeView& Tree() { return *tree_; }
  QLineEdit& PathBox() { return *path_box_; }
  QPushButton& OkButton() { return *ok_button_; }

  // "Go To": selects the folder the text box names.
  void GoTo();
  // "OK": the checked folders, else the selected one, else an error.
  void AcceptChecked();
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectFolder(const QString& path);

  Prompter& prompter_;
  AppSettings& settings_;
  CheckableFolderModel* model_;
  QTreeView* tree_;
  QLineEdit* path_box_;
  QPushButton* ok_button_;
  QString initial_;  // the folder the picker opened at
  QStringList result_;
};

// "Add" of a folder list: the picker, opened at the folder a picker last showed when it still
// exists, else at `selected` (else the home folder); the folders chosen, each ending with a
// separator, the last of them remembered as where a picker opens next.
QStringList PickFolders(Prompter& prompter, AppSettings& settings, const QString& selected,
                        QWidget* parent);

}  // namespace quillane
