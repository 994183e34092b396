#include "session/ScanSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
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
  EXPECT_TRUE(session_.Finish().exported.Ok());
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
  EXPECT_TRUE(session_.Finish().exported.Ok());
  EXPECT_EQ(Groups(), "");
}

// The window writes its export list before the rule marks; the command line after. Either way
// the front end's show step sees the marked result.
TEST_F(ScanSessionTest, TheExportComesBeforeOrAfterTheMarks) {
  for (bool before : {true, false}) {
    SCOPED_TRACE(before);
    ScanRequest r = Request();
    r.auto_check = true;
    r.marking.rule = AutoCheckRule::LongerPath;
    r.export_list = tree_.Path("out.csv");
    r.export_before_marks = before;
    session_.Start(r);
    std::string shown;
    const ScanEnd end = session_.Finish([&](const ScanResult&) { shown = Groups(); });
    EXPECT_TRUE(end.exported.Ok());
    EXPECT_FALSE(end.cancelled);
    EXPECT_EQ(shown, "big1 big2* | small1 small2* | ");
    const std::string csv = tree_.Read("out.csv");
    // A line of a marked file starts with its mark, 1.
    EXPECT_EQ(csv.find("\r\n1,") != std::string::npos, !before) << csv;
  }
}

TEST_F(ScanSessionTest, AFailedExportIsTheFinishsStatus) {
  ScanRequest r = Request();
  r.export_list = tree_.Path("missing/out.csv");
  session_.Start(r);
  session_.Wait();
  Status status = session_.Finish().exported;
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
  const ScanEnd end = session_.Finish();
  ASSERT_TRUE(end.exported.Ok());
  EXPECT_TRUE(end.cancelled);
  for (const auto& record : session_.Result().files)
    EXPECT_FALSE(record->Marked());  // no marking after a cancelled scan
}

// A scan stopped after its method had formed a group: the group stays, unmarked by the rule.
TEST_F(ScanSessionTest, AStoppedScanMarksNothingItFound) {
  static const MethodSteps kPairThenSpin{nullptr, [](ScanContext& context) {
    ScanResult& results = context.results;
    results.AddPair(*results.files[0], *results.files[1], 0, false);
    while (!context.StopRequested())
      std::this_thread::sleep_for(1ms);
  }};
  ScanRequest r = Request();
  r.auto_check = true;
  r.marking.rule = AutoCheckRule::LongerPath;
  session_.Start(r, &kPairThenSpin);
  ASSERT_TRUE(Eventually([&] { return session_.Progress().phase == ScanPhase::Comparing; }));
  session_.Cancel();
  const ScanEnd end = session_.Finish();
  EXPECT_TRUE(end.cancelled);
  ASSERT_FALSE(session_.Result().groups.empty());
  for (const auto& record : session_.Result().files)
    EXPECT_FALSE(record->Marked());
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
    EXPECT_TRUE(session_.Finish().exported.Ok());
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

// Scans with the hash cache: a rescan reads no file that has not changed, and a file that has
// changed in any way is read again.
class HashCacheScanTest : public ::testing::Test {
 protected:
  HashCacheScanTest() {
    env_.cache_home = cache_.Root();
    // The files were written a moment ago; seen from an hour later they have settled.
    env_.now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count() +
               3600;
    for (const char* name : {"a/one", "b/two", "c/three"})
      tree_.Write(name, "same content");
  }
  // One scan in a session of its own (which writes the cache when it ends): its groups as
  // sorted names, the files it read, and what it said of the cache.
  std::string Scan(size_t& read, std::string* notice = nullptr,
                   CompareMethod method = CompareMethod::EqualContent) {
    size_t before = env_.Opened().size();
    ScanSession session(env_);
    ScanRequest r;
    r.folders = {{tree_.Root(), {}}};
    r.scan.method = method;
    session.Start(r);
    session.Wait();
    const ScanEnd end = session.Finish();
    EXPECT_TRUE(end.exported.Ok());
    if (notice != nullptr) *notice = end.cache_notice;
    read = env_.Opened().size() - before;
    std::string out;
    for (const auto& g : session.Result().groups) {
      std::set<std::string> names;
      for (const FileRecord* f : g->items)
        names.insert(std::string(f->Name()));
      for (const std::string& name : names)
        out += name + " ";
      out += "| ";
    }
    return out;
  }
  TempTree tree_, cache_;
  FaultEnv env_;
};

TEST_F(HashCacheScanTest, ARescanReadsNoUnchangedFile) {
  size_t read = 0;
  std::string notice;
  EXPECT_EQ(Scan(read, &notice), "one three two | ");
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(notice, "");
  EXPECT_EQ(Scan(read), "one three two | ");
  EXPECT_EQ(read, 0u);
}

// Files of three blocks: the hashes of all three are kept, so a rescan reads nothing, also of
// the file that differs from the other two only in its last block.
TEST_F(HashCacheScanTest, ARescanReadsNoFileReadPastItsFirstBlock) {
  std::string big(32768 + 1048576 + 1000, 'x');
  tree_.Write("d/big1", big);
  tree_.Write("e/big2", big);
  big.back() = 'y';
  tree_.Write("f/big3", big);
  size_t read = 0;
  const std::string groups = Scan(read);
  EXPECT_NE(groups.find("big1 big2 | "), std::string::npos) << groups;
  EXPECT_EQ(groups.find("big3"), std::string::npos) << groups;
  EXPECT_EQ(read, 12u);  // the small files once, the big ones once per block
  EXPECT_EQ(Scan(read), groups);
  EXPECT_EQ(read, 0u);
}

// Identical content keeps block hashes, similar content fingerprints, in the same entry of a
// file: each method's rescan reads nothing, whichever ran last.
TEST_F(HashCacheScanTest, BothContentMethodsKeepTheirHashesInOneEntry) {
  size_t read = 0;
  EXPECT_EQ(Scan(read), "one three two | ");
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(Scan(read, nullptr, CompareMethod::SimilarContent), "one three two | ");
  // Each file's whole content is read for its fingerprint (more than once when its pairs run at
  // the same time).
  EXPECT_GE(read, 3u);
  for (CompareMethod method : {CompareMethod::SimilarContent, CompareMethod::EqualContent}) {
    EXPECT_EQ(Scan(read, nullptr, method), "one three two | ");
    EXPECT_EQ(read, 0u) << static_cast<int>(method);
  }
  // A changed file is read again by the similar-content method too.
  std::this_thread::sleep_for(20ms);
  tree_.Write("a/one", "SAME CONTENT");
  EXPECT_EQ(Scan(read, nullptr, CompareMethod::SimilarContent), "three two | ");
  EXPECT_GE(read, 1u);
}

TEST_F(HashCacheScanTest, AChangedFileIsReadAgain) {
  namespace fs = std::filesystem;
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"rewritten with the same size, its write time put back",
       [&] {
         fs::file_time_type written = fs::last_write_time(test::NativePath(tree_.Path("a/one")));
         tree_.Write("a/one", "SAME CONTENT");
         fs::last_write_time(test::NativePath(tree_.Path("a/one")), written);
       }},
      {"replaced by another file of the same size and write time",
       [&] {
         fs::file_time_type written = fs::last_write_time(test::NativePath(tree_.Path("a/one")));
         tree_.Write("a/new", "SAME CONTENT");
         fs::last_write_time(test::NativePath(tree_.Path("a/new")), written);
         fs::rename(test::NativePath(tree_.Path("a/new")), test::NativePath(tree_.Path("a/one")));
       }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    for (const char* file : {"a/one", "b/two", "c/three"})
      tree_.Write(file, "same content");
    size_t read = 0;
    EXPECT_EQ(Scan(read), "one three two | ");
    // The change lands in another tick of the file system's clock than the file's writing.
    std::this_thread::sleep_for(20ms);
    change();
    EXPECT_EQ(Scan(read), "three two | ");
    EXPECT_GE(read, 1u);
  }
}

