/*
 * Runs the loan program as a whole: it makes and opens document windows, keeps the recent list in
 * the preferences store, drives start-up and quitting, builds the Calculators, Window and Help
 * menus and opens the side windows from them. Every document, panel and preferences window is
 * handed the same *prefs_, so they must all be gone before prefs_ is. The controller's own side
 * windows are centred in three steps. centreWhenShown installs this object as an event filter. On
 * the Show event eventFilter places the window, notes the screen it came from and marks it as
 * waiting. Its first exposure then calls windowDidBecomeKey, which centres it once more and checks
 * again a moment later.
 */
#include "loan/ui/controller.h"

#include "coreframe/ui/zvaboutpanel.h"
#include "loan/document/preferences.h"
#include "loan/document/programicon.h"
#include "loan/ui/calculatorpanels.h"
#include "loan/ui/ledgerwindow.h"
#include "loan/ui/mydocument.h"
#include "loan/ui/preferenceswindow.h"
#include "platform/launchoption.h"
#include "platform/plist/propertylist.h"
#include "platform/qt/documentprogram.h"
#include "platform/qt/recentmenu.h"
#include "platform/qt/versioncheck.h"
#include "platform/recentdocuments.h"
#include "platform/services.h"
#include "platform/versionlist.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <chrono>

