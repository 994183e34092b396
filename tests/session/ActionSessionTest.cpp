#include "session/ActionSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/ScanWorker.h"
#include "persistence/Project.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using namespace std::chrono_literals;
using test::FaultEnv;
using test::TempTree;

// The system with every drive removable, when asked.
class DrivesEnv : public FaultEnv {
 public:
  DriveKind DriveKindOf(const std::string& path) override {
    return removable ? DriveKind::Removable : FaultEnv::DriveKindOf(path);
  }
  bool removable = false;
};

// The topics in the order asked, as short words.
const char* Word(QuestionTopic topic) {
  switch (topic) {
    case QuestionTopic::WholeGroupsMarked:
      return "whole";
    case QuestionTopic::RecycleAdvice:
      return "advice";
    case QuestionTopic::NothingMarked:
      return "nothing";
    case QuestionTopic::ChooseTarget:
      return "choose";
    case QuestionTopic::NoTargetChosen:
      return "no-target";
    case QuestionTopic::CreateTarget:
      return "create";
    case QuestionTopic::CannotCreateTarget:
      return "cannot-create";
    case QuestionTopic::UnprotectedScan:
      return "unprotected";
    case QuestionTopic::Perform:
      return "perform";
    case QuestionTopic::RemovableMedia:
      return "removable";
  }
  return "?";
}

class ActionSessionTest : public ::testing::Test {
 protected:
  ActionSessionTest() : walker_(env_) {
    env_.data_home = tree_.Path("data/");
    tree_.Folder("data");
    tree_.Write("src/keep.txt", "same");
    tree_.Write("src/a/m1.txt", "same");
    tree_.Write("src/b/m2.txt", "same");
    tree_.Write("src/c/m3.txt", "other");
    tree_.Write("src/d/m4.txt", "other");
  }
  // Scans src/ for identical files; files whose names start with "m" are marked, so the second
  // group is marked whole.
  void Scan() {
    results_.Reset(false);
    results_.folders = {{tree_.Path("src/"), {}}};
    ScanOptions scan;
    ScanWorker worker(results_, scan, walker_, env_);
    worker.Execute();
    for (const auto& r : results_.files)
      if (r->Name().starts_with("m")) r->mark = Mark::ByRule;
  }
  TempTree tree_;
  DrivesEnv env_;
  ScanResult results_;
  FolderWalker walker_;
};

// Which questions come, in which order, for each action and the settings that decide them; the
// answers are all Yes (OK), and a picked folder where one is asked for.
TEST_F(ActionSessionTest, TheQuestionsComeInTheirOrder) {
  struct Case {
    ActionKind action;
    bool whole_group_warning;
    bool move_warning;
    bool target_given;
    bool removable;
    bool protected_scan;
    const char* asked;
  };
  const Case cases[] = {
      {ActionKind::Trash, true, true, false, false, true, "whole perform"},
      {ActionKind::Trash, true, true, false, true, true, "whole perform removable"},
      {ActionKind::Delete, true, true, false, false, true, "whole advice perform"},
      {ActionKind::Delete, false, false, false, true, true, "perform"},
      {ActionKind::Delete, false, true, false, false, false, "advice unprotected perform"},
      {ActionKind::Move, true, true, true, false, true, "whole advice create perform"},
      {ActionKind::Move, false, true, false, false, true, "advice choose create perform"},
      {ActionKind::Copy, true, true, false, false, true, "whole choose create perform"},
      {ActionKind::Link, true, true, false, true, true, "whole perform"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(ActionWord(c.action)) + " expecting " + c.asked);
    tree_.Remove("target");
    Scan();
    env_.removable = c.removable;
    ActionRequest request;
    request.actions.action = c.action;
    request.actions.show_whole_group_warning = c.whole_group_warning;
    request.actions.show_move_warning = c.move_warning;
    if (c.target_given) request.actions.target_folder = tree_.Path("target");
    request.scan.protect_system = c.protected_scan;
    ActionSession session(env_, results_, request);
    std::string asked;
    const Readiness ready = session.Prepare([&](const ActionQuestion& q) {
      asked += std::string(asked.empty() ? "" : " ") + Word(q.topic);
      ActionAnswer answer;
      answer.go_on = true;
      if (q.kind == QuestionKind::ChooseFolder) answer.folder = tree_.Path("target");
      return answer;
    });
    EXPECT_EQ(ready, Readiness::Ready);
    EXPECT_EQ(asked, c.asked);
    if (c.action == ActionKind::Move || c.action == ActionKind::Copy) {
      EXPECT_TRUE(std::filesystem::is_directory(tree_.Path("target")));
      EXPECT_EQ(session.Plan().target_folder, tree_.Path("target/"));
      EXPECT_EQ(session.Options().target_folder, tree_.Path("target/"));
    }
  }
}

