// The standard boxes: a question is answered by its buttons only; the warning that can be
// silenced reports its box; a long question scrolls.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "gui/common/Prompter.h"

namespace quillane {

class PrompterTest : public QObject {
  Q_OBJECT

 private slots:
  void EscapeLeavesAQuestionOpen() {
    MessageBoxPrompter boxes;
    Prompter& prompter = boxes;
    bool was_open_after_escape = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      QCOMPARE(box->windowTitle(), QString("Confirm"));
      QTest::keyClick(box, Qt::Key_Escape);
      // Escape and closing the window are both tried before visibility is read, so one flag covers
      // both. The click on Yes must follow, since nothing else ends Confirm.
      box->close();
      was_open_after_escape = box->isVisible();
      box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(prompter.Confirm(QStringLiteral("Do you want to stop the current operation?")));
    QVERIFY(was_open_after_escape);

    // The retry box's Escape is its Cancel.
    QTimer::singleShot(0, [] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      QTest::keyClick(box, Qt::Key_Escape);
    });
    // False here means that Escape did end this box, unlike the question above.
    QVERIFY(!prompter.Retry(QStringLiteral("Increase the size and try again.")));
  }

  // The advice that can be silenced: "Warning", OK and Cancel, the box unticked at first; a
  // ticked box is reported whichever button closed it.
  void AWarningReportsItsBoxWhateverTheAnswer() {
    MessageBoxPrompter boxes;
    Prompter& prompter = boxes;
    for (bool ok : {true, false}) {
      QTimer::singleShot(0, [ok] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QCOMPARE(box->windowTitle(), QString("Warning"));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QVERIFY(box->button(QMessageBox::Ok) != nullptr && box->button(QMessageBox::Cancel) != nullptr);
        QVERIFY(box->checkBox() != nullptr);
        QCOMPARE(box->checkBox()->text(), QString("&Don't show this message again."));
        QVERIFY(!box->checkBox()->isChecked());
        box->checkBox()->setChecked(true);
        box->button(ok ? QMessageBox::Ok : QMessageBox::Cancel)->click();
      });
      bool silenced = false;
      QCOMPARE(prompter.WarnWithSilence(QStringLiteral("Use the trash."), silenced), ok);
      QVERIFY(silenced);
    }
  }

  // The list of groups marked whole scrolls in a box of its own, answered Yes or No.
  void AListQuestionScrolls() {
    MessageBoxPrompter boxes;
    Prompter& prompter = boxes;
    for (auto answer : {QDialogButtonBox::Yes, QDialogButtonBox::No}) {
      QString text;
      QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(), QString("Confirm"));
        auto* memo = dialog->findChild<QPlainTextEdit*>();
        QVERIFY(memo != nullptr && memo->isReadOnly());
        text = memo->toPlainText();
        dialog->findChild<QDialogButtonBox*>()->button(answer)->click();
      });
      QCOMPARE(prompter.ConfirmList(QStringLiteral("In the following groups all files are marked:\n\n1,2")),
               answer == QDialogButtonBox::Yes);
      QVERIFY(text.endsWith("1,2"));
    }
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::PrompterTest)
#include "PrompterTest.moc"
