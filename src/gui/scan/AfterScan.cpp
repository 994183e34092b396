/*
 * Turns an after-scan choice into what the end of a scan needs: the permission check, the system
 * action, the countdown's text and the path of the automatic save. The functions keep no state;
 * the check asks the desktop anew at each call, so it can be repeated right before the action.
 */
#include "gui/scan/AfterScan.h"

#include <iterator>

#include "engine/Text.h"
#include "gui/common/EnumItems.h"
#include "platform/PathStyle.h"

namespace quillane {

Status CheckAfterScanChoice(AfterScan choice, DesktopServices& desktop) {
  using Power = DesktopServices::PowerAction;
  switch (choice) {
    case AfterScan::SaveAndLogOff:
    case AfterScan::SaveAndShutDown:
      // Logging off and shutting down are separate permissions but share one refusal text.
      if (desktop.PowerActionAllowed(choice == AfterScan::SaveAndLogOff ? Power::LogOff
                                                                       : Power::PowerOff))
        return {};
      return Status::Error(
          "You don't have permissions to log-off or shutdown the system!\r\nPlease change "
          "the after scan setting.");
    case AfterScan::SaveAndStandBy:
      if (desktop.PowerActionAllowed(Power::StandBy)) return {};
      return Status::Error(
          "Stand-by is not supported on this system!\r\nPlease change the after scan setting.");
    case AfterScan::SaveAndHibernate:
      if (desktop.PowerActionAllowed(Power::Hibernate)) return {};
      return Status::Error(
          "Hibernate is not supported on this system!\r\nPlease change the after scan setting.");
    default:
      return {};
  }
}

std::optional<DesktopServices::PowerAction> PowerActionOf(AfterScan choice) {
  using Power = DesktopServices::PowerAction;
  switch (choice) {
    case AfterScan::SaveAndLogOff:
      return Power::LogOff;
    case AfterScan::SaveAndStandBy:
      return Power::StandBy;
    case AfterScan::SaveAndHibernate:
      return Power::Hibernate;
    case AfterScan::SaveAndShutDown:
      return Power::PowerOff;
    // Closing the program lands here too: it counts down but asks nothing of the system.
    default:
      return std::nullopt;
  }
}

QString CountdownMessage(AfterScan choice) {
  static const char* const kCountdowns[] = {
      "Program will close after %1 sec...", "System log off after %1 sec...",
      "System stand-by after %1 sec...", "System hibernate after %1 sec...",
      "System shut down after %1 sec..."};
  // The texts must follow the order of the choices from SaveAndClose on: that choice gives 0, the
  // first text, and one with a smaller item index gives a negative number and so an empty message.
  const int index = ItemIndex(choice) - ItemIndex(AfterScan::SaveAndClose);
  if (index < 0 || index >= static_cast<int>(std::size(kCountdowns))) return {};
  return QStringLiteral("You have set the 'After scan' option to \n'") +
         AfterScanItems()[ItemIndex(choice)] + QStringLiteral("'\n\n") +
         QString::fromLatin1(kCountdowns[index]) +
         QStringLiteral("\n\nPress Cancel button to abort.");
}

std::string AutoSavePath(Env& env) {
  std::string folder = env.DocumentsFolder();
  // Without a documents folder the path starts at the root, not in the working directory.
  if (folder.empty()) folder = std::string(1, NativePathStyle().Separator());
  return WithTrailingSeparator(folder) + "QWPJ_AutoSave.qwpj";
}

}  // namespace quillane