// A No ends the questions (nothing done); a refusal ends them too; the advice's box silences it
// whatever the answer.
TEST_F(ActionSessionTest, NoRefusalsAndTheSilencedAdvice) {
  Scan();
  struct Case {
    ActionKind action;
    const char* declined_at;  // the topic answered No; "" answers Yes throughout
    bool silence;
    bool target_fails;  // creating the target folder fails
    Readiness expected;
    const char* asked;
  };
  const Case cases[] = {
      {ActionKind::Delete, "whole", false, false, Readiness::Declined, "whole"},
      {ActionKind::Delete, "advice", true, false, Readiness::Declined, "whole advice"},
      {ActionKind::Move, "create", false, false, Readiness::Declined, "whole advice create"},
      {ActionKind::Move, "", false, true, Readiness::Refused,
       "whole advice create cannot-create"},
      {ActionKind::Copy, "choose", false, false, Readiness::Refused, "whole choose no-target"},
      {ActionKind::Trash, "perform", false, false, Readiness::Declined, "whole perform"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    env_.fail = [&](const std::string& op, const std::string&) {
      return c.target_fails && op == "folders" ? EACCES : 0;
    };
    ActionRequest request;
    request.actions.action = c.action;
    if (c.action == ActionKind::Move) request.actions.target_folder = tree_.Path("nowhere");
    ActionSession session(env_, results_, request);
    std::string asked;
    std::string refusal;
    const Readiness ready = session.Prepare([&](const ActionQuestion& q) {
      asked += std::string(asked.empty() ? "" : " ") + Word(q.topic);
      if (q.kind == QuestionKind::Refusal) refusal = q.text;
      ActionAnswer answer;
      answer.go_on = std::string(Word(q.topic)) != c.declined_at;
      answer.silenced = c.silence;
      return answer;
    });
    EXPECT_EQ(ready, c.expected);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(session.Options().show_move_warning, !c.silence);
    EXPECT_EQ(refusal.empty(), c.expected != Readiness::Refused);
  }
  env_.fail = nullptr;

  // Nothing marked: refused after the advice, whatever the action.
  for (const auto& r : results_.files)
    r->mark = Mark::None;
  ActionRequest request;
  request.actions.action = ActionKind::Delete;
  ActionSession session(env_, results_, request);
  std::string asked;
  EXPECT_EQ(session.Prepare([&](const ActionQuestion& q) {
    asked += std::string(asked.empty() ? "" : " ") + Word(q.topic);
    return ActionAnswer{true, false, ""};
  }),
            Readiness::Refused);
  EXPECT_EQ(asked, "advice nothing");
}

// The run goes on a thread of its own; Stop ends it before the next file, the rest stays marked;
// Finish drops groups left with one file and saves the project.
TEST_F(ActionSessionTest, RunStopAndFinish) {
  for (int i = 0; i < 40; ++i)
    tree_.Write("src/many/m" + std::to_string(i) + ".dat", "many");
  tree_.Write("src/many/kept.dat", "many");
  Scan();
  const size_t marked = MarkedCount(results_);
  ActionRequest request;
  request.actions.action = ActionKind::Delete;
  request.drop_single_file_groups = true;
  request.project_path = tree_.Path("p.qwpj");
  ActionSession session(env_, results_, request);
  ASSERT_EQ(session.Prepare([](const ActionQuestion&) { return ActionAnswer{true, false, ""}; }),
            Readiness::Ready);
  ActionHooks hooks;
  // Three files handed out, then the Stop button.
  hooks.progress = [&](size_t handed_out, size_t) {
    if (handed_out == 3) session.Stop();
  };
  session.Start(hooks);
  ASSERT_TRUE(session.WaitFor(60s));
  EXPECT_FALSE(session.Running());
  const ActionEnd end = session.Finish();
  EXPECT_TRUE(end.saved.Ok()) << end.saved.Message();
  EXPECT_TRUE(end.outcome.ran);
  EXPECT_EQ(end.outcome.handled, 3u);
  EXPECT_EQ(end.outcome.left, marked - 3);
  // No group of one file is left (the group marked whole may be left with none).
  for (const auto& g : results_.groups)
    EXPECT_NE(g->Count(), 1);
  ScanResult saved;
  ScanOptions options;
  ASSERT_TRUE(LoadProject(tree_.Path("p.qwpj"), env_, saved, options).Ok());
  EXPECT_EQ(MarkedCount(saved), MarkedCount(results_));
  EXPECT_GT(MarkedCount(saved), 0u);
}

}  // namespace
}  // namespace quillane
