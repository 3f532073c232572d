#include "platform/qt/program.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Tallymere"), QStringLiteral("tallymere"),
                                     QStringLiteral("An inventory of possessions.")};
    std::vector<platform::Subcommand> subcommands;
    return platform::runProgram(argc, argv, info, subcommands, [&](QApplication&, const QStringList&) {
        platform::makeBasicMainWindow(info)->show();
        return true;
    });
}
