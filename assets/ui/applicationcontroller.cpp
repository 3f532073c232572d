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
#include "platform/qt/recentmenu.h"
#include "platform/qt/versioncheck.h"
#include "platform/recentdocuments.h"
#include "platform/services.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>

namespace tallymere {

ApplicationController* ApplicationController::instance() {
    static ApplicationController* c = new ApplicationController;
    return c;
}

ApplicationController::ApplicationController()
    : versionCheck_(new platform::VersionCheck(QStringLiteral("Tallymere"), &ownBuild, this)) {}

ApplicationController::~ApplicationController() = default;

platform::PreferencesStore& ApplicationController::store() {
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
    Preferences registered(*store_);
    // The addresses are settings; they stay blank until configured, and a blank address turns
    // the matching command off.
    QVariantMap addresses = platform::VersionCheck::settingsDefaults();
    addresses.insert({{QStringLiteral("ProductPage"), QString()},
                      {QStringLiteral("SupportForum"), QString()},
                      {QStringLiteral("FeedbackPage"), QString()}});
    store_->registerDefaults(addresses);
}

QString ApplicationController::ownBuild() {
    const QVariant v = qApp ? qApp->property("CFBundleVersion") : QVariant();
    if (v.isValid() && !v.toString().isEmpty())
        return v.toString();
    // "1.2.3" is build 10203: later versions have larger builds while minor and patch numbers
    // stay below 100.
    const QStringList parts = QStringLiteral(ZV_VERSION).split(QLatin1Char('.'));
    qint64 build = 0;
    for (int k = 0; k < 3; ++k)
        build = build * 100 + (k < parts.size() ? parts.at(k).toLongLong() : 0);
    return QString::number(build);
}

QString ApplicationController::address(const QString& setting) {
    return store().stringValue(setting).trimmed();
}

// --- Documents ---------------------------------------------------------------------------------

QList<MyDocument*> ApplicationController::documents() const {
    QList<MyDocument*> list;
    for (const auto& d : documents_)
        if (d)
            list << d.data();
    return list;
}

MyDocument* ApplicationController::newDocument() {
    auto* w = new MyDocument(store());
    documents_ << w;
    w->show();
    if (launcher_)
        launcher_->close();
    return w;
}

MyDocument* ApplicationController::openDocument(const QString& path, QWidget* alertParent) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (MyDocument* d : documents())
        if (d->filePath() == absolute) {
            d->show();
            d->raise();
            d->activateWindow();
            return d;
        }
    auto* w = new MyDocument(store());
    QString error;
    if (!w->readFromFile(absolute, &error)) {
        delete w;
        platform::Alert a;
        a.title = tr("The document “%1” could not be opened.").arg(QFileInfo(path).fileName());
        a.message = error;
        a.sheet = alertParent != nullptr;
        a.parent = alertParent;
        platform::Services::alerts().runAlert(a);
        return nullptr;
    }
    documents_ << w;
    noteRecentDocument(absolute);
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
    const platform::LaunchPlan plan =
        platform::planLaunch(Preferences(store()).openDocumentOnLaunchOption(), recentDocuments());
    if (!plan.document.isEmpty())
        openDocument(plan.document);
    return plan.openUntitled;
}

bool ApplicationController::start(const QStringList& paths) {
    started_ = true;
    qApp->setProperty("CFBundleName", QStringLiteral("Tallymere"));
    QApplication::setWindowIcon(programIcon());
    qApp->setProperty("NSHumanReadableCopyright", QStringLiteral("Copyright © the Tallymere authors"));
    qApp->setProperty("Credits", QStringLiteral("<p align=center><b>Tallymere</b></p>"
                                                "<p align=center>An inventory of your possessions.</p>"
                                                "<p align=center>Built with Qt.</p>"));
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationWillBecomeActive();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        applicationShouldTerminate();
        applicationWillTerminate();
    });
    // The viewer's folder exists before the first window shows a page.
    createTemporaryDataDirectory();
    QStringList documentsToOpen;
    for (const QString& p : paths)
        if (!p.startsWith(QLatin1Char('-')))
            documentsToOpen << p;
    if (!documentsToOpen.isEmpty()) {
        for (const QString& p : documentsToOpen)
            openDocument(p);
    } else if (applicationShouldOpenUntitledFile()) {
        newDocument();
    }
    if (Preferences(store()).newVersionCheckOnStart())
        checkForNewVersion(false);
    // "Don't open" (or documents that could not be opened): a small start window keeps the
    // commands at hand, as the desktop's menu bar would with no document window.
    if (documents().isEmpty())
        showLauncher();
    return true;
}

