/*
 * Qt versions of the platform services: message boxes for alerts, QFileDialog for file panels,
 * QDesktopServices for opening files and URLs, and asynchronous D-Bus calls to the freedesktop
 * notification service. installQtServices makes one static instance of each and registers it with
 * Services, so each object outlives every window that uses it.
 */
#include "platform/qt/qtservices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>

namespace platform {

// Returns the index of the chosen title in alert.buttons. The title is both the window title and
// the main text, and the message is the smaller informative text.
int QtAlerts::runAlert(const Alert& alert) {
    QMessageBox box(alert.parent);
    box.setWindowTitle(alert.title);
    box.setText(alert.title);
    box.setInformativeText(alert.message);
    switch (alert.style) {
    case Alert::Style::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Alert::Style::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Alert::Style::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    QList<QAbstractButton*> buttons;
    // An empty button list still gives one OK button, at index 0.
    const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    for (int i = 0; i < titles.size(); ++i) {
        // The first title accepts and is the default, the last rejects (Escape), and any in
        // between are destructive. {"Save", "Don't Save", "Cancel"} gives Accept, Destructive,
        // Reject, while one title gives only Accept.
        auto role = i == 0
                        ? QMessageBox::AcceptRole
                        : (i == titles.size() - 1 ? QMessageBox::RejectRole : QMessageBox::DestructiveRole);
        buttons << box.addButton(titles[i], role);
    }
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    // A path (which may hold blanks) or an address would break over many narrow lines: make
    // the message as wide as its longest path, quoted name or word, as far as the screen allows.
    if (auto* message = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        // The alternatives are straight-quoted text, curly-quoted text, a run from ~ or / up to a
        // quote or line end (so a path with blanks counts as one piece), and otherwise a word
        // without blanks.
        static const QRegularExpression unbroken(
            QStringLiteral("\"[^\"\\n]+\"|“[^”\\n]+”|(?:~|/)[^\"“”\\n]+|\\S+"));
        int longest = 0;
        for (auto it = unbroken.globalMatch(alert.message); it.hasNext();)
            longest =
                std::max(longest, message->fontMetrics().horizontalAdvance(it.next().captured().trimmed()));
        const QScreen* screen = alert.parent ? alert.parent->screen() : QGuiApplication::primaryScreen();
        // Three quarters of the screen width: a 1920-pixel screen allows 1440. Without any screen,
        // 800 is used.
        const int room = screen ? screen->availableGeometry().width() * 3 / 4 : 800;
        message->setMinimumWidth(std::min(longest + 2, room));
    }
    if (alert.sheet && alert.parent)
        box.setWindowModality(Qt::WindowModal);
    box.exec();
    // When no listed button was clicked, indexOf gives -1, which maps to the last title, the
    // rejecting one: 2 for three buttons.
    const int index = static_cast<int>(buttons.indexOf(box.clickedButton()));
    return index < 0 ? static_cast<int>(titles.size()) - 1 : index;
}

void QtAlerts::beep() {
    QApplication::beep();
}

namespace {

// {"csv", "txt"} gives "CSV, TXT (*.csv *.txt)". An empty list gives an empty string, and prepare
// then sets no filter.
QString filterFor(const QStringList& types) {
    if (types.isEmpty())
        return {};
    QStringList patterns;
    for (const QString& t : types)
        patterns << QStringLiteral("*.") + t;
    return QStringLiteral("%1 (%2)").arg(types.join(QStringLiteral(", ")).toUpper(), patterns.join(' '));
}

// Setup shared by all four panels. Window modality is set only with a parent, since it blocks that
// parent alone.
void prepare(QFileDialog& dialog, const FilePanel& panel) {
    dialog.setWindowTitle(panel.title);
    if (!panel.message.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, dialog.labelText(QFileDialog::Accept));
    if (!panel.directory.isEmpty())
        dialog.setDirectory(panel.directory);
    const QString filter = filterFor(panel.fileTypes);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    if (panel.sheet && panel.parent)
        dialog.setWindowModality(Qt::WindowModal);
}

} // namespace

std::optional<QString> QtFilePanels::savePath(const FilePanel& panel) {
    QFileDialog dialog(panel.parent);
    prepare(dialog, panel);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The first type becomes the suffix added to a typed name that has none.
    if (!panel.fileTypes.isEmpty())
        dialog.setDefaultSuffix(panel.fileTypes.first());
    if (!panel.suggestedName.isEmpty())
        dialog.selectFile(panel.suggestedName);
    // Cancelling, or accepting with nothing selected, gives nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> QtFilePanels::openPath(const FilePanel& panel) {
    QFileDialog dialog(panel.parent);
    prepare(dialog, panel);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

QStringList QtFilePanels::openPaths(const FilePanel& panel) {
    QFileDialog dialog(panel.parent);
    prepare(dialog, panel);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // A cancelled multiple choice gives an empty list rather than nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

std::optional<QString> QtFilePanels::folderPath(const FilePanel& panel) {
    QFileDialog dialog(panel.parent);
    prepare(dialog, panel);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool QtWorkspace::openFile(const QString& path) {
    // The path becomes a file URL so the desktop's handler for its type opens it; false when no
    // handler could.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool QtWorkspace::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

void DBusNotifier::notify(const QString& title, const QString& body) {
    // Plain asynchronous messages: nothing here waits for the service, which may be absent,
    // slow, or (in tests) served from this very process.
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The Notify arguments in order are: app name, replaces-id 0 for a new notice, no icon,
    // summary, body, no actions, no hints, and the expire timeout, where -1 leaves it to the
    // server.
    message << appName_ << 0u << QString() << title << body << QStringList() << QVariantMap() << timeoutMs_;
    const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(message);
    // Without a positive timeout, no reply is awaited and the call is left to run on its own.
    if (timeoutMs_ <= 0)
        return;
    auto* watcher = new QDBusPendingCallWatcher(call);
    const int timeout = timeoutMs_;
    // The lambda captures only copies, so it does not depend on the notifier. The watcher deletes
    // itself from its own finished handler.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, timeout, service, path] {
        const QDBusPendingReply<uint> reply = *watcher;
        watcher->deleteLater();
        if (reply.isError())
            return;
        // The reply is the notice's id, which the timer uses to ask the server to close that very
        // notice. On an error reply, such as no service running, nothing further happens.
        const uint id = reply.value();
        QTimer::singleShot(timeout, [id, service, path] {
            QDBusMessage close =
                QDBusMessage::createMethodCall(service, path, service, QStringLiteral("CloseNotification"));
            close << id;
            QDBusConnection::sessionBus().asyncCall(close);
        });
    });
}

void installQtServices(const QString& appName) {
    // Function-local statics are built on the first call, so a later call registers the same
    // objects again and its appName is ignored.
    static QtAlerts alerts;
    static QtFilePanels panels;
    static QtWorkspace workspace;
    static DBusNotifier notifier(appName);
    Services::setAlerts(&alerts);
    Services::setPanels(&panels);
    Services::setWorkspace(&workspace);
    Services::setNotifier(&notifier);
}

} // namespace platform
