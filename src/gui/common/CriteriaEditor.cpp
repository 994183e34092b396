/*
 * Builds the controls for a set of file criteria and moves values between them and a FileCriteria:
 * Load fills the controls, Store reads them back, and edits in between stay in the widgets. A
 * CriteriaLayout decides the captions and which optional controls exist; the pointer of a control
 * left out stays null, and later methods test for that. Check boxes and the folder selection lead
 * to FollowChecks, which disables what does not apply. The Delete key reaches the lists through
 * eventFilter.
 */
#include "gui/common/CriteriaEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QVBoxLayout>
#include <climits>

#include "engine/DosDateTime.h"
#include "engine/PathOps.h"
#include "gui/common/EnumItems.h"
#include "gui/common/Text.h"

namespace quillane {
namespace {

const char kWildcardNote[] = "Supports wildcards, e.g. DSC???? or DSC*";

// A control's accessible name from the caption it stands beside.
template <typename W>
W* Named(W* widget, const QString& name) {
  widget->setAccessibleName(name);
  return widget;
}

QString Caption(const char* text) {
  return QString::fromUtf8(text).trimmed();
}

}  // namespace

QDateTime DateTimeFromDos(int32_t packed) {
  CalendarTime t;
  // A value that does not unpack shows as today at midnight, so the editor has a valid date to
  // display.
  if (!UnpackDosDateTime(packed, t)) return QDateTime(QDate::currentDate(), QTime(0, 0));
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

int32_t DosFromDateTime(const QDateTime& time) {
  const QDate d = time.date();
  const QTime t = time.time();
  return PackDosDateTime({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()});
}

// The builders run before FollowChecks, which dereferences the size, date and name controls
// without a test. A folder box fills row 0 across both columns and the other two share row 1;
// without it they share row 0.
CriteriaEditor::CriteriaEditor(const CriteriaLayout& layout, FolderPicking pick_folders,
                               QWidget* parent)
    : QWidget(parent), pick_folders_(std::move(pick_folders)) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  if (layout.folders_title != nullptr) grid->addWidget(BuildFolders(layout), row++, 0, 1, 2);
  grid->addWidget(BuildExtensions(layout), row, 0);
  grid->addWidget(BuildFiles(layout), row, 1);
  grid->setColumnStretch(1, 1);
  FollowChecks();
}

QWidget* CriteriaEditor::BuildFolders(const CriteriaLayout& layout) {
  auto* box = new QGroupBox(QString::fromUtf8(layout.folders_title), this);
  box->setAccessibleName(Caption(layout.folders_title));
  auto* grid = new QGridLayout(box);
  folders_ = Named(new QListWidget(box), Caption(layout.folders_title));
  folders_->setObjectName(QStringLiteral("FoldersListBox"));
  folders_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  folders_->setMinimumHeight(70);
  // Key presses go to the list itself and tooltip requests to its viewport, so eventFilter watches
  // both.
  folders_->installEventFilter(this);
  folders_->viewport()->installEventFilter(this);
  auto* add = new QPushButton(QStringLiteral("Add"), box);
  add->setObjectName(QStringLiteral("AddFolderButton"));
  add->setAccessibleName(QStringLiteral("Add folder"));
  remove_folder_ = new QPushButton(QStringLiteral("Remove"), box);
  remove_folder_->setObjectName(QStringLiteral("RemoveFolderButton"));
  remove_folder_->setAccessibleName(QStringLiteral("Remove folder"));
  connect(add, &QPushButton::clicked, this, &CriteriaEditor::PickFolders);
  connect(remove_folder_, &QPushButton::clicked, this, &CriteriaEditor::RemoveSelectedFolders);
  connect(folders_, &QListWidget::itemSelectionChanged, this, &CriteriaEditor::FollowChecks);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(remove_folder_);
  buttons->addStretch(1);
  grid->addWidget(folders_, 0, 0);
  grid->addLayout(buttons, 0, 1);
  // Without a caption, folder_words_on_ and folder_words_ stay null and Store leaves those
  // criteria as they were.
  if (layout.folder_words_caption != nullptr) {
    folder_words_on_ = new QCheckBox(QString::fromUtf8(layout.folder_words_caption), box);
    folder_words_on_->setObjectName(QStringLiteral("DoNotMarkFolderNames"));
    folder_words_ = Named(new QLineEdit(box), QStringLiteral("Folder names containing"));
    folder_words_->setObjectName(QStringLiteral("ExcludeFolderNameWords"));
    connect(folder_words_on_, &QCheckBox::toggled, this, &CriteriaEditor::FollowChecks);
    auto* words = new QHBoxLayout;
    words->addWidget(folder_words_on_);
    words->addWidget(folder_words_, 1);
    grid->addLayout(words, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QString::fromLatin1(kWildcardNote), box), 2, 0, 1, 2);
  }
  return box;
}

