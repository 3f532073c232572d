// Start to first frame of a desktop program on a real X server: the program is started with
// ZV_EXIT_AFTER_FIRST_FRAME set and timed until it says its first window is drawn. Without a
// display the benchmark program runs itself again under xvfb-run.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace zvbench {

// Runs the benchmarks under a fresh X server when there is none; answers only when there is.
inline void ensureDisplay(int argc, char** argv) {
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY"))
        return;
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x1024x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    std::exit(1);
}

// Milliseconds from starting program to its first drawn frame; a negative value when it
// never drew one.
inline double msToFirstFrame(const QString& program, const QStringList& arguments,
                             const QProcessEnvironment& environment) {
    QProcess p;
    QProcessEnvironment env = environment;
    env.insert(QStringLiteral("ZV_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, arguments);
    while (p.waitForReadyRead(30000)) {
        if (p.readAll().contains("first frame")) {
            const double ms = double(t.nsecsElapsed()) / 1e6;
            p.waitForFinished(30000);
            return ms;
        }
    }
    p.kill();
    p.waitForFinished();
    return -1;
}

} // namespace zvbench
