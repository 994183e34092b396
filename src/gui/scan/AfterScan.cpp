#include "gui/scan/AfterScan.h"

namespace quillane {

Status CheckAfterScanChoice(AfterScan choice, DesktopServices& desktop) {
  using Power = DesktopServices::PowerAction;
  switch (choice) {
    case AfterScan::SaveAndLogOff:
    case AfterScan::SaveAndShutDown:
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

}  // namespace quillane
