// The criteria controls the filter, the exclusions and the quick check share: what they load
// they store unchanged, extensions and folders are added in one form each, and each criterion's
// check box enables its controls.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QtTest>

#include "SystemPaths.h"
#include "engine/DosDateTime.h"
#include "gui/common/CriteriaEditor.h"
#include "platform/PathStyle.h"

namespace quillane {
namespace {

// Just the two folder texts are set and the rest of the layout keeps its defaults. The tests load
// and store folders, folder words and the other criteria through it.
CriteriaLayout Everything() {
  CriteriaLayout layout;
  layout.folders_title = " Folders ";
  layout.folder_words_caption = "Names containing (separate with | )";
  return layout;
}

// The criteria as one text, to compare two at once.
QString Text(const FileCriteria& c) {
  // Values are written out even where a criterion is off, so the comparison also catches an editor
  // that forgets what stands behind an unchecked box.
  QStringList parts;
  for (const std::string& f : c.folders)
    parts << QString::fromStdString(f);
  parts << QString::number(c.folder_words_on) << QString::fromStdString(c.folder_words.text)
        << QString::fromStdString(c.extensions.text) << QString::number(c.name_words_on)
        << QString::fromStdString(c.name_words.text) << QString::number(c.name_words_see_full_path);
  for (const SizeLimit* s : {&c.smaller, &c.bigger})
    parts << QStringLiteral("%1 %2 %3").arg(s->on).arg(s->value).arg(static_cast<int>(s->unit));
  for (const DateLimit* d : {&c.older, &c.newer})
    parts << QStringLiteral("%1 %2 %3").arg(d->on).arg(d->date).arg(static_cast<int>(d->kind));
  return parts.join(QLatin1Char(';'));
}

}  // namespace

class CriteriaEditorTest : public QObject {
  Q_OBJECT

 private slots:
  void WhatIsLoadedIsStored() {
    FileCriteria c;
    c.folders = {SysBytes("/photos/"), SysBytes("/a b/c/")};
    c.folder_words_on = true;
    c.folder_words.Set("backup|old*");
    c.extensions.Set("*.jpg|*.PSD");
    c.name_words_on = true;
    c.name_words.Set("copy|DSC????");
    c.name_words_see_full_path = true;
    c.smaller = {true, 10, SizeUnit::KiB};
    // Off, yet its value must survive. 2147483647 is the largest value a QSpinBox can hold.
    c.bigger = {false, 2147483647, SizeUnit::MiB};
    // DOS times count seconds in steps of two, so both dates use even seconds.
    c.older = {true, PackDosDateTime({2021, 3, 4, 5, 6, 8}), DateKind::Modified};
    c.newer = {false, PackDosDateTime({1999, 12, 31, 23, 59, 58}), DateKind::Accessed};
    CriteriaEditor editor(Everything(), nullptr);
    editor.Load(c);
    FileCriteria stored;
    editor.Store(stored);
    QCOMPARE(Text(stored), Text(c));
    // An unchecked extension is dropped for good.
    editor.Extensions()->item(1)->setCheckState(Qt::Unchecked);
    // Stored into the same object again, so the old extensions must be replaced, not added to: of
    // "*.jpg|*.PSD" only "*.jpg" is left.
    editor.Store(stored);
    QCOMPARE(stored.extensions.text, std::string("*.jpg"));
    QCOMPARE(editor.OlderBox()->text(), QStringLiteral("Modified before:"));

    // The object still holds the loaded criteria, so Store() has to switch them off and empty the
    // lists, not merely leave them alone.
    editor.Clear();
    editor.Store(stored);
    QVERIFY(stored.folders.empty() && stored.extensions.empty() && !stored.smaller.on &&
            !stored.older.on && !stored.name_words_on && !stored.folder_words_on);
  }

