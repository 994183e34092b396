// What the command line asks of a window that has just opened: its folders and project, the
// rules of its scans, and a scan at once.
#pragma once

#include "gui/app/GuiArgs.h"

namespace quillane {

class MainWindow;
class Prompter;

// Folders that cannot be added are named (on standard error when the run is unattended, else in
// an error box); the project is opened; "--scan" starts a scan once the event loop runs.
void StartFromCommandLine(MainWindow& window, const GuiArgs& args, Prompter& prompter);

}  // namespace quillane
