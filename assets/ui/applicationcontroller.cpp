/*
 * The single application object. It is built on the first call to instance() and never deleted, so
 * it lasts for the whole process. start() connects it to Qt's activation and quit signals,
 * prepares the viewer's data folder, opens the documents asked for and, when no window opened,
 * shows a small launcher. documents_ tracks the inventory windows, and opening any of them closes
 * the launcher. The preferences window and the template editor are built on first use. Their
 * signals refresh every open document. quit() closes documents first and stops there if one
 * refuses.
 */
#include "assets/ui/applicationcontroller.h"

#include "assets/core/assetdocument.h"
#include "assets/core/preferences.h"
#include "assets/ui/icons.h"
#include "assets/ui/mydocument.h"
#include "assets/ui/preferenceswindow.h"
#include "assets/ui/templateeditor.h"
#include "coreframe/ui/zvaboutpanel.h"
#include "platform/launchoption.h"
#include "platform/preferences.h"
#include "platform/qt/documentprogram.h"
#include "platform/qt/recentmenu.h"
#include "platform/qt/versioncheck.h"
#include "platform/recentdocuments.h"
#include "platform/services.h"
#include "platform/versionlist.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tallymere {

ApplicationController* ApplicationController::instance() {
    // No parent and no delete: the object stays alive until the process ends.
    static ApplicationController* c = new ApplicationController;
    return c;
}

ApplicationController::ApplicationController()
    : versionCheck_(new platform::VersionCheck(QStringLiteral("Tallymere"), &ownBuild, this)) {}

ApplicationController::~ApplicationController() = default;

platform::PreferencesStore& ApplicationController::store() {
    // The own store is made only when none is set. A store given to setStore() before the first
    // call keeps the user's preferences out of tests.
    if (!store_) {
        ownStore_ = std::make_unique<platform::PreferencesStore>(Preferences::programName());
        store_ = ownStore_.get();
        registerDefaults();
    }
    return *store_;
}

void ApplicationController::setStore(platform::PreferencesStore* store) {
    store_ = store;
    if (store_)
        registerDefaults();
}

void ApplicationController::registerDefaults() {
    // The object is not used after it is built; constructing it over the store is the whole effect
    // of this line.
    Preferences registered(*store_);
    store_->registerDefaults(platform::helpAddressDefaults());
}

QString ApplicationController::ownBuild() {
    return platform::programBuild();
}

QString ApplicationController::address(const QString& setting) {
    return platform::settingAddress(store(), setting);
}

// --- Documents ---------------------------------------------------------------------------------

QList<MyDocument*> ApplicationController::documents() const {
    return documents_.windows();
}

MyDocument* ApplicationController::newDocument() {
    auto* w = new MyDocument(store());
    documents_.add(w);
    w->show();
    if (launcher_)
        launcher_->close();
    return w;
}

MyDocument* ApplicationController::openDocument(const QString& path, QWidget* alertParent) {
    bool opened = false;
    // The flag is set only when a new window was made from the file. An already-open window, or
    // nullptr for an unreadable file, is returned as it is: nothing is noted as recent or shown.
    MyDocument* w = documents_.open(
        path, alertParent, [this] { return new MyDocument(store()); }, &opened);
    if (!opened)
        return w;
    noteRecentDocument(w->filePath());
    w->show();
    if (launcher_)
        launcher_->close();
    return w;
}

void ApplicationController::openDocumentPanel(QWidget* parent) {
    platform::FilePanel panel;
    panel.title = tr("Open Inventory");
    panel.fileTypes = {QString::fromLatin1(documentExtension)};
    panel.parent = parent;
    // Each chosen path opens on its own, and any error alert is placed over the panel's parent.
    for (const QString& path : platform::Services::panels().openPaths(panel))
        openDocument(path, parent);
}

QStringList ApplicationController::recentDocuments() {
    return platform::RecentDocuments(store()).paths();
}

void ApplicationController::noteRecentDocument(const QString& path) {
    platform::RecentDocuments(store()).note(path);
}

void ApplicationController::fillRecentMenu(QMenu* menu) {
    QWidget* parent = menu->window();
    platform::fillRecentMenu(menu, platform::RecentDocuments(store()),
                             [this, parent](const QString& path) { openDocument(path, parent); });
}

// --- Start and end -------------------------------------------------------------------------------

