/*
 * Shared helpers for a Qt document program's application side: finding and raising document
 * windows, reporting files that could not be opened, saving with an overwrite prompt, choosing
 * what opens at start, and building the launcher window and the Help menu. saveGuardedDocument
 * first calls the supplied write with OnChange::Keep. It asks the user only when that write
 * reports a change made elsewhere, and then calls write again with OnChange::Overwrite. The
 * launcher's buttons trigger the same QActions as its File menu, so both paths run one handler.
 * The three Help page items read their addresses from a PreferencesStore once, when the menu is
 * built.
 */
#include "platform/qt/documentprogram.h"

#include "platform/preferences.h"
#include "platform/qt/versioncheck.h"
#include "platform/services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace platform {

QString absoluteDocumentPath(const QString& path) {
    // QFileInfo resolves a relative path against the current working directory, so one file named
    // two ways compares equal in DocumentWindows::open. absoluteFilePath does not resolve symbolic
    // links.
    return QFileInfo(path).absoluteFilePath();
}

void bringToFront(QWidget* window) {
    // The window is shown first, so a hidden window becomes visible before it is raised and given
    // keyboard focus.
    window->show();
    window->raise();
    window->activateWindow();
}

void reportUnopenedDocument(const QString& path, const QString& error, QWidget* alertParent) {
    Alert a;
    // The title names only the file name, not the full path; the reader's error text becomes the
    // message.
    a.title = QCoreApplication::translate("platform", "The document “%1” could not be opened.")
                  .arg(QFileInfo(path).fileName());
    a.message = error;
    // A null alertParent makes sheet false, so the alert is not attached to any window.
    a.sheet = alertParent != nullptr;
    a.parent = alertParent;
    Services::alerts().runAlert(a);
}

bool saveGuardedDocument(QWidget* window, const QString& displayName,
                         const std::function<GuardedWriteResult(OnChange onChange)>& write) {
    auto tr = [](const char* text) { return QCoreApplication::translate("platform", text); };
    // The first attempt is made with OnChange::Keep. A file that another program changed is
    // reported through changedElsewhere, and the user decides before anything is overwritten.
    GuardedWriteResult result = write(OnChange::Keep);
    if (result.changedElsewhere) {
        // runSheetAlert answers the index of the pressed button. 0 is Save Anyway, so any other
        // answer, Cancel included, returns false without logging.
        const int answer = runSheetAlert(
            window,
            tr("The document “%1” was changed by another program since you opened it.").arg(displayName),
            tr("Saving now replaces those changes with yours."), {tr("Save Anyway"), tr("Cancel")});
        if (answer != 0)
            return false;
        // The overwrite replaces result, so a failure of the second write falls through to the
        // error report below.
        result = write(OnChange::Overwrite);
    }
    // Reached for a first write that failed outright and for a failed overwrite. The message is
    // logged before the alert is shown.
    if (!result) {
        const QString title = tr("The document could not be saved.");
        Services::log().write(QStringLiteral("%1 %2").arg(title, result.error));
        runSheetAlert(window, title, result.error, {tr("OK")});
        return false;
    }
    return true;
}

void openAtStart(const QStringList& arguments, const std::function<void(const QString&)>& open,
                 const std::function<bool()>& shouldOpenUntitled, const std::function<void()>& openUntitled) {
    QStringList documents;
    // Any argument starting with '-' counts as an option and is skipped. For example, {"--foo",
    // "a.txt", "b.txt"} opens a.txt and then b.txt.
    for (const QString& a : arguments)
        if (!a.startsWith(QLatin1Char('-')))
            documents << a;
    // shouldOpenUntitled is asked only when no document was named.
    if (!documents.isEmpty()) {
        for (const QString& d : documents)
            open(d);
    } else if (shouldOpenUntitled()) {
        openUntitled();
    }
}

void setAboutProperties(const QString& program, const QIcon& icon, const QString& copyright,
                        const QString& credits) {
    qApp->setProperty("CFBundleName", program);
    QApplication::setWindowIcon(icon);
    qApp->setProperty("NSHumanReadableCopyright", copyright);
    qApp->setProperty("Credits", credits);
}

