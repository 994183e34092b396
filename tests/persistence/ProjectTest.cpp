/*
 * Exercises saving, loading and refusing project files, from the XML text down to the raw bytes on
 * disk. Most tests build a ScanResult in memory, save it through a fault-injecting environment
 * into a temporary folder, load it into a second result, and compare both as flat text. Others
 * skip the disk: they frame hand-written XML with a length prefix and scrambling, then pass the
 * bytes straight to the loader. The refusal tests also check that a failed load leaves the
 * caller's result and options as they were, and the last test that a failed save keeps the old
 * file.
 */
#include "persistence/Project.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <filesystem>

#include "engine/Text.h"
#include "persistence/XmlText.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::FaultEnv;
using test::TempTree;

// Fixture for the project tests. GoogleTest constructs a new one for each test, so the files,
// injected faults and file names of one test do not carry over to another.
class ProjectTest : public ::testing::Test {
 protected:
  // Returns a reference to the record behind the pointer stored in files, not to a vector slot, so
  // earlier references stay valid while later calls grow the vector. Build and the tests depend on
  // this: they keep several records at once and pair them afterwards.
  FileRecord& Add(ScanResult& f, std::string folder, std::string name, int64_t size) {
    FileInfo info;
    info.kind = EntryKind::File;
    info.size = size;
    f.files.push_back(FileRecord::Make(test::SystemPath(folder), name, info));
    return *f.files.back();
  }
  // A result with every kind of value: marks, similarities, dates, gaps in the group numbers,
  // folder flags, and names XML cannot hold as they are.
  void Build(ScanResult& f) {
    FileRecord& a = Add(f, "/data/", "a & b <c> \"d\" 'e'.txt", 1024);
    // Byte FF can occur in no valid UTF-8, 01 is a control character XML forbids, and EE 80 80 is
    // U+E000, a private-use character that is legal as it stands. The encoding must bring back all
    // three without confusing a real private-use character with an escape.
    FileRecord& b = Add(f, "/data/sub/",
                        "bad\xFF"
                        "name\x01\ttab\nline\xEE\x80\x80.bin",
                        1024);
    FileRecord& c = Add(f, "/x/", "c.jpg", 7);
    FileRecord& d = Add(f, "/y/", "d.JPG", 7);
    f.AddPair(a, b, 1.0f, false);
    f.AddPair(c, d, 0.97f, false);
    // Each pair of unrelated records forms a group of its own. The numbers 3 and 9 leave gaps, so
    // a loader that renumbered groups 1 and 2 would fail the Dump comparison.
    f.groups[0]->number = 3;
    f.groups[1]->number = 9;
    a.mark = Mark::ByRule;
    b.mark = Mark::ByUser;
    a.created = 1220043712;
    a.modified = -5;
    // As a signed 32-bit value this is -6307971. Together with the -5 above it checks that
    // negative times survive writing and parsing.
    a.accessed = static_cast<int32_t>(0xFF9FBF7D);
    f.folders = {{test::SystemPath("/data/"), kExcludeFromAutoCheck},
                 {test::SystemPath("/x/"), kNoSelfScan | kExcludeFromAutoCheck},
                 {test::SystemPath("/y/"), {}}};
  }
  // Flattens a result into text so that two can be compared with one EXPECT_EQ. It walks groups,
  // not files, so a record in no group does not appear. Similarity is printed with six decimals,
  // and "OUT" marks a record whose group pointer does not lead back to the group listing it, which
  // catches a loader that fills items but leaves the pointer wrong.
  std::string Dump(const ScanResult& f) {
    std::string out;
    for (const auto& g : f.groups) {
      out += "G" + std::to_string(g->number) + "\n";
      for (const FileRecord* r : g->items)
        out += r->FullPath() + "|" + std::to_string(r->size) + "|" +
               std::to_string(MarkNumber(r->mark)) + "|" + std::to_string(r->similarity) + "|" +
               std::to_string(r->created) + "|" + std::to_string(r->modified) + "|" +
               std::to_string(r->accessed) + "|" + (r->group == g.get() ? "in" : "OUT") + "\n";
    }
    for (const ScanFolder& folder : f.folders)
      out += folder.path + "=" + std::to_string(folder.flags.Bits()) + "\n";
    return out;
  }
  TempTree tree_;
  FaultEnv env_;
};

