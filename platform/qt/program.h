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

struct Subcommand {
    QString name;
    QString usage;   // the arguments, as "ID" or "[--category NAME] [--search TEXT]"
    QString summary; // one line for --help
    // Runs under a QCoreApplication (see draws); args are the arguments after the subcommand's name.
    // Print results to stdout, errors to stderr; answer the exit code.
    std::function<int(const QStringList& args)> run;
    // Set for a subcommand that draws (charts, PDF, images with text): it then runs under a
    // QGuiApplication on the offscreen platform, still without a display.
    bool draws = false;
};

struct ProgramInfo {
    QString name;        // "Quillo"
    QString command;     // "quillo"
    QString description; // one sentence for --help
    QString version = QStringLiteral(ZV_VERSION);
};

// Creates the program's windows once the QApplication exists; paths are the documents named on
// the command line. Returns false when the program can not start (it has told the user why).
using WindowFactory = std::function<bool(QApplication& app, const QStringList& paths)>;

int runProgram(int argc, char** argv, const ProgramInfo& info, const std::vector<Subcommand>& subcommands,
               const WindowFactory& startWindows);

// A main window with the program's name, a File menu with Quit and a Help menu with About,
// for programs whose own window is still to come.
QMainWindow* makeBasicMainWindow(const ProgramInfo& info);

} // namespace platform
