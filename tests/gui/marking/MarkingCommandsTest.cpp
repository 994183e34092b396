// The window's marking commands against the core's: the same marks as the core's commands give
// on a twin of the result, the questions before a user's marks are undone, the grid's keys and
// menu, and groups of one file leaving the grid with the selection kept.
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "FakeServices.h"
#include "engine/DosDateTime.h"
#include "gui/marking/MarkingCommands.h"
#include "gui/results/ResultsModel.h"
#include "gui/results/ResultsView.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"
#include "marking/Marks.h"
#include "results/ResultsFixture.h"

namespace quillane {
namespace {

// Groups of 3, 2 and 4 files whose dates, names and folders differ, so that every rule picks.
std::unique_ptr<Results> Varied() {
  auto r = std::make_unique<Results>(std::vector<int>{3, 2, 4});
  int i = 0;
  for (const auto& group : r->result.groups)
    for (FileRecord* record : group->items) {
      ++i;
      record->created = PackDosDateTime({2020, 1 + (i * 5) % 12, 1 + i, 0, 0, 0});
      record->modified = PackDosDateTime({2021, 1 + (i * 7) % 12, 1 + i, 0, 0, 0});
      if (i % 3 == 0) record->Relocate(test::SystemPath("/data/deeper/folder/" + std::string(i, 'n') + ".txt"));
    }
  return r;
}

std::vector<Mark> MarksOf(const ScanResult& result) {
  std::vector<Mark> marks;
  for (const auto& group : result.groups)
    for (const FileRecord* record : group->items)
      marks.push_back(record->mark);
  return marks;
}

void SetMarks(ScanResult& result, const std::vector<Mark>& marks) {
  size_t i = 0;
  for (const auto& group : result.groups)
    for (FileRecord* record : group->items)
      record->mark = marks[i++];
}

}  // namespace

class MarkingCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<AppSettings> settings_;
  FakePrompter prompter_;
  std::unique_ptr<Results> shown_, twin_;
  std::unique_ptr<ResultsModel> model_;
  std::unique_ptr<ResultsView> view_;
  std::unique_ptr<MarkingCommands> commands_;

