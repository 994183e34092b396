// The Help menu: the manual (F1), "About", and the product's pages and mail through the desktop.
#pragma once

namespace quillane {

class DesktopServices;
class MainWindow;

void ConnectHelpCommands(MainWindow& window, DesktopServices& desktop);

}  // namespace quillane
