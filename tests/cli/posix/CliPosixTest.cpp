// The command line on names only POSIX file systems hold: line breaks, tabs, backslashes and
// bytes that are not UTF-8, printed so that no name can pass for another line; and on one file
// seen through two mounts.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"

namespace quillane {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

class CliPosixTest : public test::CliTest {};

TEST_F(CliPosixTest, NamesThatAreNotUtf8ArePrintedAsTheyAre) {
  tree_.Write("bad\xFF.txt", "same");
  tree_.Write("good.txt", "same");
  CliRun r = Run({"scan", tree_.Root()});
  EXPECT_NE(r.out.find(tree_.Path("bad\xFF.txt") + "\n"), std::string::npos);
}

// A C1 control character (in UTF-8) is escaped as a C0 one is: no name can steer the terminal.
// A listing that cannot be written fails the command.
TEST_F(CliPosixTest, C1ControlsAreEscapedAndAFailedWriteFails) {
  tree_.Write("esc\xc2\x9b" "2J.txt", "same");
  tree_.Write("plain.txt", "same");
  CliRun human = Run({"scan", "--quiet", tree_.Root()});
  EXPECT_NE(human.out.find(tree_.Path("esc\\xc2\\x9b2J.txt") + "\n"), std::string::npos)
      << human.out;
  CliRun json = Run({"scan", "--quiet", "--json", tree_.Root()});
  EXPECT_NE(json.out.find("esc\\u009b2J.txt"), std::string::npos) << json.out;

  CliIo io;
  io.out = std::fopen("/dev/full", "w");
  ASSERT_NE(io.out, nullptr);
  io.err = std::tmpfile();
  EXPECT_EQ(RunCli({"scan", "--quiet", "--json", tree_.Root()}, env_, io), 1);
  std::fclose(io.out);
  EXPECT_TRUE(Has(ReadAll(io.err), "cannot write the groups to standard output"));
}

// Mounts a FUSE mirror of lower on view with bindfs: another device, whose files keep their
// inode numbers. -1 with errno when bindfs cannot be started or refuses.
int MountBindfs(const std::string& lower, const std::string& view) {
  std::string program = "bindfs";
  std::vector<char*> argv = {program.data(), const_cast<char*>(lower.c_str()),
                             const_cast<char*>(view.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "bindfs", nullptr, nullptr, argv.data(), environ);
  if (spawned != 0) {
    errno = spawned;
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    errno = ENODEV;
    return -1;
  }
  return 0;
}

// One folder scanned together with a second mount of it: a bind mount (the same device and
// inode), a FUSE mirror (another device) and an overlay whose lower folder it is (another device;
// the overlay goes on showing a lower file renamed under it). The scan shows the file once; a project that lists both names anyway
// cannot make a delete take the only copy. Mounting needs root; the test says so where it
// cannot mount.
TEST_F(CliPosixTest, OneFileThroughASecondMountKeepsItsOnlyCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  struct Mount {
    const char* kind;
    std::function<int(const std::string& lower, const std::string& view)> mount;
  };
  const Mount mounts[] = {
      {"bind",
       [](const std::string& lower, const std::string& view) {
         return mount(lower.c_str(), view.c_str(), nullptr, MS_BIND, nullptr);
       }},
      {"bindfs", MountBindfs},
      {"overlay",
       [this](const std::string& lower, const std::string& view) {
         const std::string options = "lowerdir=" + lower + ",upperdir=" + tree_.Path("m/upper") +
                                     ",workdir=" + tree_.Path("m/work");
         return mount("overlay", view.c_str(), "overlay", 0, options.c_str());
       }},
  };
  int mounted = 0;
  for (const Mount& m : mounts) {
    for (bool view_marked : {true, false}) {
      SCOPED_TRACE(std::string(m.kind) + (view_marked ? ", the view's name marked" : ""));
      fs::remove_all(tree_.Path("m"));
      tree_.Write("m/photos/a.jpg", "the only copy");
      for (const char* folder : {"m/view", "m/upper", "m/work"})
        tree_.Folder(folder);
      const std::string lower = tree_.Path("m/photos/"), view = tree_.Path("m/view/");
      if (m.mount(lower, view) != 0) {
        std::printf("cannot mount a %s here: %s\n", m.kind, std::strerror(errno));
        continue;
      }
      ++mounted;
      CliRun scan = Run({"scan", "--quiet", lower, view});
      EXPECT_EQ(scan.out, "") << scan.out;
      WriteProject(FileElement(lower + "a.jpg", view_marked ? 0 : 1) +
                       FileElement(view + "a.jpg", view_marked ? 1 : 0),
                   {lower, view});
      CliRun act = Run({"act", tree_.Path("p.qwpj"), "--action", "delete", "--yes"});
      umount2(view.c_str(), MNT_DETACH);
      EXPECT_EQ(act.status, 1);
      EXPECT_TRUE(Has(act.err, "are one file seen through two paths")) << act.err;
      EXPECT_EQ(tree_.Read("m/photos/a.jpg"), "the only copy");
    }
  }
  if (mounted == 0) GTEST_SKIP() << "no mount could be made here";
}

TEST_F(CliPosixTest, ListingsForPeopleAndForScripts) {
  tree_.WriteSized("big/a.bin", 1536, 1);
  tree_.WriteSized("big/b.bin", 1536, 1);
  tree_.Write("odd/line\nbreak.txt", "same");
  tree_.Write("odd/tab\there\\.txt", "same");
  tree_.Write("odd/bad\xFF.txt", "same");
  const std::string nul(1, '\0');
  CliRun human = Run({"scan", "--sort", "name", "--autocheck", "longer-name", tree_.Root()});
  // Group numbers follow the walk's order.
  for (const char* number : {"Group 1:", "Group 2:"})
    human.out.replace(human.out.find(number), 8, "Group:");
  EXPECT_EQ(human.out, "Group: 2 files of 1.50 KB\n*" + tree_.Path("big/a.bin") + "\n" +
                           tree_.Path("big/b.bin") + "\n\nGroup: 3 files of 4 bytes\n" +
                           tree_.Path("odd/bad\xFF.txt") + "\n*" +
                           tree_.Path("odd/line\\nbreak.txt") + "\n*" +
                           tree_.Path("odd/tab\\there\\\\.txt") + "\n")
      << human.out;
  EXPECT_TRUE(Has(human.err, "keeping one file per group would free 1.50 KB."));  // 1536 + 2 * 4

  CliRun print0 = Run({"scan", "--sort", "name", "--print0", "--omit-first", tree_.Root()});
  EXPECT_EQ(print0.out, tree_.Path("big/b.bin") + nul + nul + tree_.Path("odd/line\nbreak.txt") +
                            nul + tree_.Path("odd/tab\there\\.txt") + nul);

  CliRun json =
      Run({"scan", "--sort", "name", "--json", "--autocheck", "longer-name", tree_.Path("odd")});
  auto file = [&](const std::string& path, bool marked) {
    return "{\"path\":\"" + tree_.Path(path) + "\",\"size\":4,\"marked\":" +
           (marked ? "true,\"mark\":\"rule\"" : "false,\"mark\":\"none\"") + ",\"similarity\":1}";
  };
  EXPECT_EQ(json.out, "{\"groups\":[\n{\"group\":1,\"files\":[" +
                          file("odd/bad\\udcff.txt", false) + "," +
                          file("odd/line\\nbreak.txt", true) + "," +
                          file("odd/tab\\there\\\\.txt", true) + "]}\n]}\n")
      << json.out;
  EXPECT_EQ(Run({"scan", "--json", "--print0", tree_.Root()}).status, 2);
}

TEST_F(CliPosixTest, ActionLinesEscapeNames) {
  tree_.Write("src/a.txt", "same");
  tree_.Write("src/sub/b\nc.txt", "same");
  ASSERT_EQ(Run({"scan", "--autocheck", "longer-path", "--export", tree_.Path("p.qwpj"),
                 tree_.Path("src")})
                .status,
            0);
  CliRun r = Run({"act", tree_.Path("p.qwpj"), "--action", "delete", "--yes"});
  EXPECT_EQ(r.out, "deleted " + tree_.Path("src/sub/b\\nc.txt") + "\n");
}

}  // namespace
}  // namespace quillane
