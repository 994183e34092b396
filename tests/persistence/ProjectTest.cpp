#include "persistence/Project.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/Text.h"
#include "persistence/XmlText.h"
#include "support/FaultEnv.h"
#include "support/TempTree.h"

namespace quillane {
namespace {

using test::TFaultEnv;
using test::TTempTree;

class ProjectTest : public ::testing::Test {
 protected:
  TDImage& Add(TDFinder& f, std::string folder, std::string name, int64_t size) {
    TFileInfo info;
    info.Kind = TEntryKind::File;
    info.Size = size;
    f.Files.push_back(std::make_unique<TDImage>(folder, name, info));
    return *f.Files.back();
  }
  // A result with every kind of value: marks, similarities, dates, gaps in the group numbers,
  // folder flags, and names XML cannot hold as they are.
  void Build(TDFinder& f) {
    TDImage& a = Add(f, "/data/", "a & b <c> \"d\" 'e'.txt", 1024);
    TDImage& b = Add(f, "/data/sub/",
                     "bad\xFF"
                     "name\x01\ttab\nline\xEE\x80\x80.bin",
                     1024);
    TDImage& c = Add(f, "/x/", "c.jpg", 7);
    TDImage& d = Add(f, "/y/", "d.JPG", 7);
    f.AddPair(a, b, 1.0f, false);
    f.AddPair(c, d, 0.97f, false);
    f.Groups[0]->Number = 3;
    f.Groups[1]->Number = 9;
    a.State = 1;
    b.State = 2;
    a.Created = 1220043712;
    a.Modified = -5;
    a.Accessed = static_cast<int32_t>(0xFF9FBF7D);
    f.Folders = {{"/data/", kExcludeFromAutoCheck},
                 {"/x/", kNoSelfScan | kExcludeFromAutoCheck},
                 {"/y/", 0}};
  }
  std::string Dump(const TDFinder& f) {
    std::string out;
    for (const auto& g : f.Groups) {
      out += "G" + std::to_string(g->Number) + "\n";
      for (const TDImage* r : g->Items)
        out += r->FullPath() + "|" + std::to_string(r->Size) + "|" + std::to_string(r->State) +
               "|" + std::to_string(r->Similarity) + "|" + std::to_string(r->Created) + "|" +
               std::to_string(r->Modified) + "|" + std::to_string(r->Accessed) + "|" +
               (r->Group == g.get() ? "in" : "OUT") + "\n";
    }
    for (const TScanFolder& folder : f.Folders)
      out += folder.Path + "=" + std::to_string(folder.Flags) + "\n";
    return out;
  }
  TTempTree tree;
  TFaultEnv env;
};

TEST_F(ProjectTest, SaveAndReopenRestoreEverything) {
  TDFinder source;
  Build(source);
  TSettings settings(env);
  settings.FindMode = 1;
  settings.Similarity = 96.3f;
  settings.DoNotCompareExt = true;
  settings.ScanEqualExtOnly = true;
  TProject project;
  ASSERT_EQ(project.SaveProjectAs(tree.Path("p.qwpj"), source, settings, env), 0);
  EXPECT_FALSE(project.IsModified);

  TDFinder loaded;
  TSettings back(env);
  ASSERT_EQ(LoadProject(tree.Path("p.qwpj"), env, loaded, back), "");
  EXPECT_EQ(Dump(loaded), Dump(source));
  EXPECT_EQ(back.FindMode, 1);
  EXPECT_EQ(back.Similarity, 96.3f);
  EXPECT_TRUE(back.DoNotCompareExt);
  EXPECT_TRUE(back.ScanEqualExtOnly);
  EXPECT_EQ(loaded.Files.size(), 4u);
}

TEST_F(ProjectTest, XmlTextPieceByPiece) {
  TDFinder f;
  TSettings s(env);
  EXPECT_EQ(ProjectXml(f, s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project><Mode>0</Mode><Similarity>95"
            "</Similarity><DoNotCompareExt>False</DoNotCompareExt><ScanEqualExtOnly>False"
            "</ScanEqualExtOnly><Folders></Folders></Project>");
  TDImage& a = Add(f, "/d/", "it's & <b>.txt", 1024);
  TDImage& b = Add(f, "/d/", "c\"d.txt", 1024);
  f.AddPair(a, b, 0.97f, false);
  a.Created = a.Modified = a.Accessed = 1220043712;
  b.Created = b.Modified = b.Accessed = 1220043712;
  f.Folders = {{"/d/", 2}};
  s.Similarity = 95.5f;
  EXPECT_EQ(
      ProjectXml(f, s),
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Project><Mode>0</Mode><Similarity>95.5"
      "</Similarity><DoNotCompareExt>False</DoNotCompareExt><ScanEqualExtOnly>False"
      "</ScanEqualExtOnly><G ID=\"1\">"
      "<F FS=\"1024\" FN=\"/d/it's &amp; &lt;b&gt;.txt\" C=\"0\" S=\"1\" CFD=\"1220043712\" "
      "FD=\"1220043712\" AFD=\"1220043712\" />"
      "<F FS=\"1024\" FN=\"/d/c&quot;d.txt\" C=\"0\" S=\"0.970000028610229\" CFD=\"1220043712\" "
      "FD=\"1220043712\" AFD=\"1220043712\" />"
      "</G><Folders><Folder V=\"2\">/d/</Folder></Folders></Project>");
}

TEST_F(ProjectTest, LengthPrefixMarkerAndScrambling) {
  TDFinder f;
  Build(f);
  TSettings s(env);
  TProject project;
  ASSERT_EQ(project.SaveProjectAs(tree.Path("p.qwpj"), f, s, env), 0);
  std::string bytes = tree.Read("p.qwpj");
  uint32_t n = 0;
  for (int i = 3; i >= 0; --i)
    n = n << 8 | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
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
      u += cp >= 0x10000 ? 2 : 1;
      i += k;
    }
    return u;
  };
  EXPECT_EQ(units(scrambled), units(xml) + 5);
}

TEST_F(ProjectTest, NamesXmlCannotHoldSurviveAsValidXml) {
  const std::string names[] = {"plain.txt",       "bad\xFF\xFE",          "ctl\x01\x1F",
                               "tab\there",       "line\nbreak",          "\xEF\xBF\xBE",
                               "pua\xEE\x80\x80", "emoji\xF0\x9F\x98\x80"};
  for (const std::string& n : names) {
    std::string encoded = EncodeXmlText(n);
    EXPECT_EQ(DecodeXmlText(encoded), n);
    for (size_t i = 0; i < encoded.size();) {
      uint32_t cp = 0;
      size_t k = DecodeUtf8(encoded, i, cp);
      ASSERT_GT(k, 0u) << "not valid UTF-8";
      EXPECT_GE(cp, 0x20u);
      EXPECT_NE(cp, 0xFFFEu);
      i += k;
    }
  }
  EXPECT_EQ(EncodeXmlText("plain name.txt"), "plain name.txt");
}

TEST_F(ProjectTest, DamagedProjectsAreRefusedAndChangeNothing) {
  TDFinder f;
  Build(f);
  TSettings s(env);
  std::string good;
  {
    TProject p;
    ASSERT_EQ(p.SaveProjectAs(tree.Path("good.qwpj"), f, s, env), 0);
    good = tree.Read("good.qwpj");
  }
  auto withXml = [&](const std::string& xml) {
    std::string body = ScrambleText(xml);
    std::string prefix(4, '\0');
    for (int i = 0; i < 4; ++i)
      prefix[static_cast<size_t>(i)] = static_cast<char>(body.size() >> (8 * i) & 0xFF);
    return prefix + body;
  };
  std::string huge = good;
  huge[3] = '\x7F';
  std::string wrongMarker = good;
  wrongMarker[4] = 'X';
  struct Case {
    std::string Bytes;
    const char* Message;
  };
  std::vector<Case> cases = {
      {"", "too short"},
      {good.substr(0, good.size() - 7), "length does not match"},
      {huge, "length does not match"},
      {wrongMarker, "not a project"},
      {std::string("\x05\0\0\0QWPJ1", 9) + "\xFF", "length does not match"},
      {withXml("<Project><Mode>0</Mode"), "XML is broken"},
      {withXml("<Other/>"), "no Project element"},
      {withXml("<Project><Mode>9</Mode></Project>"), "compare method"},
      {withXml("<Project><Mode>0</Mode><Similarity>1e300</Similarity></Project>"), "similarity"},
      {withXml("<Project><Mode>0</Mode><Similarity>95</Similarity><DoNotCompareExt>maybe"
               "</DoNotCompareExt><ScanEqualExtOnly>False</ScanEqualExtOnly></Project>"),
       "compare options"},
  };
  const std::string head =
      "<Project><Mode>0</Mode><Similarity>95</Similarity><DoNotCompareExt>False</DoNotCompareExt>"
      "<ScanEqualExtOnly>False</ScanEqualExtOnly>";
  const std::string file = "CFD=\"1\" FD=\"1\" AFD=\"1\" />";
  const std::vector<Case> records = {
      {withXml(head + "<G ID=\"0\"></G></Project>"), "group's number"},
      {withXml(head + "<G ID=\"1\"></G><G ID=\"1\"></G></Project>"), "same number"},
      {withXml(head + "<G ID=\"1\"><F FS=\"-4\" FN=\"/a\" C=\"0\" S=\"1\" " + file +
               "</G></Project>"),
       "size"},
      {withXml(head + "<G ID=\"1\"><F FS=\"99999999999999999999\" FN=\"/a\" C=\"0\" S=\"1\" " +
               file + "</G></Project>"),
       "size"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"noslash\" C=\"0\" S=\"1\" " + file +
               "</G></Project>"),
       "path"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a\" C=\"5\" S=\"1\" " + file +
               "</G></Project>"),
       "mark"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a\" C=\"0\" S=\"nan\" " + file +
               "</G></Project>"),
       "similarity"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a\" C=\"0\" S=\"1\" CFD=\"x\" FD=\"1\" "
                      "AFD=\"1\" /></G></Project>"),
       "dates"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a\" C=\"0\" S=\"1\" " + file +
               "<F FS=\"1\" FN=\"/a\" C=\"0\" S=\"1\" " + file + "</G></Project>"),
       "twice"},
      {withXml(head + "<Folders><Folder V=\"8\">/a/</Folder></Folders></Project>"), "flags"},
      {withXml(head + "<Folders><Folder V=\"0\">relative</Folder></Folders></Project>"),
       "folder's path"},
      {withXml(head + "<Folders><Folder V=\"0\">/a/../etc/</Folder></Folders></Project>"),
       "folder's path"},
      // Paths that would lead elsewhere than they read: a NUL (escaped, as names that are no
      // UTF-8 are) cuts the path short at the system call; empty, "." and ".." components.
      {withXml(head +
               "<G ID=\"1\"><F FS=\"1\" FN=\"/a/b\xEE\x80\x80\xEE\x84\x80.bak\" C=\"0\" "
               "S=\"1\" " +
               file + "</G></Project>"),
       "path"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a/../b\" C=\"0\" S=\"1\" " + file +
               "</G></Project>"),
       "path"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a/./b\" C=\"0\" S=\"1\" " + file +
               "</G></Project>"),
       "path"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a//b\" C=\"0\" S=\"1\" " + file +
               "</G></Project>"),
       "path"},
      {withXml(head + "<G ID=\"1\"><F FS=\"1\" FN=\"/a/\" C=\"0\" S=\"1\" " + file +
               "</G></Project>"),
       "path"},
      // Entity declarations could expand a small file without bound.
      {withXml("<!DOCTYPE Project [<!ENTITY a \"aaaa\">]>" + head + "</Project>"),
       "document type declaration"},
      {withXml(head + "<a><a><a><a><a><a><a><a><a><a>"
                      "<a><a><a><a><a><a><a><a></a></a></a></a></a></a></a></a></a></a></a></a>"
                      "</a></a></a></a></a></a></Project>"),
       "nests too deep"},
  };
  TDFinder current;
  Build(current);
  std::string before = Dump(current);
  TSettings settings(env);
  settings.FindMode = 2;
  cases.insert(cases.end(), records.begin(), records.end());
  {
    for (const Case& c : cases) {
      std::string error = LoadProjectBytes(c.Bytes, current, settings);
      EXPECT_NE(error.find(c.Message), std::string::npos) << "got: " << error;
      EXPECT_EQ(Dump(current), before);
      EXPECT_EQ(settings.FindMode, 2);
    }
  }
  EXPECT_NE(LoadProject(tree.Path("missing.qwpj"), env, current, settings), "");
}