  void ExtensionsAreAddedInOneForm() {
    CriteriaEditor editor(Everything(), nullptr);
    // The order matters, as all cases go into one editor. " *.jpg " is trimmed and added, so
    // "*.JPG" is then refused as the same extension in another case. "jpg" and ".png" lack the
    // leading "*.", and "*." has nothing after it.
    const struct {
      const char* typed;
      bool added;
    } cases[] = {{"jpg", false}, {"*.", false},      {" *.jpg ", true},
                 {"*.JPG", false}, {"*.jpeg", true}, {".png", false}};
    for (const auto& c : cases) {
      editor.ExtensionEdit()->setText(QString::fromLatin1(c.typed));
      QCOMPARE(editor.AddExtension(), c.added);
    }
    QCOMPARE(editor.Extensions()->count(), 2);
    QCOMPARE(editor.Extensions()->item(0)->text(), QStringLiteral("*.jpg"));
    QCOMPARE(editor.Extensions()->item(0)->checkState(), Qt::Checked);
    // Enter adds too; Delete removes the selected item.
    editor.ExtensionEdit()->setText(QStringLiteral("*.png"));
    // The third item, after "*.jpg" and "*.jpeg".
    QTest::keyClick(editor.ExtensionEdit(), Qt::Key_Return);
    QCOMPARE(editor.Extensions()->count(), 3);
    editor.Extensions()->setCurrentRow(0);
    QTest::keyClick(editor.Extensions(), Qt::Key_Delete);
    QCOMPARE(editor.Extensions()->item(0)->text(), QStringLiteral("*.jpeg"));
  }

  // A folder is listed once whatever its final separator (and its letter case where the system
  // ignores it); removing selected
  // folders selects the one that took the last removed one's place, or the new last one. The
  // picker starts at the selected folder.
  void FoldersAreListedOnce() {
    QString started_at;
    CriteriaEditor editor(Everything(), [&](const QString& selected) {
      started_at = selected;
      // One new folder without its final separator, and one that is already listed.
      return QStringList{Sys("/E"), Sys("/a/")};
    });
    editor.AddFolders({Sys("/a"), Sys("/a/"), Sys("/B/"),
                       Sys("/C/"), Sys("/D/")});
    // Five folders given, four listed: "/a" and "/a/" are the same one.
    QCOMPARE(editor.Folders()->count(), 4);
    editor.AddFolders({Sys("/A/")});
    const bool case_ignored = NativePathStyle().IgnoresCase();
    QCOMPARE(editor.Folders()->count(), case_ignored ? 4 : 5);
    // Where case counts, "/A/" became a fifth item; removing it lets both kinds of system go on
    // with the same four folders. takeItem() hands the item to the caller, hence the delete.
    if (!case_ignored) delete editor.Folders()->takeItem(4);
    editor.Folders()->setCurrentRow(1);
    editor.PickFolders();
    QCOMPARE(started_at, Sys("/B/"));
    // Only "/E" was new. It comes last and gets the separator it lacked.
    QCOMPARE(editor.Folders()->count(), 5);
    QCOMPARE(editor.Folders()->item(4)->text(), Sys("/E/"));

    // "/B/" is still selected from the picker step and would otherwise be removed too.
    editor.Folders()->clearSelection();
    editor.Folders()->item(3)->setSelected(true);
    editor.Folders()->item(4)->setSelected(true);
    editor.RemoveSelectedFolders();
    QCOMPARE(editor.Folders()->count(), 3);
    // Rows 3 and 4 of five went and nothing moved into their place, so the new last row, 2, is
    // selected.
    QCOMPARE(editor.Folders()->currentRow(), 2);
    editor.Folders()->clearSelection();
    editor.Folders()->item(0)->setSelected(true);
    QTest::keyClick(editor.Folders(), Qt::Key_Delete);
    QCOMPARE(editor.Folders()->item(0)->text(), Sys("/B/"));
    // Here "/B/" moved up into the removed row 0, so the selection stays at 0.
    QCOMPARE(editor.Folders()->currentRow(), 0);
  }

  void EachCheckBoxEnablesItsControls() {
    CriteriaEditor editor(Everything(), nullptr);
    // Default criteria have these limits off, so their controls must start disabled.
    editor.Load(FileCriteria());
    QVERIFY(!editor.SmallerValue()->isEnabled() && !editor.SmallerUnit()->isEnabled());
    QVERIFY(!editor.OlderDate()->isEnabled() && !editor.NameWords()->isEnabled());
    QVERIFY(!editor.FullPathBox()->isEnabled());
    editor.SmallerBox()->setChecked(true);
    editor.OlderBox()->setChecked(true);
    editor.NameWordsBox()->setChecked(true);
    QVERIFY(editor.SmallerValue()->isEnabled() && editor.SmallerUnit()->isEnabled());
    QVERIFY(editor.OlderDate()->isEnabled() && editor.OlderKind()->isEnabled());
    QVERIFY(editor.NameWords()->isEnabled() && editor.FullPathBox()->isEnabled());
    // The box's caption follows the chosen kind of date: index 2 is the access date.
    editor.OlderKind()->setCurrentIndex(2);
    QCOMPARE(editor.OlderBox()->text(), QStringLiteral("Accessed before:"));
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::CriteriaEditorTest)
#include "CriteriaEditorTest.moc"