TEST_F(ProjectTest, SaveAndReopenRestoreEverything) {
  ScanResult source;
  Build(source);
  ScanOptions options;
  options.method = CompareMethod::SimilarContent;
  // 96.3 has no exact binary form, so the exact comparison after loading holds only if the XML
  // carries enough digits to give back the same float.
  options.similarity = 96.3f;
  options.ignore_extensions = true;
  options.same_extension_only = true;
  Project project;
  ASSERT_TRUE(project.SaveProjectAs(tree_.Path("p.qwpj"), source, options, env_).Ok());
  EXPECT_FALSE(project.is_modified);

  ScanResult loaded;
  ScanOptions back;
  ASSERT_TRUE(LoadProject(tree_.Path("p.qwpj"), env_, loaded, back).Ok());
  EXPECT_EQ(Dump(loaded), Dump(source));
  EXPECT_EQ(back.method, CompareMethod::SimilarContent);
  EXPECT_EQ(back.similarity, 96.3f);
  EXPECT_TRUE(back.ignore_extensions);
  EXPECT_TRUE(back.same_extension_only);
  // Dump sees only grouped records, so the total is checked separately; a stray ungrouped record
  // would show up here.
  EXPECT_EQ(loaded.files.size(), 4u);
}

TEST_F(ProjectTest, XmlTextPieceByPiece) {
  ScanResult f;
  ScanOptions s;
  // With no groups, no G element is written, but an empty Folders element still is. The expected
  // text also pins the default options: mode 0, similarity 95, both switches False.
  EXPECT_EQ(ProjectXml(f, s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project><Mode>0</Mode><Similarity>95"
            "</Similarity><DoNotCompareExt>False</DoNotCompareExt><ScanEqualExtOnly>False"
            "</ScanEqualExtOnly><Folders></Folders></Project>");
  FileRecord& a = Add(f, "/d/", "it's & <b>.txt", 1024);
  FileRecord& b = Add(f, "/d/", "c\"d.txt", 1024);
  // The similarity goes to the second record of the pair, while the first is written as S="1".
  // Widened to double and printed with 15 significant digits, 0.97f becomes 0.970000028610229;
  // 95.5 is exact in binary and stays short.
  f.AddPair(a, b, 0.97f, false);
  a.created = a.modified = a.accessed = 1220043712;
  b.created = b.modified = b.accessed = 1220043712;
  f.folders = {{test::SystemPath("/d/"), kNoSelfScan}};
  s.similarity = 95.5f;
  // Attributes are delimited by double quotes, so the quote in a name becomes &quot; while the
  // apostrophe stays as it is.
  EXPECT_EQ(
      ProjectXml(f, s),
      test::SystemText(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project><Mode>0</Mode><Similarity>95.5"
          "</Similarity><DoNotCompareExt>False</DoNotCompareExt><ScanEqualExtOnly>False"
          "</ScanEqualExtOnly><G ID=\"1\">"
          "<F FS=\"1024\" FN=\"/d/it's &amp; &lt;b&gt;.txt\" C=\"0\" S=\"1\" CFD=\"1220043712\" "
          "FD=\"1220043712\" AFD=\"1220043712\" />"
          "<F FS=\"1024\" FN=\"/d/c&quot;d.txt\" C=\"0\" S=\"0.970000028610229\" "
          "CFD=\"1220043712\" "
          "FD=\"1220043712\" AFD=\"1220043712\" />"
          "</G><Folders><Folder V=\"2\">/d/</Folder></Folders></Project>"));
}

TEST_F(ProjectTest, LengthPrefixMarkerAndScrambling) {
  ScanResult f;
  Build(f);
  ScanOptions s;
  Project project;
  ASSERT_TRUE(project.SaveProjectAs(tree_.Path("p.qwpj"), f, s, env_).Ok());
  std::string bytes = tree_.Read("p.qwpj");
  uint32_t n = 0;
  // Reads the prefix lowest byte first: bytes 05 01 00 00 give 0x105, or 261. The cast to unsigned
  // char matters where char is signed, since a byte of 0x80 or more would otherwise be
  // sign-extended and set the high bits of n.
  for (int i = 3; i >= 0; --i)
    n = n << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
  // The prefix counts what follows it, not itself: a file of 104 bytes stores 100.
  EXPECT_EQ(n, bytes.size() - 4);
  std::string xml = ProjectXml(f, s);
  std::string scrambled = bytes.substr(4);
  EXPECT_TRUE(scrambled.starts_with("QWPJ1"));
  EXPECT_EQ(scrambled.find("Project"), std::string::npos);  // not readable as it stands
  std::string back;
  ASSERT_TRUE(UnscrambleText(scrambled, back));
  EXPECT_EQ(back, xml);
  // One scrambled character per UTF-16 unit, after the five of the marker.
  auto units = [](const std::string& s8) {
    size_t u = 0;
    for (size_t i = 0; i < s8.size();) {
      uint32_t cp;
      size_t k = DecodeUtf8(s8, i, cp);
      // A code point from 0x10000 up takes a surrogate pair in UTF-16, hence two units. "a",
      // U+00E9 and U+1F600 together are 7 bytes of UTF-8 but 1 + 1 + 2 = 4 units.
      u += cp >= 0x10000 ? 2 : 1;
      i += k;
    }
    return u;
  };
  EXPECT_EQ(units(scrambled), units(xml) + 5);
}

TEST_F(ProjectTest, NamesXmlCannotHoldSurviveAsValidXml) {
  // Beside broken bytes and control characters, the list holds U+FFFE, which is well-formed UTF-8
  // but not allowed in XML, and an emoji, which lies beyond the 16-bit range.
  const std::string names[] = {"plain.txt",       "bad\xFF\xFE",          "ctl\x01\x1F",
                               "tab\there",       "line\nbreak",          "\xEF\xBF\xBE",
                               "pua\xEE\x80\x80", "emoji\xF0\x9F\x98\x80"};
  for (const std::string& n : names) {
    std::string encoded = EncodeXmlText(n);
    EXPECT_EQ(DecodeXmlText(encoded), n);
    for (size_t i = 0; i < encoded.size();) {
      uint32_t cp = 0;
      size_t k = DecodeUtf8(encoded, i, cp);
      // Must be an ASSERT: with k at 0 the loop would never advance.
      ASSERT_GT(k, 0u) << "not valid UTF-8";
      // Stricter than XML itself, which allows tab and line breaks: EncodeXmlText leaves no
      // character below 0x20.
      EXPECT_GE(cp, 0x20u);
      EXPECT_NE(cp, 0xFFFEu);
      i += k;
    }
  }
  EXPECT_EQ(EncodeXmlText("plain name.txt"), "plain name.txt");
}

// Tabs and line breaks are written as character references, which any XML reader turns back
// into the characters; projects written before, with them in the private encoding, still open.
TEST_F(ProjectTest, TabsAndLineBreaksAreCharacterReferences) {
  // XML readers turn a raw carriage return into a line feed, and raw tabs and breaks inside
  // attributes into spaces. Only character references keep them apart. The other unstorable
  // characters go through EncodeXmlText.
  EXPECT_EQ(XmlMarkup("a\tb\nc\rd & \x01\xFF"),
            "a&#9;b&#10;c&#13;d &amp; " + EncodeXmlText("\x01") + EncodeXmlText("\xFF"));
  ScanResult f;
  // The tab in the folder is tested in both places a path is written: the FN attribute and the
  // text of a Folder element.
  FileRecord& a = Add(f, "/d\tx/", "tab\there\r\n.txt", 1);
  FileRecord& b = Add(f, "/d/", "b.txt", 1);
  f.AddPair(a, b, 1.0f, false);
  f.folders = {{test::SystemPath("/d\tx/"), {}}};
  ScanOptions s;
  const std::string xml = ProjectXml(f, s);
  EXPECT_NE(xml.find("FN=\"" + test::SystemPath("/d&#9;x/") + "tab&#9;here&#13;&#10;.txt\""),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find(">" + test::SystemPath("/d&#9;x/") + "</Folder>"), std::string::npos) << xml;
  ScanResult loaded;
  ScanOptions back;
  Project project;
  ASSERT_TRUE(project.SaveProjectAs(tree_.Path("refs.qwpj"), f, s, env_).Ok());
  ASSERT_TRUE(LoadProject(tree_.Path("refs.qwpj"), env_, loaded, back).Ok());
  EXPECT_EQ(Dump(loaded), Dump(f));

  // The same project in the earlier form.
  std::string old = xml;
  // Rewrites each reference into its private encoding. The search restarts from the beginning
  // after each replacement and ends because the replacement contains no reference itself.
  for (auto [reference, character] : {std::pair<std::string, std::string>{"&#9;", "\t"},
                                      {"&#10;", "\n"},
                                      {"&#13;", "\r"}})
    for (size_t at; (at = old.find(reference)) != std::string::npos;)
      old.replace(at, reference.size(), EncodeXmlText(character));
  // Guards the setup: a reference left over would mean the text is not purely in the earlier form.
  ASSERT_EQ(old.find("&#"), std::string::npos);
  std::string body = ScrambleText(old);
  std::string prefix(4, '\0');
  // Writes the size lowest byte first, the reverse of the reading loop in the length prefix test:
  // 261 becomes 05 01 00 00.
  for (int i = 0; i < 4; ++i)
    prefix[static_cast<size_t>(i)] = static_cast<char>(body.size() >> (8 * i) & 0xFF);
  ScanResult from_old;
  ASSERT_TRUE(LoadProjectBytes(prefix + body, from_old, back).Ok());
  EXPECT_EQ(Dump(from_old), Dump(f));
}

TEST_F(ProjectTest, DamagedProjectsAreRefusedAndChangeNothing) {
  ScanResult f;
  Build(f);
  ScanOptions s;
  std::string good;
  {
    Project p;
    ASSERT_TRUE(p.SaveProjectAs(tree_.Path("good.qwpj"), f, s, env_).Ok());
    good = tree_.Read("good.qwpj");
  }
  // Wraps XML in a correct prefix and scrambling, so the loader gets past the framing checks and
  // must object to the XML itself.
  auto with_xml = [&](const std::string& xml) {
    std::string body = ScrambleText(test::SystemText(xml));
    std::string prefix(4, '\0');
    for (int i = 0; i < 4; ++i)
      prefix[static_cast<size_t>(i)] = static_cast<char>(body.size() >> (8 * i) & 0xFF);
    return prefix + body;
  };
  std::string huge = good;
  // Byte 3 is the highest of the prefix, so the claimed length becomes at least 0x7F000000, about
  // 2.1 billion, against a small file.
  huge[3] = '\x7F';
  std::string wrong_marker = good;
  // Index 4 is the first byte after the prefix, where the marker begins.
  wrong_marker[4] = 'X';
  struct Case {
    std::string bytes;
    const char* message;
  };
  // Each message is a fragment that must occur in the error, which proves the input failed for the
  // intended reason. In the case built with an explicit length of 9, that count keeps the NUL
  // bytes of the prefix; it announces 5 bytes where 6 follow.
  std::vector<Case> cases = {
      {"", "too short"},
      {good.substr(0, good.size() - 7), "length does not match"},
      {huge, "length does not match"},
      {wrong_marker, "not a project"},
      {std::string("\x05\0\0\0QWPJ1", 9) + "\xFF", "length does not match"},
      {with_xml("<Project><Mode>0</Mode"), "XML is broken"},
      {with_xml("<Other/>"), "no Project element"},
      {with_xml("<Project><Mode>9</Mode></Project>"), "compare method"},
      {with_xml("<Project><Mode>0</Mode><Similarity>1e300</Similarity></Project>"), "similarity"},
      {with_xml("<Project><Mode>0</Mode><Similarity>95</Similarity><DoNotCompareExt>maybe"
                "</DoNotCompareExt><ScanEqualExtOnly>False</ScanEqualExtOnly></Project>"),
       "compare options"},
  };
  // Valid options, so the cases built on this can fail only in what comes after them.
  const std::string head =
      "<Project><Mode>0</Mode><Similarity>95</Similarity><DoNotCompareExt>False</DoNotCompareExt>"
      "<ScanEqualExtOnly>False</ScanEqualExtOnly>";
  const std::string file = "CFD=\"1\" FD=\"1\" AFD=\"1\" />";
  // Each entry breaks one thing in an otherwise acceptable record or folder. The twenty nines
  // exceed the largest 64-bit signed size, 9223372036854775807. "nan" needs refusing explicitly,
  // as a NaN compares false with any bound.
  const std::vector<Case> records = {
      {with_xml(head + "<G ID=\"0\"></G></Project>"), "group's number"},
      {with_xml(head + "<G ID=\"1\"></G><G ID=\"1\"></G></Project>"), "same number"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"-4\" FN=\"/a\" C=\"0\" S=\"1\" " + file +
                "</G></Project>"),
       "size"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"99999999999999999999\" FN=\"/a\" C=\"0\" S=\"1\" " +
                file + "</G></Project>"),
       "size"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"noslash\" C=\"0\" S=\"1\" " + file +
                "</G></Project>"),
       "path"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a\" C=\"5\" S=\"1\" " + file +
                "</G></Project>"),
       "mark"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a\" C=\"0\" S=\"nan\" " + file +
                "</G></Project>"),
       "similarity"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a\" C=\"0\" S=\"1\" CFD=\"x\" FD=\"1\" "
                       "AFD=\"1\" /></G></Project>"),
       "dates"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a\" C=\"0\" S=\"1\" " + file +
                "<F FS=\"1\" FN=\"/a\" C=\"0\" S=\"1\" " + file + "</G></Project>"),
       "twice"},
      {with_xml(head + "<Folders><Folder V=\"8\">/a/</Folder></Folders></Project>"), "flags"},
      {with_xml(head + "<Folders><Folder V=\"0\">relative</Folder></Folders></Project>"),
       "folder's path"},
      {with_xml(head + "<Folders><Folder V=\"0\">/a/../etc/</Folder></Folders></Project>"),
       "folder's path"},
      // Paths that would lead elsewhere than they read: a NUL (escaped, as names that are no
      // UTF-8 are) cuts the path short at the system call; empty, "." and ".." components.
      {with_xml(head +
                "<G ID=\"1\"><F FS=\"1\" FN=\"/a/b\xEE\x80\x80\xEE\x84\x80.bak\" C=\"0\" "
                "S=\"1\" " +
                file + "</G></Project>"),
       "path"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a/../b\" C=\"0\" S=\"1\" " + file +
                "</G></Project>"),
       "path"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a/./b\" C=\"0\" S=\"1\" " + file +
                "</G></Project>"),
       "path"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a//b\" C=\"0\" S=\"1\" " + file +
                "</G></Project>"),
       "path"},
      {with_xml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a/\" C=\"0\" S=\"1\" " + file +
                "</G></Project>"),
       "path"},
      // Entity declarations could expand a small file without bound.
      {with_xml("<!DOCTYPE Project [<!ENTITY a \"aaaa\">]>" + head + "</Project>"),
       "document type declaration"},
      {with_xml(head + "<a><a><a><a><a><a><a><a><a><a>"
                       "<a><a><a><a><a><a><a><a></a></a></a></a></a></a></a></a></a></a></a></a>"
                       "</a></a></a></a></a></a></Project>"),
       "nests too deep"},
  };
  ScanResult current;
  // The target starts out filled, so a loader that cleared or partly filled it before finding the
  // error would change the dump.
  Build(current);
  std::string before = Dump(current);
  ScanOptions options;
  options.method = CompareMethod::SimilarNames;
  cases.insert(cases.end(), records.begin(), records.end());
  {
    for (const Case& c : cases) {
      // The same result and options serve every case in turn, and are checked after each one.
      std::string error = LoadProjectBytes(c.bytes, current, options).Message();
      EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error;
      EXPECT_EQ(Dump(current), before);
      EXPECT_EQ(options.method, CompareMethod::SimilarNames);
    }
  }
  EXPECT_FALSE(LoadProject(tree_.Path("missing.qwpj"), env_, current, options).Ok());
}

