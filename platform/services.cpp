/*
 * Holds one process-wide pointer per service, each starting at a default object defined here. It
 * also holds the helpers that build alerts, file panels and web addresses and pass them to
 * whichever service is installed. The setters only swap pointers and never take ownership, and
 * nullptr points back at the default. Helpers go through the Services accessors on each call, so a
 * service installed later is used at once.
 */
#include "platform/services.h"

#include <QDir>
#include <QFileInfo>

#include <QLoggingCategory>

namespace platform {

namespace {

// Defaults for runs without a desktop: every alert and panel is answered with a cancel, so a
// command-line run never waits on a window that is not there.
class HeadlessAlerts : public Alerts {
public:
    // The last button is taken as the cancel. With {"OK", "Cancel"} the answer is 1, with the lone
    // default "OK" it is 0, and with no buttons it is -1.
    int runAlert(const Alert& alert) override { return static_cast<int>(alert.buttons.size()) - 1; }
    void beep() override {}
};

class HeadlessPanels : public FilePanels {
public:
    std::optional<QString> savePath(const FilePanel&) override { return std::nullopt; }
    std::optional<QString> openPath(const FilePanel&) override { return std::nullopt; }
    QStringList openPaths(const FilePanel&) override { return {}; }
    std::optional<QString> folderPath(const FilePanel&) override { return std::nullopt; }
};

class HeadlessWorkspace : public Workspace {
public:
    bool openFile(const QString&) override { return false; }
    bool openUrl(const QUrl&) override { return false; }
};

class HeadlessNotifier : public Notifier {
public:
    void notify(const QString&, const QString&) override {}
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

Q_LOGGING_CATEGORY(zvLog, "zelvox")

class SystemLog : public Log {
public:
    // noquote keeps the line free of the quotes the logging stream would put around a QString.
    void write(const QString& line) override { qCInfo(zvLog).noquote() << line; }
};

HeadlessAlerts headlessAlerts;
SystemLog systemLog;
HeadlessPanels headlessPanels;
HeadlessWorkspace headlessWorkspace;
HeadlessNotifier headlessNotifier;
SystemClock systemClock;

// Plain pointers to the objects above; nothing here deletes what a setter installs.
Alerts* currentAlerts = &headlessAlerts;
FilePanels* currentPanels = &headlessPanels;
Workspace* currentWorkspace = &headlessWorkspace;
Notifier* currentNotifier = &headlessNotifier;
Clock* currentClock = &systemClock;
Log* currentLog = &systemLog;

} // namespace

int runSheetAlert(QWidget* parent, const QString& title, const QString& message, const QStringList& buttons,
                  Alert::Style style) {
    Alert a;
    a.title = title;
    a.message = message;
    a.buttons = buttons;
    a.style = style;
    a.sheet = true;
    a.parent = parent;
    return Services::alerts().runAlert(a);
}

Alerts& Services::alerts() {
    return *currentAlerts;
}
FilePanels& Services::panels() {
    return *currentPanels;
}
Workspace& Services::workspace() {
    return *currentWorkspace;
}
Notifier& Services::notifier() {
    return *currentNotifier;
}
Clock& Services::clock() {
    return *currentClock;
}
Log& Services::log() {
    return *currentLog;
}

void Services::setAlerts(Alerts* a) {
    currentAlerts = a ? a : &headlessAlerts;
}
void Services::setPanels(FilePanels* p) {
    currentPanels = p ? p : &headlessPanels;
}
void Services::setWorkspace(Workspace* w) {
    currentWorkspace = w ? w : &headlessWorkspace;
}
void Services::setNotifier(Notifier* n) {
    currentNotifier = n ? n : &headlessNotifier;
}
void Services::setClock(Clock* c) {
    // The clock and the log fall back to the system ones, not to a headless object.
    currentClock = c ? c : &systemClock;
}
void Services::setLog(Log* l) {
    currentLog = l ? l : &systemLog;
}

bool isWebAddress(const QUrl& address) {
    return address.isValid() && !address.host().isEmpty() &&
           (address.scheme() == QLatin1String("https") || address.scheme() == QLatin1String("http"));
}

bool openWebAddress(const QString& address) {
    // Spaces around an address typed into a settings field are trimmed before parsing. The
    // workspace is asked only when the address passes isWebAddress.
    const QUrl url(address.trimmed());
    return isWebAddress(url) && Services::workspace().openUrl(url);
}

std::optional<QString> askSavePath(QWidget* window, const QString& title, const QString& suggestedName,
                                   const QString& type, const QString& directory) {
    FilePanel panel;
    panel.title = title;
    panel.directory = directory;
    panel.suggestedName = suggestedName;
    if (!type.isEmpty())
        panel.fileTypes = {type};
    panel.sheet = true;
    panel.parent = window;
    return Services::panels().savePath(panel);
}

std::optional<QString> askDocumentSavePath(QWidget* window, const QString& title,
                                           const QString& suggestedName, const QString& extension,
                                           const QString& currentPath) {
    auto path = askSavePath(window, title, suggestedName, extension,
                            currentPath.isEmpty() ? QDir::homePath() : QFileInfo(currentPath).absolutePath());
    const QString suffix = QStringLiteral(".") + extension;
    // The ending is compared case-sensitively. With extension "doc", "notes" becomes "notes.doc"
    // and "notes.DOC" becomes "notes.DOC.doc". A cancel stays nullopt.
    if (path && !path->endsWith(suffix))
        *path += suffix;
    return path;
}

} // namespace platform
