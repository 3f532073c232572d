// The start of a test that walks a program's windows as a screen reader meets them: the test runs
// inside a D-Bus session of its own with the accessibility bus (AT-SPI) beside it, as a desktop
// session has, with Qt's accessibility on. Header only.
#pragma once

#include <QByteArray>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace platform::fakes {

// Call first in main(). The first time it starts the test program again inside the new session
// (the call does not return then, unless that fails: false); inside it, it turns accessibility on
// and answers true. marker is the environment variable that tells the two runs apart.
inline bool onAccessibilityBus(int argc, char** argv, const char* marker) {
    if (qEnvironmentVariableIsEmpty(marker)) {
        qputenv(marker, "1");
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                                const_cast<char*>("sh"), const_cast<char*>("-c"),
                                const_cast<char*>("/usr/libexec/at-spi-bus-launcher --launch-immediately "
                                                  ">/dev/null 2>&1 & sleep 0.5; exec \"$0\" \"$@\"")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        std::perror("dbus-run-session");
        return false;
    }
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    qputenv("QT_ACCESSIBILITY", "1");
    return true;
}

} // namespace platform::fakes
