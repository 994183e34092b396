/*
 * Fills a resizable dialog with a text browser that renders the Markdown manual from the program's
 * resources and opens external links outside the window.
 */
#include "gui/app/ManualWindow.h"

#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace quillane {

ManualWindow::ManualWindow(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Quillane Help"));
  resize(720, 640);
  auto* layout = new QVBoxLayout(this);
  auto* browser = new QTextBrowser(this);
  browser->setAccessibleName(QStringLiteral("Help"));
  browser->setOpenExternalLinks(true);
  QFile manual(QStringLiteral(":/manual.md"));
  // If the resource cannot be opened, the window still shows, with an empty page.
  if (manual.open(QIODevice::ReadOnly)) browser->setMarkdown(QString::fromUtf8(manual.readAll()));
  layout->addWidget(browser);
}

}  // namespace quillane