// A file that is no project, or one damaged early, is refused on its first bytes: here sparse
// files of 2 GiB whose length prefix matches, one with a wrong marker, one with a project's first
// bytes and zeros after them, the reading of anything past the first megabytes failing.
TEST_F(ProjectTest, AFileDamagedEarlyIsRefusedWithoutReadingTheRest) {
  ScanResult small;
  Build(small);
  ScanOptions small_options;
  Project project;
  ASSERT_TRUE(project.SaveProjectAs(tree_.Path("small.qwpj"), small, small_options, env_).Ok());
  std::string project_start = tree_.Read("small.qwpj").substr(0, 200);
  // Cut before a character, so that the zeros after it are what is wrong.
  while ((static_cast<unsigned char>(project_start.back()) & 0xC0) == 0x80)
    project_start.pop_back();
  // The loop has stripped the continuation bytes, so the last byte now starts a character;
  // dropping it removes that character whole. An ending of 41 E2 82 loses 82 in the loop and E2
  // here, leaving 41.
  project_start.pop_back();
  const struct {
    std::string start;  // after the length prefix
    const char* message;
  } cases[] = {
      {"XYZW1", "not a project"},
      {project_start.substr(4), "XML is broken"},
  };
  for (const auto& c : cases) {
    const std::string path = tree_.Path("big.qwpj");
    // Empties the file before it is extended, so the start bytes of the previous case are gone and
    // everything not written below reads as zeros.
    tree_.Write("big.qwpj", "");
    const uint64_t size = (uint64_t{2} << 30) - 8;
    std::filesystem::resize_file(test::NativePath(path), size);
    {
      // Opened for both reading and writing because output mode alone would truncate the file to
      // nothing. The enclosing block closes it, and so flushes it, before the load.
      std::fstream file(test::NativePath(path), std::ios::in | std::ios::out | std::ios::binary);
      const uint32_t n = static_cast<uint32_t>(size - 4);
      const char prefix[4] = {static_cast<char>(n), static_cast<char>(n >> 8),
                              static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
      file.write(prefix, sizeof prefix);
      file.write(c.start.data(), static_cast<std::streamsize>(c.start.size()));
    }
    // Reads from offset 4194304 on fail. A loader that went that far before judging the start
    // would report a read error instead of the expected message.
    env_.fail_reads_from[path] = 4 << 20;
    ScanResult read;
    ScanOptions options;
    const Status loaded = LoadProject(path, env_, read, options);
    EXPECT_NE(loaded.Message().find(c.message), std::string::npos) << loaded.Message();
  }
}

// One path of many megabytes is read and kept whole (in time proportional to its length: the
// reader hands the parser growing pieces; bench/project_reader.py --long-path measures it).
TEST_F(ProjectTest, AnEnormousPathIsReadWhole) {
  ScanResult f;
  FileInfo info;
  info.kind = EntryKind::File;
  info.size = 1;
  std::string folder = "/";
  // Each round adds 201 characters, and the loop stops at the first length of 16777216 or more:
  // 83469 rounds, 16777270 characters. No such folder is created on disk; the record only holds
  // the path.
  while (folder.size() < (size_t{16} << 20))
    folder += std::string(200, 'd') + "/";
  folder = test::SystemPath(folder);
  f.files.push_back(FileRecord::Make(folder, "a", info));
  f.files.push_back(FileRecord::Make(test::SystemPath("/x/"), "b", info));
  f.AddPair(*f.files[0], *f.files[1], 0, false);
  f.groups[0]->number = 1;
  ScanOptions s;
  Project p;
  ASSERT_TRUE(p.SaveProjectAs(tree_.Path("long.qwpj"), f, s, env_).Ok());
  ScanResult read;
  const Status loaded = LoadProject(tree_.Path("long.qwpj"), env_, read, s);
  ASSERT_TRUE(loaded.Ok()) << loaded.Message();
  // An ASSERT, since the next line indexes the first group.
  ASSERT_EQ(read.groups.size(), 1u);
  EXPECT_EQ(read.groups[0]->items[0]->FullPath(), folder + "a");
}

// Groups a run emptied are dropped on reading; they show nothing.
TEST_F(ProjectTest, EmptyGroupsAreDropped) {
  ScanResult f;
  Build(f);
  auto empty = std::make_unique<DuplicateGroup>();
  empty->number = 99;
  // Placed in front, so that dropping it shifts the others: three groups become two, and the first
  // one read must carry number 3, not 99.
  f.groups.insert(f.groups.begin(), std::move(empty));
  ScanOptions s;
  Project p;
  ASSERT_TRUE(p.SaveProjectAs(tree_.Path("p.qwpj"), f, s, env_).Ok());
  ScanResult read;
  ASSERT_TRUE(LoadProject(tree_.Path("p.qwpj"), env_, read, s).Ok());
  ASSERT_EQ(read.groups.size(), f.groups.size() - 1);
  EXPECT_EQ(read.groups[0]->number, f.groups[1]->number);
}

TEST_F(ProjectTest, AnInterruptedSaveLeavesTheOldFile) {
  ScanResult f;
  Build(f);
  ScanOptions s;
  Project p;
  // Also gives the project its path; the later SaveProject call takes none.
  ASSERT_TRUE(p.SaveProjectAs(tree_.Path("p.qwpj"), f, s, env_).Ok());
  std::string before = tree_.Read("p.qwpj");
  // Lets the base class create the real atomic file, then hands the caller a wrapper that fails at
  // commit. Errors in creating the file are passed on unchanged.
  class FailingFlush : public FaultEnv {
   public:
    int CreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file) override {
      std::unique_ptr<AtomicFile> real;
      int err = FaultEnv::CreateAtomicFile(path, real);
      if (err != 0) return err;
      class Failing : public AtomicFile {
       public:
        explicit Failing(std::unique_ptr<AtomicFile> r) : real_(std::move(r)) {}
        // Writes half of the data yet returns the result of that shorter write, so the caller
        // carries on to Commit with an incomplete temporary file behind it.
        int Append(std::string_view d) override { return real_->Append(d.substr(0, d.size() / 2)); }
        int Commit() override { return EIO; }  // the flush fails; the temporary file is dropped
       private:
        // Owned here and never committed, so destroying the wrapper also destroys the real file
        // object, which has to remove its temporary file.
        std::unique_ptr<AtomicFile> real_;
      };
      file = std::make_unique<Failing>(std::move(real));
      return 0;
    }
  } failing;
  // Changes the first record's mark from ByRule, so a save that went through would produce
  // different bytes and the comparison with the old content would notice.
  f.groups[0]->items[0]->mark = Mark::None;
  p.is_modified = true;
  EXPECT_EQ(p.SaveProject(f, s, failing).Code(), EIO);
  // The changes did not reach the disk, so the project must still count as modified.
  EXPECT_TRUE(p.is_modified);
  EXPECT_EQ(tree_.Read("p.qwpj"), before);
  // No temporary file is left beside it.
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(tree_.Root())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace quillane
