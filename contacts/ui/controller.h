// Carddrop's one window. It joins the source of people (the desktop's address books or vCard
// files chosen by the user, read off the window's thread), the summary of what was read, the
// name ordering and encoding settings, and the Export command, which asks for the destination in
// a save sheet and writes the contacts file through the core.
#pragma once

#include "contacts/core/csvexport.h"
#include "contacts/core/person.h"
#include "contacts/core/sources.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class PreferencesStore;
}

namespace Ui {
class Controller;
}

class QThread;

namespace carddrop {

class Controller : public QMainWindow {
    Q_OBJECT
public:
    // initialPaths: vCard files or folders named on the command line; without them the source
    // last used is read again.
    explicit Controller(platform::PreferencesStore& prefs, const QStringList& initialPaths = {},
                        QWidget* parent = nullptr, int desktopTimeoutMs = 20000);
    ~Controller() override;

    // The user's command: the save sheet in the home folder proposing "contacts.csv".
    void exportAddressBook();
    // The end of the sheet: a chosen path exports, a cancel does nothing.
    void savePanelDidEnd(const std::optional<QString>& path);
    // Writes the file in one atomic replacement; a failure is shown with its reason.
    bool exportAddressBookToFile(const QString& path);
    // The file bytes for the people read from the current source.
    QByteArray csvFormatAddressBook() const;

    const Source& source() const { return m_source; }
    void setSource(const Source& source);
    // From the window's making (its first read waits for the window to be drawn) until a read ends.
    bool isLoading() const { return m_thread != nullptr || m_firstReadPending; }
    const std::vector<Person>& people() const { return m_people; }

public Q_SLOTS:
    void reload();

Q_SIGNALS:
    // A read of the source ended (with people or with an error).
    void loaded();

private:
    void chooseFile();
    void chooseFolder();
    void useDesktop();
    void loadFinished(const LoadResult& result, quint64 generation);
    void showSummary();
    // The window while a read is under way: no people, no export.
    void showReading();
    void showSourceChoice();
    void saveSettings();
    NameOrdering nameOrdering() const;
    TextEncoding encoding() const;

    std::unique_ptr<Ui::Controller> ui;
    platform::PreferencesStore& m_prefs;
    int m_desktopTimeoutMs;
    Source m_source;
    std::vector<Person> m_people;
    bool m_loadedOk = false;
    QString m_loadError;
    QStringList m_warnings;
    QThread* m_thread = nullptr;
    bool m_firstReadPending = false;
    quint64 m_generation = 0;
};

} // namespace carddrop
