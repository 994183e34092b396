/*
 * Checks the bookkeeping behind a tree of folder check boxes, and the sorting of a folder list
 * that drops nested entries. Set changes one folder, State derives the box of any folder from what
 * is checked around it, and Checked returns just the topmost checked folders. Subfolders come from
 * a callback, here a lookup in a fixed map, so the disk is never read.
 */
#include <QtTest>
#include <map>

#include "gui/folders/CheckedFolders.h"

namespace quillane {

// A small tree: / holds a and b; a holds a/x, a/y, a/z; a/y holds a/y/deep.
class CheckedFoldersTest : public QObject {
  Q_OBJECT

  std::map<QString, QStringList> tree_{
      {"/", {"/a", "/b"}},
      {"/a", {"/a/x", "/a/y", "/a/z"}},
      {"/a/y", {"/a/y/deep"}},
  };
  // A folder missing from the map, such as /b or /a/yy, yields an empty list and so counts as
  // having no subfolders. The callback holds this, so the result must not outlive the test object.
  CheckedFolders Checks() {
    return CheckedFolders([this](const QString& folder) { return tree_[folder]; });
  }

 private slots:
  void CheckingAFolderChecksItsSubtreeAndMarksItsParentsPartly() {
    CheckedFolders checks = Checks();
    checks.Set("/a/y", true);
    QCOMPARE(checks.State("/a/y"), Qt::Checked);
    QCOMPARE(checks.State("/a/y/deep"), Qt::Checked);
    QCOMPARE(checks.State("/a"), Qt::PartiallyChecked);
    QCOMPARE(checks.State("/"), Qt::PartiallyChecked);
    QCOMPARE(checks.State("/a/x"), Qt::Unchecked);
    // A sibling whose name starts like the checked one is not inside it.
    QCOMPARE(checks.State("/a/yy"), Qt::Unchecked);
    QCOMPARE(checks.Checked(), QStringList{"/a/y"});
  }

  void CheckingAParentAbsorbsWhatWasCheckedBelowIt() {
    CheckedFolders checks = Checks();
    checks.Set("/a/x", true);
    checks.Set("/a/y/deep", true);
    checks.Set("/a", true);
    QCOMPARE(checks.Checked(), QStringList{"/a"});
    checks.Set("/a/x", true);  // already checked through /a
    QCOMPARE(checks.Checked(), QStringList{"/a"});
  }

  void UncheckingInsideACheckedFolderKeepsTheRestChecked() {
    CheckedFolders checks = Checks();
    checks.Set("/a", true);
    // Taking out a folder that is checked through /a splits /a into its subfolders: /a/x and /a/z
    // stay, and /a/y is split in turn. Its only child is the one taken out, so nothing of /a/y
    // remains.
    checks.Set("/a/y/deep", false);
    QCOMPARE(checks.Checked(), (QStringList{"/a/x", "/a/z"}));
    QCOMPARE(checks.State("/a"), Qt::PartiallyChecked);
    QCOMPARE(checks.State("/a/y"), Qt::Unchecked);  // its only subfolder is out
    checks.Set("/a/x", false);
    checks.Set("/a/z", false);
    QVERIFY(checks.Empty());
    QCOMPARE(checks.State("/"), Qt::Unchecked);
  }

  void TheRootCanBeCheckedAndSplit() {
    CheckedFolders checks = Checks();
    checks.Set("/", true);
    QCOMPARE(checks.State("/b"), Qt::Checked);
    // The root splits in the same way: its subfolders are /a and /b, and without /b only /a is
    // left.
    checks.Set("/b", false);
    QCOMPARE(checks.Checked(), QStringList{"/a"});
    QCOMPARE(checks.State("/"), Qt::PartiallyChecked);
  }

  void TheResultIsSortedIgnoringCaseWithoutNestedFolders() {
    const struct {
      QStringList in, out;
    } cases[] = {
        {{"/b", "/A", "/a/b"}, {"/A", "/a/b", "/b"}},  // /a/b is not inside /A on this system
        {{"/data/b", "/data", "/Data"}, {"/data", "/Data"}},
        {{"/x", "/x", "/x/y/z"}, {"/x"}},
        {{"/", "/home"}, {"/"}},
        {{"/ab", "/a"}, {"/a", "/ab"}},
    };
    for (const auto& c : cases) {
      QStringList got = SortAndDropNested(c.in);
      // Equal sizes plus every expected folder being present prove the same set. Order is checked
      // by neighbours instead, because /data and /Data tie when case is ignored and may come
      // either way round.
      QCOMPARE(got.size(), c.out.size());
      for (const QString& folder : c.out)
        QVERIFY2(got.contains(folder), qPrintable(folder));
      for (qsizetype i = 1; i < got.size(); ++i)
        QVERIFY(got[i - 1].compare(got[i], Qt::CaseInsensitive) <= 0);
    }
  }
};

}  // namespace quillane

QTEST_GUILESS_MAIN(quillane::CheckedFoldersTest)
#include "CheckedFoldersTest.moc"