TEST_F(HashCacheScanTest, AFileChangedJustBeforeTheScanIsNotKept) {
  // A file may change again within the same tick of the file system's clock without its times
  // changing: what is read of a file changed in the last two seconds is not kept.
  FileInfo info;
  ASSERT_EQ(env_.Stat(tree_.Path("a/one"), false, info), 0);
  struct Case {
    int seconds_after_change;
    size_t read_again;
  };
  for (const Case& c : {Case{1, 3}, Case{3, 0}}) {
    SCOPED_TRACE(c.seconds_after_change);
    env_.now = info.changed_utc + c.seconds_after_change;
    size_t read = 0;
    EXPECT_EQ(Scan(read), "one three two | ");
    EXPECT_EQ(Scan(read), "one three two | ");
    EXPECT_EQ(read, c.read_again);
  }
}

TEST_F(HashCacheScanTest, TwoScansAtOnceShareTheCache) {
  std::string first, second;
  size_t read_first = 0, read_second = 0;
  std::thread other([&] { second = Scan(read_second); });
  first = Scan(read_first);
  other.join();
  EXPECT_EQ(first, "one three two | ");
  EXPECT_EQ(second, "one three two | ");
  size_t read = 0;
  EXPECT_EQ(Scan(read), "one three two | ");
  EXPECT_EQ(read, 0u);
}

TEST_F(HashCacheScanTest, AnUnusableCacheFolderIsToldOnceAndTheScanRunsWithout) {
  cache_.Write("quillane", "a file where the folder should be");
  ScanSession session(env_);
  ScanRequest r;
  r.folders = {{tree_.Root(), {}}};
  for (int round = 0; round < 2; ++round) {
    session.Start(r);
    session.Wait();
    const ScanEnd end = session.Finish();
    ASSERT_TRUE(end.exported.Ok());
    ASSERT_EQ(session.Result().groups.size(), 1u);
    EXPECT_EQ(session.Result().groups[0]->Count(), 3);
    const std::string& notice = end.cache_notice;
    if (round == 0)
      EXPECT_NE(notice.find("cannot be used"), std::string::npos) << notice;
    else
      EXPECT_EQ(notice, "");
  }
}

TEST_F(HashCacheScanTest, TheSwitchTurnsTheCacheOff) {
  ScanRequest r;
  r.folders = {{tree_.Root(), {}}};
  r.scan.use_hash_cache = false;
  for (int round = 0; round < 2; ++round) {
    size_t before = env_.Opened().size();
    ScanSession session(env_);
    session.Start(r);
    session.Wait();
    ASSERT_TRUE(session.Finish().exported.Ok());
    EXPECT_EQ(env_.Opened().size() - before, 3u);
  }
  EXPECT_FALSE(std::filesystem::exists(test::NativePath(cache_.Path("quillane"))));
}

}  // namespace
}  // namespace quillane
