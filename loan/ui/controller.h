// Controller: Quillo's application object. It joins the loan windows (MyDocument, one per
// document), the recent documents, the preferences window, the calculator panels, the
// amortization ledger, the about panel (ZelvoxCoreFrameWidgets) and the version check. It
// decides what opens at start and writes the preferences back at the end. The program's owner
// (main, or a test) makes it on the preferences store it opened; it reads the preferences in
// force from that store and hands them to its windows.
#pragma once

#include "platform/qt/documentprogram.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <memory>

class QMenu;
class QMenuBar;
class QScreen;
class QWidget;

namespace platform {
class PreferencesStore;
class VersionCheck;
} // namespace platform

namespace quillo {

class MyDocument;
class Preferences;
class PreferencesWindow;

class Controller : public QObject {
    Q_OBJECT
public:
    // store must outlive the controller.
    explicit Controller(platform::PreferencesStore& store);
    // Its windows go with it.
    ~Controller() override;
    // The controller that exists now (there is one at a time); nullptr before it is made.
    static Controller* instance();

    // The preferences in force, read from the store at start and written back at quit.
    Preferences& preferences() { return *prefs_; }

    // The build this program is; compared with the version list's "Quillo" entry. It follows
    // the program's version (see buildNumber).
    static QString ownBuild();
    static QString buildNumber(const QString& version);

    // --- Documents ---------------------------------------------------------------------------
    MyDocument* newDocument();
    // Opens path in a window of its own, or brings its window forward when it is open already.
    // A file that cannot be read is reported and answers nullptr.
    MyDocument* openDocument(const QString& path, QWidget* alertParent = nullptr);
    void openDocumentPanel(QWidget* parent);
    QList<MyDocument*> documents() const;
    void noteRecentDocument(const QString& path);
    QStringList recentDocuments() const;
    void clearRecentDocuments();
    void fillRecentMenu(QMenu* menu);

    // --- Start and end -----------------------------------------------------------------------
    bool applicationShouldOpenUntitledFile();
    // What runs once the application object exists: documents named on the command line, or
    // what the start-up preference asks for, then the quiet version check.
    bool start(const QStringList& paths);
    void quit();
    void showLauncher();
    void applicationWillTerminate();

    // --- Commands ----------------------------------------------------------------------------
    void showAbout();
    void showPreferences();
    PreferencesWindow* preferencesWindow();
    void removePreferences();
    void visitQUILLO();
    void supportForumQUILLO();
    void submitBug();
    void checkForNewVersion(bool askedByUser);
    // The answer to a version check: the version list's bytes (empty when it could not be
    // loaded). Public so that tests can hand it a list.
    void handleVersionList(const QByteArray& data, bool askedByUser);
    // The address a setting holds; empty when the setting is blank.
    QString address(const char* setting) const;

    QWidget* showCalculator(const QString& name);
    QWidget* showLedger();

    // The Calculators, Window and Help menus of a loan window.
    void addApplicationMenus(QMenuBar* bar, QWidget* window);

    // The controller's own windows (calculator panels, the ledger, the preferences, the about
    // panel) are centred on the screen of the window they were opened from each time they are
    // shown, once the window manager has mapped them, so that none opens off-screen.
    void centreWhenShown(QWidget* window);
    void windowDidBecomeKey(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Where the reset command looks for the old preferences file.

private:
    bool openUrlSetting(const char* setting);
    QScreen* screenFor(QWidget* window) const;

    platform::PreferencesStore& store_;
    std::unique_ptr<Preferences> prefs_;
    platform::DocumentWindows<MyDocument> documents_;
    QPointer<PreferencesWindow> preferences_;
    QList<QPointer<QWidget>> panels_;
    QPointer<QWidget> launcher_;
    platform::VersionCheck* versionCheck_ = nullptr;
    int button_ = 0;
    // The screen of the window a panel was opened from, by panel.
    QHash<QWidget*, QPointer<QScreen>> openedFrom_;
    QSet<QWidget*> awaitingKey_;
};

} // namespace quillo
