// quillane: the desktop window.
#include <QApplication>
#include <cstdio>

#include "gui/DesktopServices.h"
#include "gui/GuiArgs.h"
#include "gui/MainWindow.h"
#include "gui/Prompter.h"

int main(int argc, char** argv) {
  using namespace quillane;
  // Skips the program name. The test covers an argc of 0, where stepping past argv would start the
  // range beyond its end; with an argc of 3 the vector holds two arguments.
  std::vector<std::string> raw(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string error;
  // Parsed before QApplication exists, so a bad command line ends with status 2 without needing a
  // display.
  std::optional<GuiArgs> args = ParseGuiArgs(raw, error);
  if (!args) {
    std::fprintf(stderr,
                 "quillane: %s\nUsage: quillane [FOLDER...] [PROJECT.qwpj] [-exp LIST] [-s] [--scan]\n",
                 error.c_str());
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillane"));
  QApplication::setApplicationVersion(VersionText());
  QApplication::setApplicationDisplayName(ProgramTitle());
  QGuiApplication::setDesktopFileName(QStringLiteral("quillane"));

  Env& env = Env::Default();
  SettingsStore store(env, SettingsStore::DefaultPath(env));
  std::unique_ptr<DesktopServices> desktop = MakeFreedesktopServices(QStringLiteral("quillane.desktop"));
  MessageBoxPrompter prompter;
  // Declared after the services it is given, so it is destroyed before them.
  MainWindow window({env, store, *desktop, prompter}, *args);
  window.show();
  window.RunCommandLine();
  return QApplication::exec();
}
