// The desktop services on Qt Widgets, D-Bus and the desktop's URL handlers.
#pragma once

#include "platform/services.h"

namespace platform {

class QtAlerts : public Alerts {
public:
    int runAlert(const Alert& alert) override;
    void beep() override;
};

class QtFilePanels : public FilePanels {
public:
    std::optional<QString> savePath(const FilePanel& panel) override;
    std::optional<QString> openPath(const FilePanel& panel) override;
    QStringList openPaths(const FilePanel& panel) override;
    std::optional<QString> folderPath(const FilePanel& panel) override;
};

class QtWorkspace : public Workspace {
public:
    bool openFile(const QString& path) override;
    bool openUrl(const QUrl& url) override;
};

// freedesktop notifications over D-Bus; silently nothing when no notification service runs.
// With a timeout (milliseconds) the notice closes by itself after that time, also on servers
// that keep notices until the user dismisses them.
class DBusNotifier : public Notifier {
public:
    explicit DBusNotifier(QString appName, int timeoutMs = -1)
        : appName_(std::move(appName)), timeoutMs_(timeoutMs) {}
    void notify(const QString& title, const QString& body) override;

private:
    QString appName_;
    int timeoutMs_;
};

// Installs the Qt services for the life of the program.
void installQtServices(const QString& appName);

} // namespace platform
