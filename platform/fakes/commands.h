// Running a program's subcommands from a test: in this process through the subcommand list
// (fast, and a debugger sees it), or as the user runs the program, as a process of its own.
#pragma once

#include "platform/commandline.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace platform::fakes {

struct CommandRun {
    int code = -1;
    QString out;
    QString err;
    QByteArray outBytes; // as written: a file name that is not UTF-8 keeps its bytes here
    QByteArray errBytes;
};

// Runs "PROGRAM args" in this process: args[0] names the subcommand. A name that is none is
// code 2, as the program answers it.
inline CommandRun runCommand(const std::vector<Subcommand>& subcommands, const QStringList& args) {
    CommandRun r;
    CommandIO io(&r.outBytes, &r.errBytes);
    const Subcommand* command = args.isEmpty() ? nullptr : findSubcommand(subcommands, args.first());
    if (!command) {
        r.code = 2;
        r.err = QStringLiteral("no subcommand \"%1\"\n").arg(args.value(0));
        return r;
    }
    r.code =
        runSubcommand({QStringLiteral("Test"), QStringLiteral("test"), QString()}, *command, args.mid(1), io);
    r.out = QString::fromUtf8(r.outBytes);
    r.err = QString::fromUtf8(r.errBytes);
    return r;
}

// Runs the program itself, as the user runs it, with the test's environment plus env. A program
// that crashes or hangs is code -1.
inline CommandRun
runProgramProcess(const QString& program, const QStringList& args,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool finished = p.waitForFinished(120000);
    EXPECT_TRUE(finished) << program.toStdString() << " did not finish";
    CommandRun r;
    r.code = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.outBytes = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.outBytes);
    r.errBytes = p.readAllStandardError();
    r.err = QString::fromUtf8(r.errBytes);
    return r;
}

} // namespace platform::fakes
