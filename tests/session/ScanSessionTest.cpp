#include "session/ScanSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using namespace std::chrono_literals;
using test::FaultEnv;
using test::TempTree;

// Spins until the scan is stopped, counting its rounds.
std::atomic<int> spins{0};
void SpinUntilStopped(ScanContext& context) {
  while (!context.StopRequested()) {
    spins.fetch_add(1);
    std::this_thread::sleep_for(1ms);
  }
}
const MethodSteps kSpin{nullptr, SpinUntilStopped};

template <typename Pred>
bool Eventually(Pred pred) {
  for (int i = 0; i < 2000 && !pred(); ++i)
    std::this_thread::sleep_for(5ms);
  return pred();
}

class ScanSessionTest : public ::testing::Test {
 protected:
  ScanSessionTest() : session_(env_) {
    // Two groups of identical files, one larger than the other, and a file alone.
    tree_.Write("a/big1", "bigger content");
    tree_.Write("bb/big2", "bigger content");
    tree_.Write("a/small1", "small");
    tree_.Write("bb/small2", "small");
    tree_.Write("a/alone", "nothing like it");
  }
  ScanRequest Request() {
    ScanRequest r;
    r.folders = {{tree_.Root(), {}}};
    r.scan.method = CompareMethod::EqualContent;
    return r;
  }
  // The groups in order, each as its files' names (a mark as "*") in name order: the order of
  // equal files in a group is the file system's.
  std::string Groups() {
    std::string out;
    for (const auto& g : session_.Result().groups) {
      std::set<std::string> names;
      for (const FileRecord* r : g->items)
        names.insert(std::string(r->Name()) + (r->Marked() ? "*" : ""));
      for (const std::string& name : names)
        out += name + " ";
      out += "| ";
    }
    return out;
  }
  TempTree tree_;
  FaultEnv env_;
  ScanSession session_;
};

TEST_F(ScanSessionTest, AScanEndsWithTheSharedSteps) {
  ScanRequest r = Request();
  r.sort_column = SortColumn::Size;
  r.sort_descending = true;
  r.auto_check = true;
  r.marking.rule = AutoCheckRule::LongerPath;  // the files in bb/ are marked
  r.export_list = tree_.Path("out.csv");
  std::atomic<bool> ended{false};
  session_.on_ended = [&] { ended.store(true); };
  session_.Start(r);
  ASSERT_TRUE(session_.WaitFor(60s));
  EXPECT_TRUE(ended.load());
  EXPECT_FALSE(session_.Running());
  EXPECT_TRUE(session_.Finish().Ok());
  EXPECT_EQ(Groups(), "big1 big2* | small1 small2* | ");
  EXPECT_NE(tree_.Read("out.csv").find("big1"), std::string::npos);
  ScanProgress p = session_.Progress();
  EXPECT_EQ(p.phase, ScanPhase::Done);
  EXPECT_EQ(p.file_count, 5);
  EXPECT_FALSE(p.stopping);
  ScanProgress later = session_.Progress();
  EXPECT_EQ(later.elapsed, p.elapsed);  // fixed once the scan has ended

  // A second scan discards the first one's result.
  tree_.Remove("bb");
  session_.Start(Request());
  session_.Wait();
  EXPECT_TRUE(session_.Finish().Ok());
  EXPECT_EQ(Groups(), "");
}

TEST_F(ScanSessionTest, AFailedExportIsTheFinishsStatus) {
  ScanRequest r = Request();
  r.export_list = tree_.Path("missing/out.csv");
  session_.Start(r);
  session_.Wait();
  Status status = session_.Finish();
  EXPECT_EQ(status.Code(), ENOENT);
  EXPECT_EQ(session_.Result().groups.size(), 2u);  // the result stays
}

TEST_F(ScanSessionTest, PauseResumeAndCancel) {
  spins.store(0);
  ScanRequest r = Request();
  r.auto_check = true;
  r.marking.rule = AutoCheckRule::LongerPath;
  session_.Start(r, &kSpin);
  ASSERT_TRUE(Eventually([] { return spins.load() > 0; }));
  EXPECT_TRUE(session_.Running());
  EXPECT_EQ(session_.Progress().phase, ScanPhase::Comparing);
  session_.Pause();
  EXPECT_TRUE(session_.Paused());
  EXPECT_TRUE(session_.Progress().paused);
  ASSERT_TRUE(Eventually([&] {
    int before = spins.load();
    std::this_thread::sleep_for(20ms);
    return spins.load() == before;
  }));
  EXPECT_FALSE(session_.WaitFor(10ms));
  session_.Resume();
  int held = spins.load();
  ASSERT_TRUE(Eventually([&] { return spins.load() > held; }));
  // Cancelling a paused scan ends it too.
  session_.Pause();
  session_.Cancel();
  EXPECT_TRUE(session_.Progress().stopping || !session_.Running());
  ASSERT_TRUE(session_.WaitFor(60s));
  EXPECT_TRUE(session_.Cancelled());
  ASSERT_TRUE(session_.Finish().Ok());
  for (const auto& record : session_.Result().files)
    EXPECT_FALSE(record->Marked());  // no marking after a cancelled scan
}

TEST_F(ScanSessionTest, ProgressMayBeReadFromAnyThreadWhileScanning) {
  for (int i = 0; i < 40; ++i)
    tree_.Write("many/f" + std::to_string(i), std::to_string(i % 4));
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!stop.load()) {
      ScanProgress p = session_.Progress();
      EXPECT_GE(p.file_count, 0);
      session_.Running();
      reads.fetch_add(1);
    }
  });
  for (int round = 0; round < 3; ++round) {
    session_.Start(Request());
    session_.Wait();
    EXPECT_TRUE(session_.Finish().Ok());
    EXPECT_EQ(session_.Result().groups.size(), 6u);
  }
  stop.store(true);
  reader.join();
  EXPECT_GT(reads.load(), 0);
}

// Closing a window in the middle of a scan: the session's end cancels and joins.
TEST_F(ScanSessionTest, DestroyingARunningSessionStopsIt) {
  spins.store(0);
  std::atomic<bool> ended{false};
  {
    ScanSession session(env_);
    session.on_ended = [&] { ended.store(true); };
    session.Start(Request(), &kSpin);
    ASSERT_TRUE(Eventually([] { return spins.load() > 0; }));
    session.Pause();
  }
  EXPECT_TRUE(ended.load());
}

}  // namespace
}  // namespace quillane