bool ApplicationController::applicationShouldOpenUntitledFile() {
    // The plan combines the start-up preference with the recent list. It may name a document to
    // open, and it separately answers whether an untitled window should follow.
    const platform::LaunchPlan plan =
        platform::planLaunch(Preferences(store()).openDocumentOnLaunchOption(), recentDocuments());
    if (!plan.document.isEmpty())
        openDocument(plan.document);
    return plan.openUntitled;
}

bool ApplicationController::start(const QStringList& paths) {
    started_ = true;
    platform::setAboutProperties(QStringLiteral("Tallymere"), programIcon(),
                                 QStringLiteral("Copyright © the Tallymere authors"),
                                 QStringLiteral("<p align=center><b>Tallymere</b></p>"
                                                "<p align=center>An inventory of your possessions.</p>"
                                                "<p align=center>Built with Qt.</p>"));
    // Each return to the program rebuilds the viewer's folder and pages.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationWillBecomeActive();
    });
    // Order matters: the folder is removed first, then the preferences are written.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        applicationShouldTerminate();
        applicationWillTerminate();
    });
    // The viewer's folder exists before the first window shows a page.
    createTemporaryDataDirectory();
    // The opener, the untitled question and the new-document maker are passed as callbacks;
    // openAtStart decides which of them run for the given paths.
    platform::openAtStart(
        paths, [this](const QString& path) { openDocument(path); },
        [this] { return applicationShouldOpenUntitledFile(); }, [this] { newDocument(); });
    // False marks the check as not asked for by the user.
    if (Preferences(store()).newVersionCheckOnStart())
        checkForNewVersion(false);
    // "Don't open" (or documents that could not be opened): a small start window keeps the
    // commands at hand, as the desktop's menu bar would with no document window.
    if (documents().isEmpty())
        showLauncher();
    return true;
}

void ApplicationController::showLauncher() {
    // launcher_ is a QPointer, so once that window is destroyed this test fails and a fresh
    // launcher is built.
    if (launcher_) {
        launcher_->show();
        launcher_->raise();
        return;
    }
    platform::Launcher launcher;
    launcher.objectName = QStringLiteral("TallymereLauncher");
    launcher.title = QStringLiteral("Tallymere");
    launcher.icon = programIcon();
    launcher.newButton = tr("&New Inventory");
    launcher.openButton = tr("&Open Inventory…");
    launcher.minimumWidth = 380;
    launcher.newDocument = [this](QWidget*) { newDocument(); };
    launcher.openDocument = [this](QWidget* w) { openDocumentPanel(w); };
    launcher.fillRecentMenu = [this](QMenu* menu) { fillRecentMenu(menu); };
    launcher.moreFileCommands = [this](QMenu* file) {
        file->addAction(tr("Page &Templates…"), this, &ApplicationController::openTemplateEditor);
        file->addAction(tr("Pre&ferences…"), QKeySequence::Preferences, this,
                        &ApplicationController::showPreferences);
    };
    launcher.quit = [this] { quit(); };
    launcher.applicationMenus = [this](QMenuBar* bar, QWidget* window) { addApplicationMenus(bar, window); };
    QMainWindow* w = platform::makeLauncher(launcher, this);
    launcher_ = w;
    w->show();
}

void ApplicationController::quit() {
    // The first document that refuses to close ends the quit, and every later window stays open.
    for (MyDocument* d : documents())
        if (!d->close())
            return;
    // Any of these windows may never have been made, or may be gone already; their QPointers then
    // hold null and are skipped.
    for (QWidget* w : {static_cast<QWidget*>(preferences_.data()),
                       static_cast<QWidget*>(templateEditor_.data()), launcher_.data()})
        if (w)
            w->close();
    // Leaving the event loop emits aboutToQuit, which runs the cleanup connected in start().
    qApp->quit();
}

void ApplicationController::applicationWillBecomeActive() {
    // The viewer's files never outlive a visit to another program: the folder is made anew and
    // every viewer on show writes its page again.
    createTemporaryDataDirectory();
    for (MyDocument* d : documents())
        d->updateViewer();
}

void ApplicationController::applicationShouldTerminate() {
    removeTemporaryDataDirectory();
}

void ApplicationController::applicationWillTerminate() {
    QString error;
    // A failed write is only logged, since the program is already ending.
    if (!store().sync(&error))
        platform::Services::log().write(
            QStringLiteral("The preferences could not be written: %1").arg(error));
}

