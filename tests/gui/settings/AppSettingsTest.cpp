// The one owner of the window's settings: controls change values in memory, a dialog's commit
// writes once, a cancelled dialog writes nothing; and the stored file keeps its form.
#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/DosDateTime.h"
#include "gui/settings/AppSettings.h"
#include "persistence/StoredSettings.h"
#include "session/ScanSession.h"

namespace quillane {
namespace {

// The system, on a fixed day (2016-05-24 12:30 UTC, local here), counting the files it writes.
class CountingEnv : public EnvWrapper {
 public:
  CountingEnv() : EnvWrapper(Env::Default()) {}
  int CreateAtomicFile(const std::string& path, std::unique_ptr<AtomicFile>& file) override {
    ++writes;
    return EnvWrapper::CreateAtomicFile(path, file);
  }
  int64_t NowUtc() override { return 1464093000; }
  CalendarTime LocalTime(int64_t t) override { return CalendarFromUtc(t); }
  int writes = 0;
};

}  // namespace

class AppSettingsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  std::string path_;

 private slots:
  void init() {
    path_ = dir_.filePath("settings.xml").toStdString();
    QFile::remove(QString::fromStdString(path_));
  }

  void ControlsWriteNothingACommitWritesOnce() {
    CountingEnv env;
    SettingsStore store(env, path_);
    AppSettings settings(env, store);
    QSignalSpy changed(&settings, &AppSettings::Changed);
    for (float similarity : {91.0f, 91.5f, 92.0f})  // one change per keystroke
      settings.Update([&](AppSettings::Values& v) { v.options.scan.similarity = similarity; });
    QCOMPARE(changed.count(), 3);
    QCOMPARE(env.writes, 0);
    QCOMPARE(settings.Options().scan.similarity, 92.0f);

    // A dialog edits a copy: Cancel drops it, OK commits it in one write.
    AppSettings::Values edited = settings.Current();
    edited.preferences.minimize_to_tray = true;
    QCOMPARE(env.writes, 0);
    QVERIFY(!settings.Prefs().minimize_to_tray);
    QVERIFY(settings.Commit(edited).Ok());
    QCOMPARE(env.writes, 1);
    QCOMPARE(changed.count(), 4);
    QVERIFY(store.ReadBool("Settings", "MinimizeToTray", false));
    QCOMPARE(store.ReadFloat("Settings", "Similarity", 0), 92.0);

    // The window's close: the values and its own placement in one write.
    QVERIFY(settings.Write([](StoreData& d) { d.WriteInteger("Grid\\Common", "ColumnsCount", 9); }).Ok());
    QCOMPARE(env.writes, 2);
    QCOMPARE(settings.Stored().ReadInteger("Grid\\Common", "ColumnsCount", 0), 9);
    QCOMPARE(AppSettings(env, store).Options().scan.similarity, 92.0f);
  }

  // Every name, type and default value as the file written by earlier versions holds them, and
  // the values added since (the date bounds are today, 2016-05-24).
  void TheDefaultsAreStoredAsEver() {
    CountingEnv env;
    SettingsStore store(env, path_);
    AppSettings settings(env, store);
    QVERIFY(settings.Write().Ok());
    std::string expected, written;
    QCOMPARE(env.ReadWholeFile(QUILLANE_TEST_DATA "default-settings.xml", 1 << 20, expected), 0);
    QCOMPARE(env.ReadWholeFile(path_, 1 << 20, written), 0);
    QCOMPARE(QString::fromStdString(written), QString::fromStdString(expected));
  }

  void EveryPreferenceComesBackAndOutOfRangeReadsAsTheDefault() {
    CountingEnv env;
    Preferences p;
    p.columns = 0x15;
    p.minimize_to_tray = p.show_user_checked_bold = true;
    p.load_last_project = p.show_user_checked_color = false;
    p.last_folder = "/last/";
    p.after_scan = AfterScan::SaveAndDisplay;
    p.show_protect_system_notice = p.preview_office_files = p.preserve_group_order = false;
    StoreData a, b;
    SaveStoredSettings(p, a);
    Preferences back;
    LoadStoredSettings(back, a, env);
    SaveStoredSettings(back, b);
    QCOMPARE(QString::fromStdString(FormatStore(b)), QString::fromStdString(FormatStore(a)));

    StoreData odd;
    odd.WriteInteger("Settings", "AfterScan", 7);
    LoadStoredSettings(back, odd, env);
    QCOMPARE(back.after_scan, AfterScan::DisplayResults);
  }

#ifdef _WIN32
  // On Windows the window keeps its settings in the user's registry key, as the command line
  // does, and writes the skipped folders list into the user's Documents known folder.
  void OnWindowsTheSettingsAreInTheRegistry() {
    Env& env = Env::Default();
    const std::string key = SettingsStore::DefaultPath(env);
    QCOMPARE(QString::fromStdString(key), QStringLiteral("HKEY_CURRENT_USER\\Software\\Vesmarc\\Quillane"));
    {
      SettingsStore store(env, key);
      AppSettings settings(env, store);
      AppSettings::Values edited = settings.Current();
      edited.preferences.minimize_to_tray = !edited.preferences.minimize_to_tray;
      const bool wanted = edited.preferences.minimize_to_tray;
      QVERIFY(settings.Commit(edited).Ok());
      SettingsStore again(env, key);
      QCOMPARE(again.ReadBool("Settings", "MinimizeToTray", !wanted), wanted);
      AppSettings reread(env, again);
      QCOMPARE(reread.Prefs().minimize_to_tray, wanted);
      edited.preferences.minimize_to_tray = !wanted;  // the user's own value back
      QVERIFY(reread.Commit(edited).Ok());
    }
    const QString documents =
        QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QVERIFY(!documents.isEmpty());
    QCOMPARE(QString::fromStdString(SkippedFoldersFilePath(env)).toLower(),
             (documents + QStringLiteral("\\QWPJ_SkippedFolders.txt")).toLower());
  }
#endif
};

}  // namespace quillane

QTEST_GUILESS_MAIN(quillane::AppSettingsTest)
#include "AppSettingsTest.moc"
