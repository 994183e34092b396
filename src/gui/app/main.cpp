// quillane: the desktop window.
#include <QApplication>
#include <cstdio>

#include "gui/app/CommandLine.h"
#include "gui/app/GuiArgs.h"
#include "gui/app/HelpCommands.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/Product.h"
#include "gui/common/Prompter.h"
#include "gui/settings/AppSettings.h"
#include "gui/shell/MainWindow.h"

// Settles argument errors, --help and --version before any Qt application object exists, so these
// work without a display. Then it builds the services, the window and its menu, applies the
// command line and runs the event loop.
int main(int argc, char** argv) {
  using namespace quillane;
  // Guards argc 0, where argv + 1 would lie past argv + argc.
  std::vector<std::string> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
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
  std::unique_ptr<DesktopServices> desktop = MakeFreedesktopServices(QStringLiteral("quillane.desktop"));
  MessageBoxPrompter prompter;
  // The window is given objects declared before it, and destruction in reverse order takes it down
  // first.
  MainWindow window({env, settings, *desktop, prompter});
  ConnectHelpCommands(window, *desktop);
  window.show();
  StartFromCommandLine(window, *args, prompter);
  const int status = QApplication::exec();
  // A nonzero code from the window wins over the event loop's status.
  return window.ExitCode() != 0 ? window.ExitCode() : status;
}
