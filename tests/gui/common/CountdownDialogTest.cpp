// The after-scan countdown: it starts at its seconds and counts down once a tick; at zero it acts
// and closes, or, when it cannot act, stays at 0 until cancelled.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "Accessibility.h"
#include "gui/common/CountdownDialog.h"

namespace quillane {

class CountdownDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void CountsDownAndActsAtZero() {
    int asked = 0;
    CountdownDialog dialog(QStringLiteral("closing after %1 sec..."), 3, [&] { return ++asked > 0; },
                           nullptr, 300);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Warning"));
    QCOMPARE(dialog.Text(), QStringLiteral("closing after 3 sec..."));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    QCOMPARE(UnnamedControls(dialog), QStringList());
    QTRY_COMPARE(dialog.Remaining(), 2);
    QCOMPARE(dialog.Text(), QStringLiteral("closing after 2 sec..."));
    QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(asked, 1);
    QCOMPARE(accepted.count(), 1);
  }

  void StaysAtZeroWhenItCannotActUntilCancelled() {
    int asked = 0;
    CountdownDialog dialog(QStringLiteral("%1"), 2, [&] {
      ++asked;
      return false;
    }, nullptr, 20);
    dialog.show();
    QTRY_COMPARE(asked, 1);
    QTest::qWait(100);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.Text(), QStringLiteral("0"));
    QCOMPARE(asked, 1);
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::CountdownDialogTest)
#include "CountdownDialogTest.moc"
