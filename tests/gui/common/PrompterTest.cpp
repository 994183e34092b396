// The standard boxes: a question is answered by its buttons only.
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "gui/common/Prompter.h"

namespace quillane {

// Confirm and Retry return only once their box is answered, so each test queues a zero timer
// beforehand; it fires inside the box's own event loop and plays the user.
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
};

}  // namespace quillane

QTEST_MAIN(quillane::PrompterTest)
#include "PrompterTest.moc"
