// The scan filter's button and dialog: the button is down exactly while the filter is on, the
// dialog's OK keeps what it shows and Cancel switches the filter off, and a filter that would
// leave out every file is refused with the reason.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "Accessibility.h"
#include "FakeServices.h"
#include "gui/common/CriteriaEditor.h"
#include "gui/scan/FilterDialog.h"
#include "gui/settings/AppSettings.h"

namespace quillane {
namespace {

template <typename D>
void WhenShown(std::function<void(D&)> act) {
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    QVERIFY(dialog != nullptr);
    act(*dialog);
  });
}

}  // namespace

class FilterDialogTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  FakePrompter prompter_;

 private slots:
  void init() {
    QFile::remove(dir_.filePath("settings.xml"));
    store_ = std::make_unique<SettingsStore>(Env::Default(),
                                             dir_.filePath("settings.xml").toStdString());
    settings_ = std::make_unique<AppSettings>(Env::Default(), *store_);
    prompter_ = FakePrompter();
  }

  void TheButtonFollowsTheFilter() {
    QAction button;
    button.setCheckable(true);
    BindFilterButton(button, *settings_, prompter_, nullptr, nullptr);
    QVERIFY(!button.isChecked());

    WhenShown<FilterDialog>([](FilterDialog& dialog) {
      QCOMPARE(dialog.windowTitle(), QStringLiteral("Filter Files And Folders"));
      QCOMPARE(UnnamedControls(dialog), QStringList());
      dialog.IncludeButton().setChecked(true);
      dialog.Editor().ExtensionEdit()->setText(QStringLiteral("*.jpg"));
      dialog.Editor().AddExtension();
      dialog.accept();
    });
    button.trigger();
    const ScanFilterOptions& filter = settings_->Options().scan.filter;
    QVERIFY(filter.enabled);
    QCOMPARE(filter.mode, FilterMode::IncludeOnlyMatches);
    QCOMPARE(filter.criteria.extensions.text, std::string("*.jpg"));
    QVERIFY(button.isChecked());
    QVERIFY(SettingsStore(Env::Default(), dir_.filePath("settings.xml").toStdString())
                .ReadBool("Settings", "EnableFilter", false));

    // On: a click switches it off without a dialog.
    bool dialog_shown = false;
    QTimer::singleShot(0, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        dialog_shown = true;
        modal->close();
      }
    });
    button.trigger();
    QCoreApplication::processEvents();
    QVERIFY(!dialog_shown);
    QVERIFY(!settings_->Options().scan.filter.enabled);
    QVERIFY(!button.isChecked());

    // Cancel leaves it off and keeps what the filter was.
    WhenShown<FilterDialog>([](FilterDialog& dialog) {
      dialog.Editor().ExtensionEdit()->setText(QStringLiteral("*.png"));
      dialog.Editor().AddExtension();
      dialog.reject();
    });
    button.trigger();
    QVERIFY(!settings_->Options().scan.filter.enabled);
    QVERIFY(!button.isChecked());
    QCOMPARE(settings_->Options().scan.filter.criteria.extensions.text, std::string("*.jpg"));

    // The filter turned on elsewhere (a project, the options) puts the button down.
    settings_->Update([](AppSettings::Values& v) { v.options.scan.filter.enabled = true; });
    QVERIFY(button.isChecked());
  }

  // "Include only matches" with a size below 0 bytes takes no file: OK says so and the dialog
  // stays; once the criterion is off, OK closes it.
  void AFilterThatLeavesOutEveryFileIsRefused() {
    QAction button;
    button.setCheckable(true);
    BindFilterButton(button, *settings_, prompter_, nullptr, nullptr);
    WhenShown<FilterDialog>([this](FilterDialog& dialog) {
      dialog.IncludeButton().setChecked(true);
      dialog.Editor().SmallerBox()->setChecked(true);
      dialog.accept();
      QCOMPARE(prompter_.errors.size(), 1);
      QVERIFY(prompter_.errors[0].startsWith(QStringLiteral("No file is smaller than 0 bytes")));
      QVERIFY(dialog.isVisible());
      dialog.Editor().SmallerBox()->setChecked(false);
      dialog.accept();
    });
    button.trigger();
    QVERIFY(settings_->Options().scan.filter.enabled);
    QVERIFY(!settings_->Options().scan.filter.criteria.smaller.on);
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::FilterDialogTest)
#include "FilterDialogTest.moc"
