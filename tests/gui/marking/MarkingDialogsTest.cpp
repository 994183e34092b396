// The marking controls and dialogs: the rule and its date in the panel, the exclusions kept on
// OK and not on Cancel, the quick check marking while it stays open and keeping its criteria
// however it closes.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "SystemPaths.h"
#include "Accessibility.h"
#include "FakeServices.h"
#include "gui/common/CriteriaEditor.h"
#include "gui/marking/ExclusionsDialog.h"
#include "gui/marking/MarkingCommands.h"
#include "gui/marking/MarkingPanel.h"
#include "gui/marking/QuickCheckDialog.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"
#include "results/ResultsFixture.h"

namespace quillane {
namespace {

// Runs `act` on the dialog of type D once it shows modally.
template <typename D>
void WhenShown(std::function<void(D&)> act) {
  // The zero timer cannot fire until an event loop runs, so the call has to come before the
  // blocking call that opens the dialog; the dialog's own loop then runs the lambda. `act` is
  // captured by copy because WhenShown has returned by that time.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    // activeModalWidget() gives null when nothing is modal, and the cast gives null for a dialog
    // of another type, so both cases fail here before `act` touches the dialog.
    QVERIFY(dialog != nullptr);
    act(*dialog);
  });
}

}  // namespace

// The tests share one temporary folder, while init() gives each of them an empty settings file,
// new settings and a prompter with no recorded errors.
class MarkingDialogsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Declared before settings_, which is built on *store_; members are destroyed in reverse order,
  // so the store outlives the settings at the end.
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  FakePrompter prompter_;

  // Opens a second store on the same file, so the answer is what has reached the disk and not what
  // settings_ holds in memory. The "(none)" default tells a value that was not written from one
  // written as an empty string.
  std::string Stored(const char* name) {
    SettingsStore reread(Env::Default(), dir_.filePath("settings.xml").toStdString());
    return reread.ReadString("Settings", name, "(none)");
  }

 private slots:
  void init() {
    // Without this the new store would load what the test before it had saved.
    QFile::remove(dir_.filePath("settings.xml"));
    store_ = std::make_unique<SettingsStore>(Env::Default(),
                                             dir_.filePath("settings.xml").toStdString());
    settings_ = std::make_unique<AppSettings>(Env::Default(), *store_);
    prompter_ = FakePrompter();
  }

  // The rule and the date it compares are settings at once; the date shows for the date rules
  // only; a size rule is refused while the scan compares identical content.
  void ThePanelChoosesTheRule() {
    MarkingPanel panel(*settings_, prompter_);
    panel.show();
    QCOMPARE(UnnamedControls(panel), QStringList());
    // Starts in a mode other than EqualContent, under which index 2 is refused further down.
    settings_->Update([](AppSettings::Values& v) {
      v.options.scan.method = CompareMethod::SimilarContent;
    });
    // `index` serves both as the row in the rule box and as the number of the AutoCheckRule, so
    // the order of the box's entries must match the enum. Rows 3 and 4 compare dates; the others
    // tried here do not.
    const struct {
      int index;
      bool date_shown;
    } rules[] = {{0, false}, {1, false}, {3, true}, {4, true}, {8, false}};
    for (const auto& r : rules) {
      panel.RuleBox().setCurrentIndex(r.index);
      QCOMPARE(static_cast<int>(settings_->Options().marking.rule), r.index);
      // isVisibleTo() asks whether the box would show with the panel, so the answer does not
      // depend on the panel being on screen.
      QCOMPARE(panel.DateBox().isVisibleTo(&panel), r.date_shown);
      QCOMPARE(panel.RuleBox().toolTip(), panel.RuleBox().currentText());
    }
    // The loop ended on rule 8, which hides the date box, so a date rule is chosen again before
    // the date kind is set.
    panel.RuleBox().setCurrentIndex(3);
    panel.DateBox().setCurrentIndex(1);
    QCOMPARE(settings_->Options().marking.date_kind, DateKind::Modified);

    settings_->Update([](AppSettings::Values& v) { v.options.scan.method = CompareMethod::EqualContent; });
    // The refusal has three parts: the message goes to the prompter, the box goes back to row 3,
    // and the stored rule stays Older, which is number 3.
    panel.RuleBox().setCurrentIndex(2);
    QCOMPARE(prompter_.errors, QStringList{QString::fromUtf8(kNotApplicableInEqualMode)});
    QCOMPARE(panel.RuleBox().currentIndex(), 3);
    QCOMPARE(settings_->Options().marking.rule, AutoCheckRule::Older);
  }

  void TheExclusionsAreKeptOnOkOnly() {
    Results r({2});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    ResultsView view(model);
    MarkingCommands commands(view, *settings_, prompter_, nullptr);
    // Cancel goes first because the settings are shared by both rounds: after an OK, "*.psd" would
    // already be stored and a Cancel could no longer show that nothing was written.
    for (bool ok : {false, true}) {
      WhenShown<ExclusionsDialog>([ok](ExclusionsDialog& dialog) {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Exclude Files From Auto Check"));
        QCOMPARE(UnnamedControls(dialog), QStringList());
        dialog.Editor().ExtensionEdit()->setText(QStringLiteral("*.psd"));
        // Adding the extension changes the dialog's criteria only; the checks after EditExclusions
        // show that they reach the settings on accept().
        QVERIFY(dialog.Editor().AddExtension());
        ok ? dialog.accept() : dialog.reject();
      });
      // Returns once the queued lambda has accepted or rejected the dialog, so the checks below
      // see the final state.
      commands.EditExclusions(nullptr);
      const std::string expected = ok ? "*.psd" : "";
      QCOMPARE(settings_->Options().marking.exclusions.extensions.text, expected);
      // After Cancel the file has no ExcludeExt entry at all, hence the fallback text and not an
      // empty string.
      QCOMPARE(Stored("ExcludeExt"), ok ? expected : std::string("(none)"));
    }
  }

  // "Check" marks while the dialog stays open; Escape closes it, and its criteria are kept.
  void TheQuickCheckKeepsItsCriteria() {
    Results r({2, 3});
    ResultsModel model(Env::Default());
    model.SetResult(&r.result);
    ResultsView view(model);
    MarkingCommands commands(view, *settings_, prompter_, nullptr);
    QSignalSpy changed(&commands, &MarkingCommands::MarksChanged);
    // Capturing by reference is sound here because ShowQuickCheck returns after the dialog has
    // closed, while the test's locals still exist.
    WhenShown<QuickCheckDialog>([&](QuickCheckDialog& dialog) {
      QCOMPARE(UnnamedControls(dialog), QStringList());
      dialog.Editor().AddFolders({Sys("/data/2/")});
      dialog.findChild<QPushButton*>(QStringLiteral("CheckButton"))->click();
      // Counted while the dialog is open, which ties the signal to the click and not to the
      // closing.
      QCOMPARE(changed.count(), 1);
      QVERIFY(dialog.isVisible());
      // Escape rejects a dialog, so the folder checked further down has to be kept on this way out
      // too.
      QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    commands.ShowQuickCheck(nullptr);
    // The folder /data/2/ was the criterion, so the records of group 2 carry the user's mark, and
    // those of the other group must be left with none.
    for (const auto& group : r.result.groups)
      for (const FileRecord* record : group->items)
        QCOMPARE(record->mark, group->number == 2 ? Mark::ByUser : Mark::None);
    QCOMPARE(settings_->Options().marking.quick_check.folders,
             std::vector<std::string>{SysBytes("/data/2/")});
    // A new store reads the file again, which shows that the criteria were saved and not merely
    // held in settings_. The list has a section of its own, with the first folder under the key
    // "0".
    SettingsStore reread(Env::Default(), dir_.filePath("settings.xml").toStdString());
    QCOMPARE(reread.ReadString("QuickCheckFolders", "0", ""), SysBytes("/data/2/"));
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::MarkingDialogsTest)
#include "MarkingDialogsTest.moc"