  // The grid's row of the twin's record, for the core's commands on the same rows.
  std::vector<FileRecord*> TwinRows(const std::vector<int>& rows) {
    std::vector<FileRecord*> all;
    for (const auto& group : twin_->result.groups)
      for (FileRecord* record : group->items)
        all.push_back(record);
    std::vector<FileRecord*> picked;
    for (int row : rows)
      picked.push_back(all[static_cast<size_t>(row)]);
    return picked;
  }
  void Select(const std::vector<int>& rows) {
    view_->clearSelection();
    view_->selectionModel()->setCurrentIndex(model_->index(rows.front(), 1),
                                             QItemSelectionModel::NoUpdate);
    for (int row : rows)
      view_->selectionModel()->select(model_->index(row, 1),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  bool RowsShowTheMarks() {
    for (int row = 0; row < model_->rowCount(); ++row) {
      const bool checked =
          model_->data(model_->index(row, ResultsModel::kCheckColumn), Qt::CheckStateRole).toInt() ==
          Qt::Checked;
      if (checked != model_->RecordAt(row)->Marked()) return false;
    }
    return true;
  }

 private slots:
  void init() {
    QFile::remove(dir_.filePath("settings.xml"));
    store_ = std::make_unique<SettingsStore>(Env::Default(),
                                             dir_.filePath("settings.xml").toStdString());
    settings_ = std::make_unique<AppSettings>(Env::Default(), *store_);
    prompter_ = FakePrompter();
    shown_ = Varied();
    twin_ = Varied();
    model_ = std::make_unique<ResultsModel>(Env::Default());
    model_->SetResult(&shown_->result);
    view_ = std::make_unique<ResultsView>(*model_);
    commands_ = std::make_unique<MarkingCommands>(*view_, *settings_, prompter_, nullptr);
    view_->show();
    view_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
    view_->setFocus();
  }

  // Every rule marks what the core's auto-check marks, and the rows show it.
  void AutoCheckMarksAsTheCoreDoes() {
    for (AutoCheckRule rule : {AutoCheckRule::Older, AutoCheckRule::Newer,
                               AutoCheckRule::ShorterName, AutoCheckRule::LongerPath,
                               AutoCheckRule::None}) {
      settings_->Update([&](AppSettings::Values& v) {
        v.options.marking.rule = rule;
        v.options.marking.date_kind = DateKind::Modified;
      });
      QSignalSpy changed(commands_.get(), &MarkingCommands::MarksChanged);
      commands_->AutoCheck();
      AutoCheckAll(twin_->result, settings_->Options().marking);
      QCOMPARE(MarksOf(shown_->result), MarksOf(twin_->result));
      QCOMPARE(changed.count(), 1);
      QVERIFY(RowsShowTheMarks());
    }
    QVERIFY(prompter_.questions.isEmpty());
  }

  // A user's mark makes auto-check ask: No changes nothing, Yes marks by the rule. With every
  // scanned folder excluded from auto-check the button says there is nothing to select.
  void AutoCheckAsksFirstAndRefusesWhenNothingCanBeSelected() {
    std::vector<Mark> marks(9, Mark::None);
    marks[4] = Mark::ByUser;
    SetMarks(shown_->result, marks);
    prompter_.answers = {false};
    commands_->AutoCheck();
    QCOMPARE(MarksOf(shown_->result), marks);
    QCOMPARE(prompter_.questions.size(), 1);
    QCOMPARE(prompter_.questions[0], QString::fromUtf8(kAutoCheckUserMarksQuestion));
    prompter_.answers = {true};
    commands_->AutoCheck();
    AutoCheckAll(twin_->result, settings_->Options().marking);
    QCOMPARE(MarksOf(shown_->result), MarksOf(twin_->result));

    shown_->result.folders = {ScanFolder(test::SystemPath("/data/"), {kExcludeFromAutoCheck})};
    SetMarks(shown_->result, marks);
    prompter_.answers = {true};
    commands_->AutoCheck();
    QCOMPARE(prompter_.errors, QStringList{QString::fromUtf8(kNothingToSelect)});
    QCOMPARE(MarksOf(shown_->result), marks);
  }

  // The grid's menu and keys act on the selected rows as the core's commands do; those that may
  // undo a user's mark ask first, and No leaves every mark.
  void TheSelectionsCommandsAreTheCores() {
    QCOMPARE(view_->RowMenu().actions().size(), 4);
    std::vector<Mark> marks = {Mark::ByRule, Mark::None, Mark::ByUser, Mark::None, Mark::ByRule,
                               Mark::None,   Mark::None, Mark::ByRule, Mark::None};
    struct Case {
      const char* name;
      QKeySequence keys;
      std::function<bool(const std::vector<FileRecord*>&)> core;
      bool asks;  // the selection holds a user's mark
    };
    const std::vector<int> rows = {0, 1, 2, 7};
    const Case cases[] = {
        {"check", QKeySequence(Qt::CTRL | Qt::Key_K), CheckSelected, false},
        {"invert", QKeySequence(Qt::CTRL | Qt::Key_I), InvertSelected, true},
        {"uncheck", QKeySequence(Qt::CTRL | Qt::Key_U), UncheckSelected, true},
        {"all but excluded", QKeySequence(Qt::CTRL | Qt::Key_E),
         [this](const std::vector<FileRecord*>&) {
           return CheckAllExceptExcluded(twin_->result, settings_->Options().marking);
         },
         true},
    };
    for (const Case& c : cases) {
      for (bool yes : {false, true}) {
        SetMarks(shown_->result, marks);
        SetMarks(twin_->result, marks);
        Select(rows);
        prompter_ = FakePrompter();
        prompter_.answers = {yes};
        QTest::keySequence(view_.get(), c.keys);
        QCOMPARE(prompter_.questions.size(), c.asks ? 1 : 0);
        if (c.asks && !yes) {
          QCOMPARE(MarksOf(shown_->result), marks);
          continue;
        }
        c.core(TwinRows(rows));
        QVERIFY2(MarksOf(shown_->result) == MarksOf(twin_->result), c.name);
        QVERIFY(RowsShowTheMarks());
      }
    }
  }

  // "Uncheck All" asks only when a user's mark would go; the quick check's commands are the
  // core's, with the criteria the dialog shows.
  void AllAtOnceAndByCriteria() {
    SetMarks(shown_->result, std::vector<Mark>(9, Mark::ByRule));
    commands_->UncheckAll(nullptr);
    QVERIFY(prompter_.questions.isEmpty());
    QCOMPARE(MarksOf(shown_->result), std::vector<Mark>(9, Mark::None));

    commands_->CheckAll();
    QCOMPARE(MarksOf(shown_->result), std::vector<Mark>(9, Mark::ByUser));
    prompter_.answers = {false};
    commands_->UncheckAll(nullptr);
    QCOMPARE(prompter_.questions.size(), 1);
    QCOMPARE(MarksOf(shown_->result), std::vector<Mark>(9, Mark::ByUser));

    commands_->CheckAllExceptFirst();
    CheckAllExceptFirst(twin_->result);
    QCOMPARE(MarksOf(shown_->result), MarksOf(twin_->result));

    FileCriteria in_group_two;
    in_group_two.folders = {test::SystemPath("/data/2/")};
    MarkingOptions options = settings_->Options().marking;
    options.quick_check = in_group_two;
    for (bool check : {false, true}) {
      commands_->ByCriteria(in_group_two, check);
      QuickCheck(twin_->result, options, check);
      QCOMPARE(MarksOf(shown_->result), MarksOf(twin_->result));
    }
    QVERIFY(RowsShowTheMarks());
  }

  // Space marks every selected row as the user (or unmarks them all, as the current row goes).
  void SpaceMarksTheSelectedRows() {
    Select({3, 1, 5});
    QTest::keyClick(view_.get(), Qt::Key_Space);
    for (int row : {1, 3, 5})
      QCOMPARE(model_->RecordAt(row)->mark, Mark::ByUser);
    QCOMPARE(model_->RecordAt(0)->mark, Mark::None);
    QTest::keyClick(view_.get(), Qt::Key_Space);
    for (int row : {1, 3, 5})
      QCOMPARE(model_->RecordAt(row)->mark, Mark::None);
  }

  // A group left with one file goes with it when the settings say so; the other rows keep their
  // order and the selection stays on its file.
  void GroupsOfOneGoAndTheSelectionStays() {
    settings_->Update([](AppSettings::Values& v) { v.options.marking.drop_single_file_groups = true; });
    DuplicateGroup& second = *shown_->result.groups[1];
    FileRecord* leaving = second.items.back();
    second.items.pop_back();
    leaving->group = nullptr;
    FileRecord* selected = model_->RecordAt(6);
    Select({6});
    commands_->AutoCheck();
    QCOMPARE(model_->rowCount(), 7);
    QCOMPARE(shown_->result.groups.size(), size_t{2});
    QCOMPARE(view_->SelectedRecords(), std::vector<FileRecord*>{selected});
    QCOMPARE(view_->currentIndex().row(), 4);
    QVERIFY(RowsShowTheMarks());
  }
};

}  // namespace quillane

QTEST_MAIN(quillane::MarkingCommandsTest)
#include "MarkingCommandsTest.moc"
