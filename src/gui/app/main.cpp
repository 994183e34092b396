// quillane: the desktop window.
#include <QApplication>
#include <cstdio>

#include "gui/app/CommandLine.h"
#include "gui/app/GuiArgs.h"
#include "gui/app/HelpCommands.h"
#ifdef _WIN32
#include "gui/common/WindowsDesktopServices.h"
#include "platform/win32/WinShell.h"
#else
#include "gui/common/FreedesktopServices.h"
#endif
#include "gui/common/Product.h"
#include "gui/common/Prompter.h"
#include "gui/settings/AppSettings.h"
#include "gui/shell/MainWindow.h"

namespace {

// The arguments in the core's form. On POSIX, argv's own bytes, so that a name that is not
// UTF-8 reaches the core intact; on Windows argv is in the ANSI code page, so they come from
// Qt, which reads the system's wide command line, in UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
#ifdef _WIN32
  QCoreApplication reader(argc, argv);
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(all[i].toStdString());
  return args;
#else
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillane;
#ifdef _WIN32
  UseParentConsole();  // --help, --version and errors reach the console it was started from
#endif
  std::vector<std::string> raw = ProgramArguments(argc, argv);
  std::string error;
  std::optional<GuiArgs> args = ParseGuiArgs(raw, error);
  if (!args) {
    std::fprintf(stderr, "quillane: %s\n%s", error.c_str(), GuiUsage());
    return 2;
  }
  if (args->show_help) {
    std::fputs(GuiUsage(), stdout);
    return 0;
  }
  if (args->show_version) {
    std::printf("quillane %s\n", VersionText().toUtf8().constData());
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(ProductName());
  QApplication::setApplicationVersion(VersionText());
  QGuiApplication::setDesktopFileName(QStringLiteral("quillane"));

  Env& env = Env::Default();
  SettingsStore store(env, SettingsStore::DefaultPath(env));
  AppSettings settings(env, store);
#ifdef _WIN32
  std::unique_ptr<DesktopServices> desktop = MakeWindowsServices();
#else
  std::unique_ptr<DesktopServices> desktop = MakeFreedesktopServices(QStringLiteral("quillane.desktop"));
#endif
  MessageBoxPrompter prompter;
  MainWindow window({env, settings, *desktop, prompter});
  ConnectHelpCommands(window, *desktop);
  window.show();
  StartFromCommandLine(window, *args, prompter);
  const int status = QApplication::exec();
  return window.ExitCode() != 0 ? window.ExitCode() : status;
}
