/*
 * Ties the Help actions of the window to handlers that either hand a URL to the desktop or open a
 * dialog, with the window as the connections' context, so they end when it is destroyed.
 */
#include "gui/app/HelpCommands.h"

#include <QAction>
#include <QUrl>
#include <QUrlQuery>

#include "gui/app/AboutDialog.h"
#include "gui/app/ManualWindow.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/Product.h"
#include "gui/shell/MainActions.h"
#include "gui/shell/MainWindow.h"

namespace quillane {

void ConnectHelpCommands(MainWindow& window, DesktopServices& desktop) {
  MainActions& a = window.Actions();
  // The handlers copy this lambda but share desktop by reference, so desktop must outlive the
  // window's connections; main creates it before the window.
  auto open = [&desktop](const char* address) { desktop.OpenUrl(QUrl(QString::fromLatin1(address))); };
  QObject::connect(a.home_page, &QAction::triggered, &window, [open] { open(kHomePage); });
  QObject::connect(a.support, &QAction::triggered, &window, [open] { open(kSupportPage); });
  QObject::connect(a.faq, &QAction::triggered, &window, [open] { open(kFaqPage); });
  QObject::connect(a.tell_a_friend, &QAction::triggered, &window, [&desktop] {
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(kMailSubject));
    query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(kMailBody));
    mail.setQuery(query);
    desktop.OpenUrl(mail);
  });
  QObject::connect(a.about, &QAction::triggered, &window, [&window] {
    // Modal and on the stack: the handler returns only when the dialog closes.
    AboutDialog about(&window);
    about.exec();
  });
  QObject::connect(a.help, &QAction::triggered, &window, [&window] {
    // Not modal, so each trigger opens another window; the attribute frees it on closing instead
    // of leaving it to its parent.
    auto* manual = new ManualWindow(&window);
    manual->setAttribute(Qt::WA_DeleteOnClose);
    manual->show();
  });
}

}  // namespace quillane