QWidget* CriteriaEditor::BuildExtensions(const CriteriaLayout& layout) {
  auto* box = new QGroupBox(QString::fromUtf8(layout.extensions_title), this);
  box->setAccessibleName(Caption(layout.extensions_title));
  auto* column = new QVBoxLayout(box);
  extensions_ = Named(new QListWidget(box), Caption(layout.extensions_title));
  extensions_->setObjectName(QStringLiteral("ExtCheckListBox"));
  extensions_->installEventFilter(this);
  auto* label = new QLabel(QStringLiteral("Extension (in format *.ext): "), box);
  extension_edit_ = Named(new QLineEdit(box), QStringLiteral("Extension (in format *.ext)"));
  extension_edit_->setObjectName(QStringLiteral("ExtEdit"));
  extension_edit_->setPlaceholderText(QStringLiteral("*.jpg"));
  label->setBuddy(extension_edit_);
  add_extension_ = new QPushButton(QStringLiteral("Add"), box);
  add_extension_->setObjectName(QStringLiteral("AddButton"));
  add_extension_->setAccessibleName(QStringLiteral("Add extension"));
  connect(add_extension_, &QPushButton::clicked, this, &CriteriaEditor::AddExtension);
  connect(extension_edit_, &QLineEdit::returnPressed, this, &CriteriaEditor::AddExtension);
  auto* add_row = new QHBoxLayout;
  add_row->addWidget(extension_edit_, 1);
  add_row->addWidget(add_extension_);
  column->addWidget(extensions_, 1);
  column->addWidget(label);
  column->addLayout(add_row);
  return box;
}

// Returns pointers to widgets that belong to parent. The object names grow from name:
// "DoNotMarkBiggerFileSize" gives "DoNotMarkBiggerFileSizeValue" for the number and
// "DoNotMarkBiggerFileSizeType" for the unit.
CriteriaEditor::SizeControls CriteriaEditor::MakeSize(const char* caption, const char* name,
                                                      QWidget* parent) {
  SizeControls c;
  c.on = new QCheckBox(QString::fromUtf8(caption), parent);
  c.on->setObjectName(QString::fromLatin1(name));
  c.value = Named(new QSpinBox(parent), Caption(caption));
  // A spin box stops at 99 by default, which would cut larger limits.
  c.value->setRange(0, INT_MAX);
  c.value->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
  c.unit = Named(new QComboBox(parent), Caption(caption) + QStringLiteral(" unit"));
  // The order must match SizeUnit: Load and Store cast between the item index and the enumerator.
  c.unit->addItems({QStringLiteral("Bytes"), QStringLiteral("KBytes"), QStringLiteral("MBytes")});
  c.unit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Type"));
  connect(c.on, &QCheckBox::toggled, this, &CriteriaEditor::FollowChecks);
  return c;
}

CriteriaEditor::DateControls CriteriaEditor::MakeDate(const char* format, const char* name,
                                                      QWidget* parent) {
  DateControls c;
  c.format = format;
  c.on = new QCheckBox(parent);
  c.on->setObjectName(QString::fromLatin1(name));
  c.date = new QDateTimeEdit(parent);
  c.date->setCalendarPopup(true);
  c.date->setDisplayFormat(QLocale().dateTimeFormat(QLocale::ShortFormat));
  c.date->setObjectName(QString::fromLatin1(name) + QStringLiteral("Date"));
  c.kind = new QComboBox(parent);
  c.kind->addItems(DateKindItems());
  c.kind->setObjectName(QString::fromLatin1(name) + QStringLiteral("Type"));
  connect(c.on, &QCheckBox::toggled, this, &CriteriaEditor::FollowChecks);
  // Captured by value: c is a local that is gone after the return, while the copied pointers stay
  // good as long as the widgets live.
  connect(c.kind, &QComboBox::currentIndexChanged, this, [c] { Recaption(c); });
  Recaption(c);
  return c;
}

