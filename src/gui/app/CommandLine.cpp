/*
 * Applies the parsed arguments in a fixed order: scan rules, folders, project, then the scan
 * itself, so that a scan finds everything before it in place.
 */
#include "gui/app/CommandLine.h"

#include <QMetaObject>
#include <QStringList>
#include <cstdio>

#include "gui/common/Prompter.h"
#include "gui/common/Text.h"
#include "gui/scan/ScanController.h"
#include "gui/shell/MainWindow.h"

namespace quillane {

void StartFromCommandLine(MainWindow& window, const GuiArgs& args, Prompter& prompter) {
  ScanCommandLine rules;
  rules.export_list = args.export_list;
  rules.quit_after_scan = args.quit_after_scan;
  rules.unattended = args.scan_at_start;
  rules.argument_count = args.argument_count;
  window.Scans().SetCommandLine(rules);

  QStringList lines;
  for (const FoldersPanel::Refused& r : window.AddFolders(args.folders))
    lines.append(QStringLiteral("Cannot add \"%1\": %2").arg(PathText(r.path), FromBytes(r.reason)));
  if (!lines.isEmpty() && rules.unattended) {
    for (const QString& line : lines)
      std::fprintf(stderr, "quillane: %s\n", line.toUtf8().constData());
  } else if (!lines.isEmpty()) {
    prompter.Error(lines.join(QLatin1Char('\n')), &window);
  }
  // The last project is reopened only when no project, folder or scan was asked for; a single
  // folder argument is enough to prevent it.
  if (!args.project.empty()) {
    window.OpenProject(args.project);
  } else if (args.folders.empty() && !args.scan_at_start) {
    window.OpenLastProject();
  }
  // Queued, because this function runs before QApplication::exec; a direct call would start the
  // scan ahead of the event loop.
  if (args.scan_at_start) QMetaObject::invokeMethod(&window, &MainWindow::StartScan, Qt::QueuedConnection);
}

}  // namespace quillane
