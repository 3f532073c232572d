// The desktop services a program asks for: alerts, file panels, opening files and addresses,
// notifications and the clock. Core code reaches them through these interfaces; the programs
// install the Qt implementations (platform/qt/) at start and tests install the scripted fakes
// (platform/fakes/).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

class QWidget;

namespace platform {

struct Alert {
    enum class Style { Informational, Warning, Critical };
    QString title;
    QString message;
    QStringList buttons{QStringLiteral("OK")}; // the first is the default button
    Style style = Style::Warning;
    bool sheet = false; // window-modal over parent instead of application-modal
    QWidget* parent = nullptr;
};

class Alerts {
public:
    virtual ~Alerts() = default;
    // Shows the alert and answers the index of the button chosen (0 the first).
    virtual int runAlert(const Alert& alert) = 0;
    virtual void beep() = 0;
};

// Shows an alert as a sheet of parent through Services::alerts(); the index of the button chosen.
int runSheetAlert(QWidget* parent, const QString& title, const QString& message,
                  const QStringList& buttons = {QStringLiteral("OK")},
                  Alert::Style style = Alert::Style::Warning);

struct FilePanel {
    QString title;
    QString message;
    QString directory;     // folder to start in; empty for the last one used
    QString suggestedName; // save panels
    QStringList fileTypes; // name endings without the dot; empty for any file
    bool sheet = false;
    QWidget* parent = nullptr;
};

class FilePanels {
public:
    virtual ~FilePanels() = default;
    // Each answers nullopt (or an empty list) when the user cancels.
    virtual std::optional<QString> savePath(const FilePanel& panel) = 0;
    virtual std::optional<QString> openPath(const FilePanel& panel) = 0;
    virtual QStringList openPaths(const FilePanel& panel) = 0;
    virtual std::optional<QString> folderPath(const FilePanel& panel) = 0;
};

// The save panel of a window's command: a sheet over window for a file ending in type (any file
// when type is empty), starting in directory (the last folder used when empty). nullopt when the
// user cancels.
std::optional<QString> askSavePath(QWidget* window, const QString& title, const QString& suggestedName,
                                   const QString& type, const QString& directory = QString());

// The save panel of a document window's Save As: starts beside the document's file (the home
// folder for a new document) and answers a path that ends in ".extension".
std::optional<QString> askDocumentSavePath(QWidget* window, const QString& title,
                                           const QString& suggestedName, const QString& extension,
                                           const QString& currentPath);

class Workspace {
public:
    virtual ~Workspace() = default;
    // Opens a file or an address with the user's handler; false when none would take it.
    virtual bool openFile(const QString& path) = 0;
    virtual bool openUrl(const QUrl& url) = 0;
};

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const QString& title, const QString& body) = 0;
};

// The system log: diagnostic lines for the user's journal (stderr when run from a terminal).
class Log {
public:
    virtual ~Log() = default;
    virtual void write(const QString& line) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0; // local time
};

// The services in force. Programs install the Qt ones, tests the fakes; each setter keeps the
// pointer (the caller owns the object) and nullptr restores the default. Without a Qt
// application the defaults answer every alert and panel with a cancel and do nothing else,
// so command-line runs never block on a window.
struct Services {
    static Alerts& alerts();
    static FilePanels& panels();
    static Workspace& workspace();
    static Notifier& notifier();
    static Clock& clock();
    static Log& log();
    static void setAlerts(Alerts* a);
    static void setPanels(FilePanels* p);
    static void setWorkspace(Workspace* w);
    static void setNotifier(Notifier* n);
    static void setClock(Clock* c);
    static void setLog(Log* l);
};

// Whether address is an http or https address with a host: the only kind a program hands to
// the browser from its settings or from the network.
bool isWebAddress(const QUrl& address);
// Opens such an address in the user's browser (the maker's web pages, a download); false for a
// blank address, any other kind, or when no browser takes it.
bool openWebAddress(const QString& address);

} // namespace platform
