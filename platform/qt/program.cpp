#include "platform/qt/program.h"

#include "platform/qt/firstframe.h"
#include "platform/qt/qtservices.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <cstdio>
#include <cstring>
#include <memory>

namespace platform {

namespace {

QString helpText(const ProgramInfo& info, const std::vector<Subcommand>& subcommands) {
    QString text =
        QStringLiteral("%1 %2 - %3\n\nUsage:\n  %4 [FILE...]              start the desktop program\n")
            .arg(info.name, info.version, info.description, info.command);
    for (const Subcommand& c : subcommands) {
        const QString line = QStringLiteral("%1 %2 %3").arg(info.command, c.name, c.usage).trimmed();
        text += QStringLiteral("  ") + line.leftJustified(38) + QStringLiteral("  ") + c.summary +
                QLatin1Char('\n');
    }
    text += QStringLiteral("  %1 --help | --version\n").arg(info.command);
    return text;
}

} // namespace

int runProgram(int argc, char** argv, const ProgramInfo& info, const std::vector<Subcommand>& subcommands,
               const WindowFactory& startWindows) {
    if (argc > 1) {
        const char* first = argv[1];
        if (!std::strcmp(first, "--help") || !std::strcmp(first, "-h") || !std::strcmp(first, "help")) {
            printOut(helpText(info, subcommands));
            return 0;
        }
        if (!std::strcmp(first, "--version")) {
            printOut(QStringLiteral("%1 %2\n").arg(info.name, info.version));
            return 0;
        }
        for (const Subcommand& c : subcommands) {
            if (c.name == QLatin1String(first)) {
                std::unique_ptr<QCoreApplication> app;
                if (c.draws) {
                    // Fonts and painting need a GUI application, not a screen.
                    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                        qputenv("QT_QPA_PLATFORM", "offscreen");
                    app = std::make_unique<QGuiApplication>(argc, argv);
                } else {
                    app = std::make_unique<QCoreApplication>(argc, argv);
                }
                QCoreApplication::setApplicationName(info.name);
                QCoreApplication::setApplicationVersion(info.version);
                QStringList args = QCoreApplication::arguments().mid(2);
                if (args.contains(QLatin1String("--help"))) {
                    printOut(QStringLiteral("Usage: %1 %2 %3\n%4\n")
                                 .arg(info.command, c.name, c.usage, c.summary));
                    return 0;
                }
                return c.run(args);
            }
        }
        if (first[0] == '-') {
            printErr(QStringLiteral("%1: unknown option '%2'\n\n")
                         .arg(info.command, QString::fromLocal8Bit(first)) +
                     helpText(info, subcommands));
            return 2;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(info.name);
    QApplication::setApplicationDisplayName(info.name);
    QApplication::setApplicationVersion(info.version);
    QApplication::setDesktopFileName(info.command);
    installQtServices(info.name);
    exitAfterFirstFrameWhenAsked(app);
    const QStringList paths = QApplication::arguments().mid(1);
    if (!startWindows(app, paths))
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
