#include "assets/commands.h"
#include "assets/ui/applicationcontroller.h"
#include "platform/qt/program.h"

#include <QApplication>
#include <QGuiApplication>

namespace {

// A subcommand that draws runs under a GUI application on the offscreen platform, so it needs no
// display; the others run as runProgram runs them.
int runDrawingSubcommand(int argc, char** argv, const platform::Subcommand& command,
                         const platform::ProgramInfo& info) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(info.name);
    QGuiApplication::setApplicationVersion(info.version);
    const QStringList args = QGuiApplication::arguments().mid(2);
    if (args.contains(QLatin1String("--help"))) {
        platform::printOut(QStringLiteral("Usage: %1 %2 %3\n%4\n")
                               .arg(info.command, command.name, command.usage, command.summary));
        return 0;
    }
    return command.run(args);
}

} // namespace

int main(int argc, char** argv) {
    const platform::ProgramInfo info{QStringLiteral("Tallymere"), QStringLiteral("tallymere"),
                                     QStringLiteral("An inventory of possessions.")};
    const std::vector<platform::Subcommand> subcommands = tallymere::subcommands();
    if (argc > 1)
        for (const auto& c : subcommands)
            if (c.name == QLatin1String(argv[1]) && tallymere::needsGuiApplication(c.name))
                return runDrawingSubcommand(argc, argv, c, info);
    // The detail viewer's web engine shares its drawing contexts with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return platform::runProgram(argc, argv, info, subcommands, [&](QApplication&, const QStringList& paths) {
        return tallymere::ApplicationController::instance()->start(paths);
    });
}
