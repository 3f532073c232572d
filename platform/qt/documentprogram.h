// The application side a document program's controller shares with the others: its document
// windows (one per file), what opens at start, the small launcher window shown when no document
// is open, and the Help menu with its address settings and the version check.
#pragma once

#include "platform/guardedfile.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

class QMainWindow;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace platform {

class PreferencesStore;

// --- Document windows --------------------------------------------------------------------------

// The path of a document as its window holds it.
QString absoluteDocumentPath(const QString& path);
// Shows window in front of the others and gives it the keyboard.
void bringToFront(QWidget* window);
// The alert for a document that could not be opened, as a sheet over alertParent when there is
// one.
void reportUnopenedDocument(const QString& path, const QString& error, QWidget* alertParent);

// Saves the document of window through write, a guarded save (guardedfile.h). When another
// program changed the file since the document read or wrote it, asks over window whether to
// replace those changes and, when the user says so, writes again over them. A save that fails is
// shown with its reason and logged. True when the document was saved.
bool saveGuardedDocument(QWidget* window, const QString& displayName,
                         const std::function<GuardedWriteResult(OnChange onChange)>& write);

// The open document windows of a program. Window is a widget with filePath() (its absolute path,
// empty while untitled) and readFromFile(path, QString* error).
template <class Window>
class DocumentWindows {
public:
    // The windows still open, oldest first.
    QList<Window*> windows() const {
        QList<Window*> list;
        for (const auto& w : windows_)
            if (w)
                list << w.data();
        return list;
    }
    void add(Window* window) { windows_ << window; }

    // The window of path: brought to the front when it is open already, else a new window from
    // make, filled from the file. A file that cannot be read is reported and answers nullptr;
    // opened answers whether a window was made.
    template <class Make>
    Window* open(const QString& path, QWidget* alertParent, Make make, bool* opened = nullptr) {
        if (opened)
            *opened = false;
        const QString absolute = absoluteDocumentPath(path);
        for (Window* w : windows())
            if (w->filePath() == absolute) {
                bringToFront(w);
                return w;
            }
        Window* w = make();
        QString error;
        if (!w->readFromFile(absolute, &error)) {
            delete w;
            reportUnopenedDocument(path, error, alertParent);
            return nullptr;
        }
        add(w);
        if (opened)
            *opened = true;
        return w;
    }

private:
    QList<QPointer<Window>> windows_;
};

// What opens at start: the documents named on the command line (arguments that are not options);
// without any, an untitled document when shouldOpenUntitled says so (it may open the last
// document itself, as the launch option asks).
void openAtStart(const QStringList& arguments, const std::function<void(const QString&)>& open,
                 const std::function<bool()>& shouldOpenUntitled, const std::function<void()>& openUntitled);

// The application's properties the about panel shows: the program's name, its copyright and the
// credits (HTML), and the window icon of every window.
void setAboutProperties(const QString& program, const QIcon& icon, const QString& copyright,
                        const QString& credits);

// --- Launcher ------------------------------------------------------------------------------------

// The small window a document program shows when no document is open (the launch option "Don't
// open", or documents that could not be opened), so the commands stay at hand as the desktop's
// menu bar would keep them.
struct Launcher {
    QString objectName;
    QString title;
    QIcon icon;
    QString newButton;  // "&New Loan"
    QString openButton; // "&Open Loan…"
    int minimumWidth = 360;
    // The File menu's commands, given the launcher (the parent of the open panel).
    std::function<void(QWidget* launcher)> newDocument;
    std::function<void(QWidget* launcher)> openDocument;
    std::function<void(QMenu* menu)> fillRecentMenu;
    // Commands after the recent documents (the preferences, the program's own), before Quit.
    std::function<void(QMenu* file)> moreFileCommands;
    std::function<void()> quit;
    // The program's other menus.
    std::function<void(QMenuBar* bar, QWidget* window)> applicationMenus;
};
QMainWindow* makeLauncher(const Launcher& launcher, QObject* context);

// --- Help menu -----------------------------------------------------------------------------------

// The address settings of the Help menu ("ProductPage", "SupportForum", "FeedbackPage") and
// the version check's: blank until configured, and a blank address turns its command off.
QVariantMap helpAddressDefaults();
// The address a setting holds; empty when the setting is blank.
QString settingAddress(const PreferencesStore& settings, const QString& setting);
// Opens the address of a setting in the browser; false when it is blank or no web address.
bool openAddressSetting(const PreferencesStore& settings, const QString& setting);

struct HelpMenu {
    QString program;
    std::function<void()> about;
    std::function<void()> checkForNewVersion;
    std::function<void()> visitWebPage;
    std::function<void()> supportForum;
    std::function<void()> submitBug;
};
// "About PROGRAM", "Check for New Version…" (while an address is set), then the three pages,
// each on while its address is set. Answers the menu, for the program's own commands.
QMenu* addHelpMenu(QMenuBar* bar, QObject* context, const PreferencesStore& settings, const HelpMenu& help);

} // namespace platform
