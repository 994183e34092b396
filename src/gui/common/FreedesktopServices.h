// The desktop services of a freedesktop.org desktop.
#pragma once

#include <QDBusConnection>

#include "gui/common/DesktopServices.h"

namespace quillane {

// The freedesktop.org desktop: addresses through the desktop's handler, the launcher entry's
// progress on the session bus when it is connected, the file manager's ShowItems and
// ShowItemProperties there too, the power actions through systemd-logind on the system bus
// (log off ends the user's own session). Tests give buses of their own.
std::unique_ptr<DesktopServices> MakeFreedesktopServices(const QString& desktop_file_id);
std::unique_ptr<DesktopServices> MakeFreedesktopServices(const QString& desktop_file_id,
                                                         const QDBusConnection& session_bus,
                                                         const QDBusConnection& system_bus);

}  // namespace quillane