// --- Commands ------------------------------------------------------------------------------------

void ApplicationController::orderFrontZVAboutPanel() {
    qApp->setProperty("CFBundleName", QStringLiteral("Tallymere"));
    qApp->setProperty("CFBundleShortVersionString", QStringLiteral(ZV_VERSION));
    qApp->setProperty("CFBundleVersion", ownBuild());
    if (!qApp->property("NSHumanReadableCopyright").isValid())
        qApp->setProperty("NSHumanReadableCopyright", QStringLiteral("Copyright © the Tallymere authors"));
    if (!qApp->property("Credits").isValid())
        qApp->setProperty("Credits", QStringLiteral("<p align=center><b>Tallymere</b></p>"
                                                    "<p align=center>An inventory of your possessions.</p>"));
    ZVAboutPanelController* about = ZVAboutPanelController::sharedInstance();
    // The panel has no title bar, yet a screen reader names the window it enters.
    if (QWidget* panel = about->panelToDisplay())
        panel->setWindowTitle(tr("About Tallymere"));
    about->showPanel();
}

PreferencesWindow* ApplicationController::preferencesWindow() {
    if (!preferences_) {
        preferences_ = new PreferencesWindow(store());
        // Connected once, when the window is made. Every later apply reaches all documents open at
        // that moment.
        connect(preferences_, &PreferencesWindow::preferencesApplied, this, [this] {
            for (MyDocument* d : documents())
                d->setCustomPreferenceFields();
        });
    }
    return preferences_;
}

void ApplicationController::showPreferences() {
    preferencesWindow()->showPanel();
}

TemplateEditor* ApplicationController::templateEditor() {
    if (!templateEditor_) {
        templateEditor_ = new TemplateEditor;
        // A saved template changes how pages look, so every document's viewer redraws.
        connect(templateEditor_, &TemplateEditor::templateSaved, this, [this] {
            for (MyDocument* d : documents())
                d->updateViewer();
        });
    }
    return templateEditor_;
}

void ApplicationController::openTemplateEditor() {
    templateEditor()->showEditor();
}

bool ApplicationController::openUrlSetting(const QString& setting) {
    return platform::openAddressSetting(store(), setting);
}

void ApplicationController::visitTALLYMERE() {
    openUrlSetting(QStringLiteral("ProductPage"));
}

void ApplicationController::supportForumTALLYMERE() {
    openUrlSetting(QStringLiteral("SupportForum"));
}

void ApplicationController::submitBug() {
    openUrlSetting(QStringLiteral("FeedbackPage"));
}

void ApplicationController::checkForNewVersion(bool askedByUser) {
    versionCheck_->check(store(), askedByUser, [this](int button) {
        // A negative button leaves the last recorded one in place.
        if (button >= 0)
            button_ = button;
    });
}

void ApplicationController::addApplicationMenus(QMenuBar* bar, QWidget* window) {
    QMenu* win = bar->addMenu(tr("&Window"));
    // The Minimize action stays as the menu's first item. Everything after it is rebuilt each time
    // the menu opens.
    win->addAction(tr("&Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), window, &QWidget::showMinimized);
    connect(win, &QMenu::aboutToShow, this, [this, win, window] {
        // The open inventories, after the fixed commands.
        const QList<QAction*> actions = win->actions();
        // Index 0 is Minimize. The old separator and document entries are removed and then deleted
        // later, because removeAction alone does not free them.
        for (int i = 1; i < actions.size(); ++i) {
            win->removeAction(actions[i]);
            actions[i]->deleteLater();
        }
        if (!documents().isEmpty())
            win->addSeparator();
        for (MyDocument* d : documents()) {
            QAction* a = win->addAction(d->displayName(), d, [d] { platform::bringToFront(d); });
            a->setCheckable(true);
            // The check marks the document whose window owns this menu bar.
            a->setChecked(d == window);
        }
    });
    // Help menu items for the about panel, a version check asked for by the user, and the three
    // addresses held in settings.
    platform::addHelpMenu(bar, this, store(),
                          {QStringLiteral("Tallymere"), [this] { orderFrontZVAboutPanel(); },
                           [this] { checkForNewVersion(true); }, [this] { visitTALLYMERE(); },
                           [this] { supportForumTALLYMERE(); }, [this] { submitBug(); }});
}

} // namespace tallymere
