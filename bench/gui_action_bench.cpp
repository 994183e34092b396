// The window's action run on many files: FILES marked files (default 100,000) in pairs, best on
// a memory file system (not under /dev or /run, which a scan never enters), found by a scan, trashed through "Perform" with the log window up. A timer
// on the window's thread measures the longest the event loop went without a turn while the run
// went on (target: never more than 100 ms). Prints one line:
//   files=N run_ms=A longest_gap_ms=B ticks=C log_lines=D left_marked=E
//   gui_action_bench [FILES] [FOLDER]   (FOLDER: where the files go, best a tmpfs mount; default
//   the temporary folder)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "actions/ActionRun.h"
#include "gui/actions/ActionCommands.h"
#include "gui/actions/ActionLogDialog.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/Prompter.h"
#include "gui/scan/ScanController.h"
#include "gui/settings/AppSettings.h"
#include "marking/AutoCheck.h"

namespace {

using namespace quillane;

class YesPrompter : public Prompter {
 public:
  void Error(const QString& text, QWidget*) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
  bool Confirm(const QString&, QWidget*) override { return true; }
  bool Retry(const QString&, QWidget*) override { return false; }
  bool WarnWithSilence(const QString&, bool& silenced, QWidget*) override {
    silenced = false;
    return true;
  }
  void ScanSummary(const QString&, QWidget*) override {}
  bool Countdown(const QString&, int, const std::function<bool()>&, QWidget*) override { return false; }
  bool ConfirmList(const QString&, QWidget*) override { return true; }
  QString ChooseFolder(const QString&, const QString&, QWidget*) override { return {}; }
  QString ChooseFileToOpen(const QString&, const QString&, const QString&, QWidget*) override {
    return {};
  }
  QString ChooseFileToSave(const QString&, const QString&, const QString&, const QString&,
                           QWidget*) override {
    return {};
  }
};

class NoDesktop : public DesktopServices {
 public:
  bool OpenUrl(const QUrl&) override { return false; }
  bool OpenFile(std::string_view) override { return false; }
  bool TrayAvailable() override { return false; }
  void SetTaskbarProgress(TaskbarState, double) override {}
  bool PowerActionAllowed(PowerAction) override { return false; }
  bool RequestPowerAction(PowerAction) override { return false; }
  bool ShowInFolder(std::string_view) override { return false; }
  bool ShowProperties(std::string_view) override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const QString parent = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath();
  QTemporaryDir dir(parent + QStringLiteral("/quillane-action-bench-XXXXXX"));
  if (!dir.isValid()) {
    std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(parent));
    return 1;
  }
  // The trash and the settings of this run stay in its folder.
  qputenv("XDG_DATA_HOME", QDir(dir.path()).filePath("data").toLocal8Bit());
  const std::string root = dir.path().toStdString();
  // Each kept file "a/N" has a marked twin "copies/N" (the longer path).
  for (const char* side : {"/tree/a/", "/tree/copies/"}) {
    std::filesystem::create_directories(root + side);
    for (int i = 0; i < files; ++i) std::ofstream(root + side + std::to_string(i)) << "pair " << i;
  }

  Env& env = Env::Default();
  SettingsStore store(env, root + "/settings.xml");
  AppSettings settings(env, store);
  settings.Update([](AppSettings::Values& v) {
    v.options.marking.rule = AutoCheckRule::LongerPath;
    v.options.actions.action = ActionKind::Trash;
    v.preferences.show_protect_system_notice = false;
  });
  YesPrompter prompter;
  NoDesktop desktop;
  ScanController scans({env, settings, prompter, desktop});
  QEventLoop scanning;
  QObject::connect(&scans, &ScanController::Idle, &scanning, &QEventLoop::quit);
  if (!scans.Start({{root + "/tree/", {}}}, {})) {
    std::fprintf(stderr, "the scan did not start\n");
    return 1;
  }
  scanning.exec();
  ActionCommands commands({env, settings, prompter, desktop, scans}, nullptr);
  QElapsedTimer clock, gap;
  qint64 longest = 0, run_ms = 0;
  int ticks = 0;
  size_t lines = 0;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    longest = std::max(longest, gap.restart());
    ++ticks;
  });
  QObject::connect(&commands, &ActionCommands::LogShown, [&](ActionLogDialog& log) {
    clock.start();
    gap.start();
    watch.start();
    QObject::connect(&log, &ActionLogDialog::RunEnded, &log, [&] {
      run_ms = clock.elapsed();
      watch.stop();
      lines = log.Lines().size();
      log.accept();
    });
  });
  const size_t marked = MarkedCount(scans.Result());
  commands.Perform();
  std::printf("files=%zu run_ms=%lld longest_gap_ms=%lld ticks=%d log_lines=%zu left_marked=%zu\n",
              marked, static_cast<long long>(run_ms), static_cast<long long>(longest), ticks,
              lines, MarkedCount(scans.Result()));
  std::filesystem::remove_all(root);
  return 0;
}