namespace quillo {

namespace {
// One pixmap per side from 16 to 128, so the platform can pick the size closest to where the icon
// is drawn.
QIcon quilloIcon() {
    QIcon icon;
    for (int side : {16, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(programIcon(side)));
    return icon;
}

// The controller that exists now.
Controller* current = nullptr;
} // namespace

Controller* Controller::instance() {
    return current;
}

Controller::Controller(platform::PreferencesStore& store)
    : store_(store), prefs_(std::make_unique<Preferences>(store)) {
    // instance() answers this pointer; the destructor clears it only while it still points here.
    current = this;
    // Registered before any address is read through address() or openUrlSetting().
    store_.registerDefaults(platform::helpAddressDefaults());
    // Parented to this controller, so Qt deletes it with it; ownBuild is the build it compares the
    // list against.
    versionCheck_ = new platform::VersionCheck(QStringLiteral("Quillo"), &ownBuild, this);
}

// The body runs before the members are destroyed, so prefs_ still exists while the windows that
// hold a reference to it are deleted.
Controller::~Controller() {
    // The windows read this controller's preferences.
    for (MyDocument* d : documents())
        delete d;
    // A panel that was already deleted leaves a null QPointer here, and deleting null does
    // nothing.
    for (const QPointer<QWidget>& p : std::as_const(panels_))
        delete p.data();
    delete preferences_.data();
    delete launcher_.data();
    if (current == this)
        current = nullptr;
}

QString Controller::buildNumber(const QString& version) {
    return platform::buildNumber(version);
}

QString Controller::ownBuild() {
    return platform::programBuild();
}

QString Controller::address(const char* setting) const {
    return platform::settingAddress(store_, QString::fromLatin1(setting));
}

// --- Documents -----------------------------------------------------------------------------------

QList<MyDocument*> Controller::documents() const {
    return documents_.windows();
}

// A new document has no path yet, so nothing is noted in the recent list.
MyDocument* Controller::newDocument() {
    auto* w = new MyDocument(*prefs_);
    documents_.add(w);
    w->show();
    return w;
}

// The factory runs only when documents_ needs a new window. Only when opened comes back true is
// the path noted as recent and the window shown; otherwise w is returned as documents_ answered
// it.
MyDocument* Controller::openDocument(const QString& path, QWidget* alertParent) {
    bool opened = false;
    MyDocument* w = documents_.open(
        path, alertParent, [this] { return new MyDocument(*prefs_); }, &opened);
    if (opened) {
        noteRecentDocument(w->filePath());
        w->show();
    }
    return w;
}

// Every chosen path goes through openDocument, so read errors are reported against parent and each
// opened file is noted as recent.
void Controller::openDocumentPanel(QWidget* parent) {
    platform::FilePanel panel;
    panel.title = tr("Open Loan");
    panel.fileTypes = {QStringLiteral("quillo")};
    panel.parent = parent;
    for (const QString& path : platform::Services::panels().openPaths(panel))
        openDocument(path, parent);
}

// The list is never cached here: a RecentDocuments is built on the store for each call, so the
// store stays the only copy.
QStringList Controller::recentDocuments() const {
    return platform::RecentDocuments(store_).paths();
}

void Controller::noteRecentDocument(const QString& path) {
    platform::RecentDocuments(store_).note(path);
}

void Controller::clearRecentDocuments() {
    platform::RecentDocuments(store_).clear();
}

void Controller::fillRecentMenu(QMenu* menu) {
    platform::fillRecentMenu(menu, platform::RecentDocuments(store_),
                             [this](const QString& path) { openDocument(path); });
}

// --- Start and end ---------------------------------------------------------------------------------

bool Controller::applicationShouldOpenUntitledFile() {
    // The plan comes from the launch option preference and the recent list. A non-empty
    // plan.document is opened here, and the returned flag tells the caller whether to make an
    // untitled document as well.
    const platform::LaunchPlan plan =
        platform::planLaunch(prefs_->stringForKey(platform::launchOptionKey), recentDocuments());
    if (!plan.document.isEmpty())
        openDocument(plan.document);
    return plan.openUntitled;
}

bool Controller::start(const QStringList& paths) {
    platform::setAboutProperties(QStringLiteral("Quillo"), quilloIcon(),
                                 QStringLiteral("Copyright © the Quillo authors"),
                                 QStringLiteral("<p align=center><b>Quillo</b></p>"
                                                "<p align=center>A loan and mortgage calculator.</p>"
                                                "<p align=center>Built with Qt.</p>"));
    // applicationWillTerminate saves the preferences on the way out, whichever path leads to the
    // quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Controller::applicationWillTerminate);
    // openAtStart gets three callbacks: open one path, ask whether an untitled document is wanted,
    // and make one.
    platform::openAtStart(
        paths, [this](const QString& path) { openDocument(path); },
        [this] { return applicationShouldOpenUntitledFile(); }, [this] { newDocument(); });
    // Asked once the first window is on screen: the network is nothing the window waits for.
    if (prefs_->boolForKey(QStringLiteral("NewVersionCheckOnStart")))
        QTimer::singleShot(std::chrono::seconds(1), this, [this] { checkForNewVersion(false); });
    // "Don't open" (or a last document that is gone): a small start window keeps the
    // commands reachable, as the desktop's menu bar would without any document window.
    if (documents().isEmpty())
        showLauncher();
    // Always true.
    return true;
}

// A launcher still alive is only shown again. launcher_ is a QPointer, so once that window is
// deleted the next call builds a new one.
void Controller::showLauncher() {
    if (launcher_) {
        launcher_->show();
        return;
    }
    platform::Launcher launcher;
    launcher.objectName = QStringLiteral("QuilloLauncher");
    launcher.title = QStringLiteral("Quillo");
    launcher.newButton = tr("&New Loan");
    launcher.openButton = tr("&Open Loan…");
    // The launcher closes only after the new document exists.
    launcher.newDocument = [this](QWidget* w) {
        newDocument();
        w->close();
    };
    // If the open panel was cancelled or nothing opened, the launcher stays, so the commands
    // remain reachable.
    launcher.openDocument = [this](QWidget* w) {
        openDocumentPanel(w);
        if (!documents().isEmpty())
            w->close();
    };
    launcher.fillRecentMenu = [this](QMenu* menu) { fillRecentMenu(menu); };
    launcher.moreFileCommands = [this](QMenu* file) {
        file->addAction(tr("&Preferences…"), QKeySequence::Preferences, this, &Controller::showPreferences);
    };
    launcher.quit = [this] { quit(); };
    launcher.applicationMenus = [this](QMenuBar* bar, QWidget* window) { addApplicationMenus(bar, window); };
    QMainWindow* w = platform::makeLauncher(launcher, this);
    launcher_ = w;
    w->show();
}

// Documents are closed one by one. The first that refuses stops the quit, and those already closed
// stay closed.
void Controller::quit() {
    for (MyDocument* d : documents())
        if (!d->close())
            return;
    qApp->quit();
}

void Controller::applicationWillTerminate() {
    prefs_->saveDefaults();
}

// --- Commands --------------------------------------------------------------------------------------

void Controller::showAbout() {
    // The version and build are set as application properties before the about panel is shown.
    qApp->setProperty("CFBundleShortVersionString", QStringLiteral(ZV_VERSION));
    qApp->setProperty("CFBundleVersion", ownBuild());
    ZVAboutPanelController* about = ZVAboutPanelController::sharedInstance();
    // The panel may not exist yet, so it is centred only when there is one.
    if (about->panelToDisplay())
        centreWhenShown(about->panelToDisplay());
    about->showPanel();
}

// Made once and kept. If the window is deleted, the QPointer turns null and the next call makes a
// fresh one with the centring filter.
PreferencesWindow* Controller::preferencesWindow() {
    if (!preferences_) {
        preferences_ = new PreferencesWindow(*prefs_);
        centreWhenShown(preferences_);
    }
    return preferences_;
}

void Controller::showPreferences() {
    PreferencesWindow* w = preferencesWindow();
    w->showPanel();
}

void Controller::removePreferences() {
    platform::Services::alerts().beep();
    platform::Alert ask;
    ask.title = QStringLiteral("Reset / Remove Preferences");
    ask.message =
        QStringLiteral("This will remove your Quillo application preferences file. It should only need to "
                       "be removed if you encounter a problem or have been advised to. Proceed?");
    ask.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    // Button 0 is "OK", the first one listed; any other answer leaves the preferences alone.
    button_ = platform::Services::alerts().runAlert(ask);
    if (button_ != 0)
        return;
    // The settings file of this desktop (~/.config/Quillo/Quillo.conf). The store is emptied
    // rather than the file deleted under it, so the running program answers factory values at
    // once and does not write the old ones back when it quits.
    platform::PreferencesStore& store = store_;
    const QString path = store.filePath();
    // Nothing is stored and no file exists, so the method returns quietly without the "removed"
    // alert.
    if (store.storedKeys().isEmpty() && (path.isEmpty() || !QFileInfo::exists(path)))
        return;
    store.removeAll();
    QString error;
    // The reset counts as done when the emptied store syncs and the file is then absent, either
    // because the store wrote no file or because QFile::remove deleted it.
    const bool removed =
        store.sync(&error) && (path.isEmpty() || !QFileInfo::exists(path) || QFile::remove(path));
    if (!removed) {
        platform::Services::log().write(QStringLiteral("Error removing preferences file at: %1").arg(path));
        return;
    }
    platform::Alert done;
    done.title = QStringLiteral("Preferences Removed");
    done.message = QStringLiteral("The preferences file has been reset / removed.");
    done.buttons = {QStringLiteral("OK")};
    platform::Services::alerts().runAlert(done);
}

// Callers ignore the result.
bool Controller::openUrlSetting(const char* setting) {
    return platform::openAddressSetting(store_, QString::fromLatin1(setting));
}

void Controller::visitQUILLO() {
    openUrlSetting("ProductPage");
}
void Controller::supportForumQUILLO() {
    openUrlSetting("SupportForum");
}
void Controller::submitBug() {
    openUrlSetting("FeedbackPage");
}

// A negative button leaves button_ as it was.
void Controller::checkForNewVersion(bool askedByUser) {
    versionCheck_->check(store_, askedByUser, [this](int button) {
        if (button >= 0)
            button_ = button;
    });
}

// Same rule as the callback in checkForNewVersion: only a non-negative answer is kept in button_.
void Controller::handleVersionList(const QByteArray& data, bool askedByUser) {
    const int button = versionCheck_->answer(store_, data, askedByUser);
    if (button >= 0)
        button_ = button;
}

// All the placing happens later in eventFilter. The filter must be installed before the window's
// first show, or that Show event is missed.
void Controller::centreWhenShown(QWidget* window) {
    window->installEventFilter(this);
}

namespace {
// Where window's frame goes to be centred on screen: its size as the window manager framed it
// once it is mapped, its own size before.
QPoint centredOn(QWidget* window, QScreen* screen) {
    // A frame of 1 pixel or less means the window manager has not framed it yet. Example: a
    // 400×300 window on a 1920×1080 area has its centre moved to (959,539), giving a top left of
    // (760,390). A window 2000 wide would start at x −40 and is clamped to 0.
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    if (frame.width() <= 1 || frame.height() <= 1)
        frame.setSize(window->size().expandedTo(window->sizeHint()));
    frame.moveCenter(area.center());
    // A window larger than the screen shows its top left corner.
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    return frame.topLeft();
}
} // namespace

// Neither branch swallows an event. Both end in the base filter, so the watched objects still get
// everything.
bool Controller::eventFilter(QObject* watched, QEvent* event) {
    // The native window of a shown panel: its first exposure comes once the window manager has
    // mapped, framed and placed it, which is when the centring has the last word.
    if (auto* native = qobject_cast<QWindow*>(watched)) {
        // Only a window waiting in awaitingKey_ is centred. windowDidBecomeKey takes it out of the
        // set, so later exposures leave it where it is.
        if (event->type() == QEvent::Expose && native->isExposed())
            for (QWidget* w : std::as_const(awaitingKey_))
                if (w->windowHandle() == native) {
                    windowDidBecomeKey(w);
                    break;
                }
        return QObject::eventFilter(watched, event);
    }
    auto* window = qobject_cast<QWidget*>(watched);
    if (window && window->isWindow()) {
        switch (event->type()) {
        case QEvent::Show:
            // The window it comes from is the active one at this moment.
            if (QWidget* from = QApplication::activeWindow(); from && from != window)
                openedFrom_[window] = from->screen();
            // Marked on each show, so the exposure-time centring repeats each time the window is
            // shown.
            awaitingKey_.insert(window);
            if (QWindow* native = window->windowHandle())
                native->installEventFilter(this);
            // Placed before it is first drawn, so that it does not appear elsewhere first; without
            // a window manager this is where it stays.
            if (QScreen* screen = screenFor(window))
                window->move(centredOn(window, screen));
            break;
        // The maps are keyed by raw pointers, so the window's entries are dropped here to keep
        // them from outliving it.
        case QEvent::Destroy:
            openedFrom_.remove(window);
            awaitingKey_.remove(window);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The QPointer turns null if that screen was unplugged, and the lookup then falls through to the
// window's own screen, then the primary screen.
QScreen* Controller::screenFor(QWidget* window) const {
    if (QScreen* screen = openedFrom_.value(window))
        return screen;
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

void Controller::windowDidBecomeKey(QWidget* window) {
    // Centred once each time it is shown, after the window manager placed it; a window the user
    // then moves stays where it was put.
    if (!awaitingKey_.remove(window))
        return;
    QScreen* screen = screenFor(window);
    if (!screen)
        return;
    window->move(centredOn(window, screen));
    // The window manager may tell the frame's size a moment later on a busy desktop: centred
    // again by its final frame, unless the user moved it in the meantime.
    const QPoint placed = window->geometry().topLeft();
    QTimer::singleShot(std::chrono::milliseconds(300), window,
                       [window, placed, screen = QPointer<QScreen>(screen)] {
                           if (screen && window->isVisible() && window->geometry().topLeft() == placed)
                               window->move(centredOn(window, screen));
                       });
}

// Existing panels are found by object name, and entries whose widget was deleted are skipped. A
// new panel gets the filter before show() so its first Show event is caught. An unknown name adds
// nothing and answers nullptr.
QWidget* Controller::showCalculator(const QString& name) {
    for (const auto& p : panels_)
        if (p && p->objectName() == name) {
            p->show();
            p->raise();
            p->activateWindow();
            return p;
        }
    QWidget* panel = makeCalculatorPanel(name, *prefs_);
    if (!panel)
        return nullptr;
    panels_ << panel;
    centreWhenShown(panel);
    panel->show();
    return panel;
}

// The ledger is found among panels_ by the object name "ZVAmortTable". It is raised but, unlike
// the calculators, not activated.
QWidget* Controller::showLedger() {
    for (const auto& p : panels_)
        if (p && p->objectName() == QLatin1String("ZVAmortTable")) {
            p->show();
            p->raise();
            return p;
        }
    QWidget* w = new LedgerWindow;
    panels_ << w;
    centreWhenShown(w);
    w->show();
    return w;
}

void Controller::addApplicationMenus(QMenuBar* bar, QWidget* window) {
    QMenu* calcs = bar->addMenu(tr("&Calculators"));
    // The name is copied into the lambda, so each action opens its own panel after the title list
    // has moved on.
    for (const auto& [name, title] : calculatorPanelTitles())
        calcs->addAction(title, this, [this, name = name] { showCalculator(name); });
    QMenu* win = bar->addMenu(tr("&Window"));
    win->addAction(tr("&Amortization Ledger"), this, &Controller::showLedger);
    // Minimize acts on the window whose menu bar this is, not on the active window.
    win->addAction(tr("&Minimize"), QKeySequence(Qt::CTRL | Qt::Key_M), window, &QWidget::showMinimized);
    QMenu* help = platform::addHelpMenu(bar, this, store_,
                                        {QStringLiteral("Quillo"), [this] { showAbout(); },
                                         [this] { checkForNewVersion(true); }, [this] { visitQUILLO(); },
                                         [this] { supportForumQUILLO(); }, [this] { submitBug(); }});
    // Reset Preferences sits below a separator after the help menu's own entries.
    help->addSeparator();
    help->addAction(tr("&Reset Preferences…"), this, &Controller::removePreferences);
}

} // namespace quillo
