// FolderListModel: the "Folders" grid over the folder list a scan covers. Column 0 and 1 are the
// entry's two options as check boxes ("exclude from auto-check", "disable self-scan"), column 2
// its path. Row i is entry i of the list, always.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "engine/ScanResult.h"

namespace quillane {

struct DroppedItems {
  std::vector<std::string> folders;
  std::string project;
};

class FolderListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kExcludeColumn, kNoSelfScanColumn, kPathColumn, kColumnCount };

  explicit FolderListModel(QObject* parent = nullptr);

  const FolderList& Folders() const { return folders_; }
  void SetFolders(FolderList folders);

  // Adds a folder with both options off unless it is listed already; returns its row either way.
  int AddFolder(const std::string& path);
  // Removes these rows; returns the row to select afterwards (-1 when nothing was removed): the
  // lowest row removed, or the row before it when that was the last row.
  int RemoveRows(std::vector<int> rows);

  // A drop ("text/uri-list"): its first project file (".qwpj"), and its other local paths in
  // order, which may name folders to add.
  static DroppedItems Dropped(const QList<QUrl>& urls);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  FolderList folders_;
};

}  // namespace quillane