QMainWindow* makeLauncher(const Launcher& launcher, QObject* context) {
    // WA_DeleteOnClose deletes the window when it closes, so a caller must not use the returned
    // pointer after that.
    auto* w = new QMainWindow;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setObjectName(launcher.objectName);
    w->setWindowTitle(launcher.title);
    if (!launcher.icon.isNull())
        w->setWindowIcon(launcher.icon);
    QMenu* file = w->menuBar()->addMenu(QCoreApplication::translate("platform", "&File"));
    // Each lambda copies its std::function from the launcher, so the Launcher need not outlive
    // this call. Each action belongs to w's menu and is destroyed with w, so its captured w is
    // never stale.
    QAction* newAction = file->addAction(QCoreApplication::translate("platform", "&New"), QKeySequence::New,
                                         context, [make = launcher.newDocument, w] { make(w); });
    QAction* openAction =
        file->addAction(QCoreApplication::translate("platform", "&Open…"), QKeySequence::Open, context,
                        [open = launcher.openDocument, w] { open(w); });
    QMenu* recent = file->addMenu(QCoreApplication::translate("platform", "Open &Recent"));
    // The recent menu is refilled each time it is about to show, so it lists the current documents
    // without the launcher tracking changes.
    QObject::connect(recent, &QMenu::aboutToShow, context,
                     [fill = launcher.fillRecentMenu, recent] { fill(recent); });
    file->addSeparator();
    // Optional hooks are tested first, because calling an empty std::function throws
    // bad_function_call.
    if (launcher.moreFileCommands)
        launcher.moreFileCommands(file);
    file->addAction(QCoreApplication::translate("platform", "&Quit"), QKeySequence::Quit, context,
                    launcher.quit);
    if (launcher.applicationMenus)
        launcher.applicationMenus(w->menuBar(), w);
    auto* body = new QWidget(w);
    auto* layout = new QHBoxLayout(body);
    auto* newButton = new QPushButton(launcher.newButton, body);
    auto* openButton = new QPushButton(launcher.openButton, body);
    layout->addWidget(newButton);
    layout->addWidget(openButton);
    // The buttons trigger the menu actions instead of calling the hooks, so both paths share one
    // handler.
    QObject::connect(newButton, &QPushButton::clicked, newAction, &QAction::trigger);
    QObject::connect(openButton, &QPushButton::clicked, openAction, &QAction::trigger);
    w->setCentralWidget(body);
    // Wide enough for the whole menu bar.
    w->setMinimumWidth(std::max(w->menuBar()->sizeHint().width() + 16, launcher.minimumWidth));
    return w;
}

QVariantMap helpAddressDefaults() {
    // Starts from the version check's defaults and adds the three page keys as empty strings.
    // Empty values keep the page commands disabled until an address is configured.
    QVariantMap addresses = VersionCheck::settingsDefaults();
    addresses.insert({{QStringLiteral("ProductPage"), QString()},
                      {QStringLiteral("SupportForum"), QString()},
                      {QStringLiteral("FeedbackPage"), QString()}});
    return addresses;
}

QString settingAddress(const PreferencesStore& settings, const QString& setting) {
    // Trimming makes a whitespace-only setting count as blank, which disables its command.
    return settings.stringValue(setting).trimmed();
}

bool openAddressSetting(const PreferencesStore& settings, const QString& setting) {
    // The setting is read when the command runs, not when the menu was built, so a later change of
    // address is the one opened.
    return openWebAddress(settingAddress(settings, setting));
}

QMenu* addHelpMenu(QMenuBar* bar, QObject* context, const PreferencesStore& settings, const HelpMenu& help) {
    auto tr = [](const char* text) { return QCoreApplication::translate("platform", text); };
    QMenu* menu = bar->addMenu(tr("&Help"));
    menu->addAction(tr("&About %1").arg(help.program), context, help.about);
    // Enablement is decided once, when the menu is built; these items do not follow later changes
    // to the settings.
    menu->addAction(tr("Check for &New Version…"), context, help.checkForNewVersion)
        ->setEnabled(VersionCheck::isConfigured(settings));
    menu->addSeparator();
    // command is a reference into help. It only needs to live through the loop below, because
    // addAction keeps its own copy of each functor.
    const struct {
        QString text;
        const char* setting;
        const std::function<void()>& command;
    } pages[] = {{tr("%1 &Web Page").arg(help.program), "ProductPage", help.visitWebPage},
                 {tr("Support &Forum"), "SupportForum", help.supportForum},
                 {tr("Send &Feedback"), "FeedbackPage", help.submitBug}};
    for (const auto& page : pages)
        menu->addAction(page.text, context, page.command)
            ->setEnabled(!settingAddress(settings, QString::fromLatin1(page.setting)).isEmpty());
    return menu;
}

} // namespace platform