// Groups a run emptied are dropped on reading; they show nothing.
TEST_F(ProjectTest, EmptyGroupsAreDropped) {
  TDFinder f;
  Build(f);
  auto empty = std::make_unique<TDGroup>();
  empty->Number = 99;
  f.Groups.insert(f.Groups.begin(), std::move(empty));
  TSettings s(env);
  TProject p;
  ASSERT_EQ(p.SaveProjectAs(tree.Path("p.qwpj"), f, s, env), 0);
  TDFinder read;
  ASSERT_EQ(LoadProject(tree.Path("p.qwpj"), env, read, s), "");
  ASSERT_EQ(read.Groups.size(), f.Groups.size() - 1);
  EXPECT_EQ(read.Groups[0]->Number, f.Groups[1]->Number);
}

TEST_F(ProjectTest, AnInterruptedSaveLeavesTheOldFile) {
  TDFinder f;
  Build(f);
  TSettings s(env);
  TProject p;
  ASSERT_EQ(p.SaveProjectAs(tree.Path("p.qwpj"), f, s, env), 0);
  std::string before = tree.Read("p.qwpj");
  class FailingFlush : public TFaultEnv {
   public:
    int CreateAtomicFile(const std::string& path, std::unique_ptr<TAtomicFile>& file) override {
      std::unique_ptr<TAtomicFile> real;
      int err = TFaultEnv::CreateAtomicFile(path, real);
      if (err != 0) return err;
      class Failing : public TAtomicFile {
       public:
        explicit Failing(std::unique_ptr<TAtomicFile> r) : real_(std::move(r)) {}
        int Append(std::string_view d) override { return real_->Append(d.substr(0, d.size() / 2)); }
        int Commit() override { return EIO; }  // the flush fails; the temporary file is dropped
       private:
        std::unique_ptr<TAtomicFile> real_;
      };
      file = std::make_unique<Failing>(std::move(real));
      return 0;
    }
  } failing;
  f.Groups[0]->Items[0]->State = 0;
  p.IsModified = true;
  EXPECT_EQ(p.SaveProject(f, s, failing), EIO);
  EXPECT_TRUE(p.IsModified);
  EXPECT_EQ(tree.Read("p.qwpj"), before);
  // No temporary file is left beside it.
  size_t entries = 0;
  for (auto& e : std::filesystem::directory_iterator(tree.Root())) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace quillane
