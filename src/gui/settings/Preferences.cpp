/*
 * Sorts the after-scan choices into those that pass and those refused with a message for the user.
 */
#include "gui/settings/Preferences.h"

namespace quillane {

// The answer depends on the choice alone; nothing is asked of the system. Choices without a case
// of their own get a default Status.
Status CheckAfterScanAction(AfterScan after_scan) {
  switch (after_scan) {
    case AfterScan::SaveAndLogOff:
    case AfterScan::SaveAndShutDown:
      return Status::Error(
          "You don't have permissions to log-off or shutdown the system!\r\nPlease change "
          "the after scan setting.");
    case AfterScan::SaveAndStandBy:
      return Status::Error(
          "Stand-by is not supported on this system!\r\nPlease change the after scan setting.");
    case AfterScan::SaveAndHibernate:
      return Status::Error(
          "Hibernate is not supported on this system!\r\nPlease change the after "
          "scan setting.");
    default:
      return {};
  }
}

}  // namespace quillane