void ApplicationController::showLauncher() {
    if (launcher_) {
        launcher_->show();
        launcher_->raise();
        return;
    }
    auto* w = new QMainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(QStringLiteral("TallymereLauncher"));
    w->setWindowTitle(QStringLiteral("Tallymere"));
    w->setWindowIcon(programIcon());
    QMenu* file = w->menuBar()->addMenu(tr("&File"));
    QAction* newAction = file->addAction(tr("&New"), QKeySequence::New, this, [this] { newDocument(); });
    QAction* openAction =
        file->addAction(tr("&Open…"), QKeySequence::Open, this, [this, w] { openDocumentPanel(w); });
    QMenu* recent = file->addMenu(tr("Open &Recent"));
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
    file->addSeparator();
    file->addAction(tr("Page &Templates…"), this, &ApplicationController::openTemplateEditor);
    file->addAction(tr("Pre&ferences…"), QKeySequence::Preferences, this,
                    &ApplicationController::showPreferences);
    file->addAction(tr("&Quit"), QKeySequence::Quit, this, &ApplicationController::quit);
    addApplicationMenus(w->menuBar(), w);
    auto* body = new QWidget(w);
    auto* layout = new QHBoxLayout(body);
    auto* newButton = new QPushButton(tr("&New Inventory"), body);
    auto* openButton = new QPushButton(tr("&Open Inventory…"), body);
    layout->addWidget(newButton);
    layout->addWidget(openButton);
    connect(newButton, &QPushButton::clicked, newAction, &QAction::trigger);
    connect(openButton, &QPushButton::clicked, openAction, &QAction::trigger);
    w->setCentralWidget(body);
    w->setMinimumWidth(std::max(w->menuBar()->sizeHint().width() + 16, 380));
    launcher_ = w;
    w->show();
}

void ApplicationController::quit() {
    for (MyDocument* d : documents())
        if (!d->close())
            return;
    for (QWidget* w : {static_cast<QWidget*>(preferences_.data()),
                       static_cast<QWidget*>(templateEditor_.data()), launcher_.data()})
        if (w)
            w->close();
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
    const QUrl url(address(setting));
    if (!url.isValid() || url.isEmpty() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    return platform::Services::workspace().openUrl(url);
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
        if (button >= 0)
            button_ = button;
    });
}

void ApplicationController::addApplicationMenus(QMenuBar* bar, QWidget* window) {
    QMenu* win = bar->addMenu(tr("&Window"));
    win->addAction(tr("&Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), window, &QWidget::showMinimized);
    connect(win, &QMenu::aboutToShow, this, [this, win, window] {
        // The open inventories, after the fixed commands.
        const QList<QAction*> actions = win->actions();
        for (int i = 1; i < actions.size(); ++i) {
            win->removeAction(actions[i]);
            actions[i]->deleteLater();
        }
        if (!documents().isEmpty())
            win->addSeparator();
        for (MyDocument* d : documents()) {
            QAction* a = win->addAction(d->displayName(), d, [d] {
                d->show();
                d->raise();
                d->activateWindow();
            });
            a->setCheckable(true);
            a->setChecked(d == window);
        }
    });
    QMenu* help = bar->addMenu(tr("&Help"));
    help->addAction(tr("&About Tallymere"), this, &ApplicationController::orderFrontZVAboutPanel);
    help->addAction(tr("Check for &New Version…"), this, [this] { checkForNewVersion(true); })
        ->setEnabled(platform::VersionCheck::isConfigured(store()));
    help->addSeparator();
    help->addAction(tr("Tallymere &Web Page"), this, &ApplicationController::visitTALLYMERE)
        ->setEnabled(!address(QStringLiteral("ProductPage")).isEmpty());
    help->addAction(tr("Support &Forum"), this, &ApplicationController::supportForumTALLYMERE)
        ->setEnabled(!address(QStringLiteral("SupportForum")).isEmpty());
    help->addAction(tr("Send &Feedback"), this, &ApplicationController::submitBug)
        ->setEnabled(!address(QStringLiteral("FeedbackPage")).isEmpty());
}

} // namespace tallymere
