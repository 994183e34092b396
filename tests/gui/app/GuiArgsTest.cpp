/*
 * Checks how the window program's arguments are read: ParseGuiArgs gets a list and gives back
 * either the parsed arguments or nothing and a message. The tests cover what is accepted, what is
 * refused and the effect of a double dash.
 */
#include <QtTest>

#include "gui/app/GuiArgs.h"

namespace quillane {

class GuiArgsTest : public QObject {
  Q_OBJECT

 private slots:
  // Options and the project's extension are recognised in either letter case.
  void ReadsFoldersProjectAndOptions() {
    std::string error;
    auto args = ParseGuiArgs({"/a", "b dir", "saved.QWPJ", "-EXP", "out.csv;out.qwpj", "-S", "--scan"}, error);
    QVERIFY(args.has_value());
    QCOMPARE(args->folders, (std::vector<std::string>{"/a", "b dir"}));
    QCOMPARE(args->project, std::string("saved.QWPJ"));
    QCOMPARE(args->export_list, std::string("out.csv;out.qwpj"));
    QVERIFY(args->quit_after_scan);
    QVERIFY(args->scan_at_start);
    // Options and the export list count too: all 7 arguments given.
    QCOMPARE(args->argument_count, 7);
  }

  void RefusesUnknownOptionsAndAMissingList_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << QStringList{"/a", "--frobnicate"} << "unknown option \"--frobnicate\"";
    QTest::newRow("exp at the end") << QStringList{"/a", "-exp"} << "-exp needs a list of files to export to";
    QTest::newRow("single dash word") << QStringList{"-x"} << "unknown option \"-x\"";
  }
  // Runs once for each row of the _data function above.
  void RefusesUnknownOptionsAndAMissingList() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    std::vector<std::string> raw;
    for (const QString& a : args)
      raw.push_back(a.toStdString());
    std::string message;
    QVERIFY(!ParseGuiArgs(raw, message).has_value());
    QCOMPARE(QString::fromStdString(message), error);
  }

  void TakesDashedNamesAfterDoubleDash() {
    std::string error;
    auto args = ParseGuiArgs({"--", "-s", "--scan"}, error);
    QVERIFY(args.has_value());
    // After "--" even known options are taken as folders.
    QCOMPARE(args->folders, (std::vector<std::string>{"-s", "--scan"}));
    QVERIFY(!args->quit_after_scan);
  }
};

}  // namespace quillane

// Needs no application object, as only strings are handled.
QTEST_APPLESS_MAIN(quillane::GuiArgsTest)
#include "GuiArgsTest.moc"