// Puts the chosen kind into the caption and the accessible names. With "%1 before:" and a kind
// text K the check box reads "K before:"; chopped(1) removes the colon, naming the date field "K
// before" and the combo box "K before date". A format must therefore end in one character to drop.
void CriteriaEditor::Recaption(const DateControls& c) {
  const QString caption = QString::fromLatin1(c.format).arg(c.kind->currentText());
  c.on->setText(caption);
  c.date->setAccessibleName(caption.chopped(1));
  c.kind->setAccessibleName(caption.chopped(1) + QStringLiteral(" date"));
}

QWidget* CriteriaEditor::BuildFiles(const CriteriaLayout& layout) {
  auto* box = new QGroupBox(QString::fromUtf8(layout.files_title), this);
  box->setAccessibleName(Caption(layout.files_title));
  auto* grid = new QGridLayout(box);
  smaller_ = MakeSize(layout.smaller_caption, "DoNotMarkSmallerFileSize", box);
  bigger_ = MakeSize(layout.bigger_caption, "DoNotMarkBiggerFileSize", box);
  older_ = MakeDate("%1 before:", "DoNotMarkOlderFiles", box);
  newer_ = MakeDate("%1 after:", "DoNotMarkNewerFiles", box);
  int row = 0;
  for (const SizeControls* s : {&smaller_, &bigger_}) {
    grid->addWidget(s->on, row, 0);
    grid->addWidget(s->value, row, 1);
    grid->addWidget(s->unit, row++, 2);
  }
  for (const DateControls* d : {&older_, &newer_}) {
    grid->addWidget(d->on, row, 0);
    grid->addWidget(d->date, row, 1);
    grid->addWidget(d->kind, row++, 2);
  }
  name_words_on_ = new QCheckBox(QString::fromUtf8(layout.name_words_caption), box);
  name_words_on_->setObjectName(QStringLiteral("DoNotMarkFileNames"));
  name_words_ = Named(new QLineEdit(box), Caption(layout.name_words_caption));
  name_words_->setObjectName(QStringLiteral("ExcludeFileNameWords"));
  connect(name_words_on_, &QCheckBox::toggled, this, &CriteriaEditor::FollowChecks);
  grid->addWidget(name_words_on_, row++, 0, 1, 3);
  grid->addWidget(name_words_, row++, 0, 1, 3);
  if (layout.full_path_option) {
    full_path_ = new QCheckBox(QStringLiteral("Match full path"), box);
    full_path_->setObjectName(QStringLiteral("MatchFullPath"));
    grid->addWidget(full_path_, row++, 0, 1, 3);
  }
  if (layout.files_note != nullptr)
    grid->addWidget(new QLabel(QString::fromUtf8(layout.files_note), box), row++, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  // row is now the first unused row, 6 without the full-path box and the note and 8 with both; it
  // absorbs spare height and keeps the controls at the top.
  grid->setRowStretch(row, 1);
  return box;
}

// Derives the enabled states from the current checks and selection, so it can be called repeatedly
// once the controls exist. Disabled fields keep their values, and Store still writes them beside
// an off flag.
void CriteriaEditor::FollowChecks() {
  for (const SizeControls* s : {&smaller_, &bigger_}) {
    s->value->setEnabled(s->on->isChecked());
    s->unit->setEnabled(s->on->isChecked());
  }
  for (const DateControls* d : {&older_, &newer_}) {
    d->date->setEnabled(d->on->isChecked());
    d->kind->setEnabled(d->on->isChecked());
  }
  name_words_->setEnabled(name_words_on_->isChecked());
  if (full_path_ != nullptr) full_path_->setEnabled(name_words_on_->isChecked());
  if (folder_words_ != nullptr) folder_words_->setEnabled(folder_words_on_->isChecked());
  if (remove_folder_ != nullptr) remove_folder_->setEnabled(!folders_->selectedItems().isEmpty());
}

// Overwrites the criteria shown with those of c. setChecked emits toggled only when a box changes,
// so the closing FollowChecks covers boxes that kept their state.
void CriteriaEditor::Load(const FileCriteria& c) {
  if (folders_ != nullptr) {
    folders_->clear();
    for (const std::string& folder : c.folders)
      folders_->addItem(PathText(folder));
  }
  if (folder_words_on_ != nullptr) {
    folder_words_on_->setChecked(c.folder_words_on);
    folder_words_->setText(FromBytes(c.folder_words.text));
  }
  // Each extension comes in checked. Store writes only checked ones, so an extension unticked
  // before a Store is missing after the next Load.
  extensions_->clear();
  for (const std::string& ext : c.extensions.items) {
    if (ext.empty()) continue;
    auto* item = new QListWidgetItem(FromBytes(ext), extensions_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  for (auto [controls, limit] : {std::pair{&smaller_, &c.smaller}, std::pair{&bigger_, &c.bigger}}) {
    controls->on->setChecked(limit->on);
    // The spin box holds an int, so the limit is clamped in 64 bits first: 3,000,000,000 shows as
    // 2147483647 and a negative limit as 0. Store then writes the number shown.
    controls->value->setValue(static_cast<int>(std::clamp<int64_t>(limit->value, 0, INT_MAX)));
    controls->unit->setCurrentIndex(static_cast<int>(limit->unit));
  }
  for (auto [controls, limit] : {std::pair{&older_, &c.older}, std::pair{&newer_, &c.newer}}) {
    controls->on->setChecked(limit->on);
    // A date that does not unpack becomes today's midnight here, and a later Store writes that
    // date even with the limit off.
    controls->date->setDateTime(DateTimeFromDos(limit->date));
    controls->kind->setCurrentIndex(static_cast<int>(limit->kind));
    Recaption(*controls);
  }
  name_words_on_->setChecked(c.name_words_on);
  name_words_->setText(FromBytes(c.name_words.text));
  if (full_path_ != nullptr) full_path_->setChecked(c.name_words_see_full_path);
  FollowChecks();
}

// Writes only the criteria whose controls were built; those of a left-out folder list, folder-word
// field or full-path box keep the caller's values in c.
void CriteriaEditor::Store(FileCriteria& c) const {
  if (folders_ != nullptr) {
    c.folders.clear();
    for (int i = 0; i < folders_->count(); ++i)
      c.folders.push_back(PathBytes(folders_->item(i)->text()));
  }
  if (folder_words_on_ != nullptr) {
    c.folder_words_on = folder_words_on_->isChecked();
    c.folder_words.Set(folder_words_->text().trimmed().toStdString());
  }
  QStringList checked;
  for (int i = 0; i < extensions_->count(); ++i)
    if (extensions_->item(i)->checkState() == Qt::Checked) checked << extensions_->item(i)->text();
  // The checked items are passed as one text with bars between: "*.jpg" and "*.png" become
  // "*.jpg|*.png"; with none checked the text is empty.
  c.extensions.Set(checked.join(QLatin1Char('|')).toStdString());
  for (auto [controls, limit] : {std::pair{&smaller_, &c.smaller}, std::pair{&bigger_, &c.bigger}}) {
    limit->on = controls->on->isChecked();
    limit->value = controls->value->value();
    limit->unit = static_cast<SizeUnit>(controls->unit->currentIndex());
  }
  for (auto [controls, limit] : {std::pair{&older_, &c.older}, std::pair{&newer_, &c.newer}}) {
    limit->on = controls->on->isChecked();
    limit->date = DosFromDateTime(controls->date->dateTime());
    // Relies on DateKindItems listing the kinds in the order of DateKind's values.
    limit->kind = static_cast<DateKind>(controls->kind->currentIndex());
  }
  c.name_words_on = name_words_on_->isChecked();
  c.name_words.Set(name_words_->text().trimmed().toStdString());
  if (full_path_ != nullptr) c.name_words_see_full_path = full_path_->isChecked();
}

// Loads a default-constructed FileCriteria, so the other criteria, the folder and extension lists
// included, take their defaults. The caller's own FileCriteria does not change until Store is
// called.
void CriteriaEditor::Clear() {
  FileCriteria cleared;
  // Dates keep what they show; only their criteria go off.
  cleared.older.date = DosFromDateTime(older_.date->dateTime());
  cleared.newer.date = DosFromDateTime(newer_.date->dateTime());
  Load(cleared);
}

// Adds the typed pattern as a checked item and empties the field. "*.a" is about the shortest
// accepted; "jpg" and "*." are refused, as is "*.JPG" when "*.jpg" is listed, ticked or not. A
// refusal returns false and leaves the text in the field.
bool CriteriaEditor::AddExtension() {
  const QString text = extension_edit_->text().trimmed();
  if (text.size() < 3 || !text.startsWith(QStringLiteral("*."))) return false;
  for (int i = 0; i < extensions_->count(); ++i)
    if (extensions_->item(i)->text().compare(text, Qt::CaseInsensitive) == 0) return false;
  auto* item = new QListWidgetItem(text, extensions_);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Checked);
  extension_edit_->clear();
  return true;
}

// Gives each folder native separators and one at its end before comparing, so "/data/photos" is
// found when "/data/photos/" is listed. Folders added earlier in the same call count as listed
// too, so a duplicate within the argument is added once.
void CriteriaEditor::AddFolders(const QStringList& folders) {
  for (QString folder : folders) {
    folder = QDir::toNativeSeparators(folder);
    if (!folder.endsWith(QDir::separator())) folder += QDir::separator();
    // As the system compares paths: two folders whose names differ in case only are two here.
    bool listed = false;
    for (int i = 0; i < folders_->count() && !listed; ++i)
      listed = SamePath(PathBytes(folders_->item(i)->text()), PathBytes(folder));
    if (!listed) folders_->addItem(folder);
  }
}

// The callback gets the current folder's text, or an empty one when no item is current, and its
// answer passes through AddFolders, which drops duplicates. Without a folder list or a callback
// nothing happens.
void CriteriaEditor::PickFolders() {
  if (folders_ == nullptr || !pick_folders_) return;
  QListWidgetItem* current = folders_->currentItem();
  AddFolders(pick_folders_(current != nullptr ? current->text() : QString()));
}

// Removes the selected folders and selects one neighbour, so repeated Delete presses keep working.
// Of rows 0 to 4 with 1 and 3 selected, row 3 goes first, then row 1; removed_at ends at 1 and the
// former row 2, now at 1, is selected. With only row 4 selected, row 3 is selected next.
void CriteriaEditor::RemoveSelectedFolders() {
  int removed_at = -1;  // where the walk from the end removed its last folder
  // From the end, since taking an item moves the later ones down by one and would make a forward
  // walk skip some.
  for (int i = folders_->count(); i-- > 0;) {
    if (!folders_->item(i)->isSelected()) continue;
    removed_at = i;
    // takeItem gives up the list's ownership, so the item must be deleted here.
    delete folders_->takeItem(i);
  }
  if (removed_at < 0) return;
  // The folder that took its place, or the new last one.
  const int select = std::min(removed_at, folders_->count() - 1);
  folders_->clearSelection();
  // select is -1 when the list has become empty.
  if (select >= 0) {
    folders_->setCurrentRow(select);
    folders_->item(select)->setSelected(true);
  }
  FollowChecks();
}

// Sees events before the watched widgets do; returning true ends their handling, while the base
// class's false lets them continue.
bool CriteriaEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    if (watched == extensions_) {
      // currentRow is -1 with nothing current; takeItem then returns null, and deleting null does
      // nothing.
      delete extensions_->takeItem(extensions_->currentRow());
      return true;
    }
    if (watched == folders_) {
      RemoveSelectedFolders();
      return true;
    }
  }
  // A folder wider than the list shows whole as the list's hint.
  if (folders_ != nullptr && watched == folders_->viewport() && event->type() == QEvent::ToolTip) {
    // The event was sent to the viewport, so its position is already in the coordinates itemAt
    // expects.
    auto* help = static_cast<QHelpEvent*>(event);
    QListWidgetItem* item = folders_->itemAt(help->pos());
    if (item != nullptr &&
        folders_->fontMetrics().horizontalAdvance(item->text()) > folders_->viewport()->width())
      QToolTip::showText(help->globalPos(), item->text(), folders_);
    else
      QToolTip::hideText();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quillane
