// ApplicationController: Tallymere's application object. It joins the inventory windows
// (MyDocument, one per document), the preferences window, the template editor, the about panel
// (ZelvoxCoreFrameWidgets) and the detail viewer's data folder, which it makes anew whenever
// the program becomes active and removes when it quits. It decides what opens at start.
#pragma once

#include "platform/qt/documentprogram.h"
#include <QList>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QMenu;
class QMenuBar;
class QWidget;

namespace platform {
class PreferencesStore;
class VersionCheck;
} // namespace platform

namespace tallymere {

class MyDocument;
class PreferencesWindow;
class TemplateEditor;

class ApplicationController : public QObject {
    Q_OBJECT
public:
    static ApplicationController* instance();
    ~ApplicationController() override;

    // The preferences store of the program: the user's own, unless one is set (tests).
    platform::PreferencesStore& store();
    void setStore(platform::PreferencesStore* store);

    // The build this program is; compared with the version list's "Tallymere" entry.
    static QString ownBuild();

    // --- Documents ---------------------------------------------------------------------------
    MyDocument* newDocument();
    // Opens path in a window of its own, or brings its window forward when it is open already.
    // A file that cannot be read is reported and answers nullptr.
    MyDocument* openDocument(const QString& path, QWidget* alertParent = nullptr);
    void openDocumentPanel(QWidget* parent);
    QList<MyDocument*> documents() const;
    void noteRecentDocument(const QString& path);
    QStringList recentDocuments();
    void fillRecentMenu(QMenu* menu);

    // --- Start and end -----------------------------------------------------------------------
    bool applicationShouldOpenUntitledFile();
    // Documents named on the command line, or what the start-up preference asks for; then the
    // quiet version check.
    bool start(const QStringList& paths);
    void quit();
    void showLauncher();
    void applicationWillBecomeActive();
    void applicationShouldTerminate();
    void applicationWillTerminate();

    // --- Commands ----------------------------------------------------------------------------
    void orderFrontZVAboutPanel();
    void showPreferences();
    PreferencesWindow* preferencesWindow();
    void openTemplateEditor();
    TemplateEditor* templateEditor();
    void visitTALLYMERE();
    void supportForumTALLYMERE();
    void submitBug();
    void checkForNewVersion(bool askedByUser);
    // The address a setting holds; empty when the setting is blank.
    QString address(const QString& setting);

    // The Window and Help menus of a window.
    void addApplicationMenus(QMenuBar* bar, QWidget* window);

private:
    ApplicationController();
    bool openUrlSetting(const QString& setting);
    void registerDefaults();

    std::unique_ptr<platform::PreferencesStore> ownStore_;
    platform::PreferencesStore* store_ = nullptr;
    platform::DocumentWindows<MyDocument> documents_;
    QPointer<PreferencesWindow> preferences_;
    QPointer<TemplateEditor> templateEditor_;
    QPointer<QWidget> launcher_;
    platform::VersionCheck* versionCheck_ = nullptr;
    // The button that closed the version check's last alert.
    int button_ = -1;
    bool started_ = false;
};

} // namespace tallymere
