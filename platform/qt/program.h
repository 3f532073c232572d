// The start of every program: one executable that is the desktop program without arguments
// (or with document paths) and a command-line tool with a subcommand.
//   PROGRAM [FILE...]              the desktop program
//   PROGRAM SUBCOMMAND [ARGS...]   headless, on the same core code; no display needed
//   PROGRAM --help | --version
// Exit codes of subcommands: 0 success, 1 bad input, 2 usage error.
#pragma once

#include "platform/commandline.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QApplication;
class QMainWindow;
class QWidget;

namespace platform {

// Creates the program's windows once the QApplication exists; paths are the documents named on
// the command line. Returns false when the program can not start (it has told the user why).
using WindowFactory = std::function<bool(QApplication& app, const QStringList& paths)>;

int runProgram(int argc, char** argv, const ProgramInfo& info, const std::vector<Subcommand>& subcommands,
               const WindowFactory& startWindows);

// A main window with the program's name, a File menu with Quit and a Help menu with About,
// for programs whose own window is still to come.
QMainWindow* makeBasicMainWindow(const ProgramInfo& info);

} // namespace platform
