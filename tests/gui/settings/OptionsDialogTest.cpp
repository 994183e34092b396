// The options dialog: every field reaches the store and comes back, the column bits keep the
// bits the dialog does not show, and what the dialog did not change stays as stored.
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "Accessibility.h"
#include "gui/settings/AppSettings.h"
#include "gui/settings/OptionsDialog.h"

namespace quillane {

// Both tests work on a settings file in a temporary folder. The values go from AppSettings into
// the dialog as a copy, and Edited() hands back the changed values; the second test checks those
// without committing them.
class OptionsDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Every call opens the same path. AppSettings is given the store itself, so each test declares
  // the store first and it is destroyed last.
  std::unique_ptr<SettingsStore> Store() {
    return std::make_unique<SettingsStore>(Env::Default(), dir_.filePath("settings.xml").toStdString());
  }

 private slots:
  // Qt Test runs this before each test function. The folder is shared, so without it one test
  // would start from values another had stored.
  void init() { QFile::remove(dir_.filePath("settings.xml")); }

  void EveryFieldIsStoredAndReadBack() {
    auto store = Store();
    AppSettings settings(Env::Default(), *store);
    const AppSettings::Values before = settings.Current();
    OptionsDialog dialog(before);
    QCOMPARE(dialog.Pages().currentIndex(), 0);
    QCOMPARE(dialog.Pages().tabText(0), QString("&General"));
    dialog.show();
    QVERIFY2(UnnamedControls(dialog).isEmpty(), qPrintable(UnnamedControls(dialog).join(", ")));
    // Every box turned the other way, and the highest priority.
    const QList<QCheckBox*> boxes = dialog.findChildren<QCheckBox*>();
    // Eleven on/off fields compared below plus the eight column bits 1-8 make 19, so a box added
    // or removed fails here first.
    QCOMPARE(boxes.size(), 19);
    // Turning each box over, rather than ticking it, makes every field differ from its starting
    // value, so one that is not carried through shows up.
    for (QCheckBox* box : boxes) box->setChecked(!box->isChecked());
    dialog.findChild<QComboBox*>("PriorityComboBox")->setCurrentIndex(5);
    QVERIFY(settings.Commit(dialog.Edited()).Ok());

    // A second AppSettings on the store, so the values compared come from what was committed and
    // not from the memory of the first.
    AppSettings again(Env::Default(), *store);
    const Preferences& p = again.Prefs();
    const Settings& o = again.Options();
    QCOMPARE(p.minimize_to_tray, !before.preferences.minimize_to_tray);
    QCOMPARE(p.load_last_project, !before.preferences.load_last_project);
    QCOMPARE(o.scan.protect_system, !before.options.scan.protect_system);
    QCOMPARE(p.show_user_checked_color, !before.preferences.show_user_checked_color);
    QCOMPARE(p.show_user_checked_bold, !before.preferences.show_user_checked_bold);
    QCOMPARE(o.marking.drop_single_file_groups, !before.options.marking.drop_single_file_groups);
    QCOMPARE(o.actions.show_whole_group_warning, !before.options.actions.show_whole_group_warning);
    QCOMPARE(p.preview_office_files, !before.preferences.preview_office_files);
    QCOMPARE(o.scan.write_log, !before.options.scan.write_log);
    QCOMPARE(o.scan.skip_empty_files, !before.options.scan.skip_empty_files);
    QCOMPARE(o.scan.priority, 5);
    // Bits 1-8 cleared, bit 0 and the bits above kept.
    QCOMPARE(p.columns, 0x7FFFFE01u);
    QCOMPARE(p.preserve_group_order, !before.preferences.preserve_group_order);

    // Shown again, the dialog reads what was stored.
    OptionsDialog shown(again.Current());
    for (QCheckBox* box : shown.findChildren<QCheckBox*>()) {
      // Boxes are paired by object name; the first dialog still holds the turned state.
      auto* other = dialog.findChild<QCheckBox*>(box->objectName());
      QVERIFY(other != nullptr);
      QCOMPARE(box->isChecked(), other->isChecked());
    }
  }

  void ColumnsAndPriorityKeepWhatIsNotShown() {
    auto store = Store();
    AppSettings settings(Env::Default(), *store);
    settings.Update([](AppSettings::Values& v) {
      v.preferences.columns = 0x7FFFFFFF;
      v.options.scan.priority = 6;  // beyond the list
    });
    OptionsDialog dialog(settings.Current());
    QCOMPARE(dialog.findChild<QComboBox*>("PriorityComboBox")->currentIndex(), 5);
    dialog.findChild<QCheckBox*>("ColGroup")->setChecked(false);
    const AppSettings::Values edited = dialog.Edited();
    // Bit 8 is 0x100, and 0x7FFFFFFF without it is 0x7FFFFEFF.
    QCOMPARE(edited.preferences.columns, 0x7FFFFEFFu);
    // The list shows index 5 for the stored 6; as nobody touched it, the 6 must come back and not
    // the index.
    QCOMPARE(edited.options.scan.priority, 6);
  }
};

}  // namespace quillane

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(quillane::OptionsDialogTest)
#include "OptionsDialogTest.moc"
