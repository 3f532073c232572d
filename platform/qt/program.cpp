#include "platform/qt/program.h"

#include "platform/filenames.h"
#include "platform/qt/qtservices.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <memory>

namespace platform {

int runProgram(int argc, char** argv, const ProgramInfo& info, const std::vector<Subcommand>& subcommands,
               const WindowFactory& startWindows) {
    // The arguments as the bytes they were, so a file name that is not UTF-8 reaches the file
    // system unchanged.
    const QStringList args = argumentsOf(argc, argv);
    if (!args.isEmpty()) {
        const QString& first = args.first();
        if (first == QLatin1String("--help") || first == QLatin1String("-h") ||
            first == QLatin1String("help")) {
            CommandIO io;
            io.out << programHelp(info, subcommands);
            return io.out.flush() ? 0 : 1;
        }
        if (first == QLatin1String("--version")) {
            CommandIO io;
            io.out << info.name << ' ' << info.version << '\n';
            return io.out.flush() ? 0 : 1;
        }
        if (const Subcommand* c = findSubcommand(subcommands, first)) {
            std::unique_ptr<QCoreApplication> app;
            if (c->draws) {
                // Fonts and painting need a GUI application, not a screen.
                if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                    qputenv("QT_QPA_PLATFORM", "offscreen");
                app = std::make_unique<QGuiApplication>(argc, argv);
            } else {
                app = std::make_unique<QCoreApplication>(argc, argv);
            }
            QCoreApplication::setApplicationName(info.name);
            QCoreApplication::setApplicationVersion(info.version);
            CommandIO io;
            return runSubcommand(info, *c, args.mid(1), io);
        }
        if (first.startsWith(QLatin1Char('-'))) {
            CommandIO io;
            io.err << info.command << ": unknown option '" << first << "'\n\n"
                   << programHelp(info, subcommands);
            io.err.flush();
            return 2;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(info.name);
    QApplication::setApplicationDisplayName(info.name);
    QApplication::setApplicationVersion(info.version);
    QApplication::setDesktopFileName(info.command);
    installQtServices(info.name);
    if (!startWindows(app, args))
        return 1;
    return QApplication::exec();
}

QMainWindow* makeBasicMainWindow(const ProgramInfo& info) {
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(info.name);
    window->resize(640, 400);
    QMenu* file = window->menuBar()->addMenu(QObject::tr("&File"));
    QAction* quit = file->addAction(QObject::tr("&Quit"));
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, qApp, &QApplication::quit);
    QMenu* help = window->menuBar()->addMenu(QObject::tr("&Help"));
    QAction* about = help->addAction(QObject::tr("&About %1").arg(info.name));
    QObject::connect(about, &QAction::triggered, window, [window, info] {
        QMessageBox::about(
            window, QObject::tr("About %1").arg(info.name),
            QStringLiteral("<b>%1</b> %2<p>%3</p>").arg(info.name, info.version, info.description));
    });
    return window;
}

} // namespace platform
