/*
 * Main window of the desktop program: it keeps a source (the desktop's address books, or vCard
 * files and folders), reads it on a worker thread through loadSource and shows how many people and
 * addresses it found. It exports those people to CSV with the name ordering and encoding chosen in
 * the two combo boxes. The source, ordering and encoding are written to the preferences on each
 * change. Every reload bumps a generation counter and m_thread names the one current read, so only
 * the newest read's result reaches the window; export stays disabled until a read succeeds.
 */
#include "contacts/ui/controller.h"

#include "ui_controller.h"

#include "contacts/core/exportfile.h"

#include "platform/preferences.h"
#include "platform/qt/firstframe.h"
#include "platform/services.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <memory>

namespace carddrop {

Controller::Controller(platform::PreferencesStore& prefs, const QStringList& initialPaths, QWidget* parent,
                       int desktopTimeoutMs)
    : QMainWindow(parent), ui(std::make_unique<Ui::Controller>()), m_prefs(prefs),
      m_desktopTimeoutMs(desktopTimeoutMs) {
    ui->setupUi(this);
    prefs::registerDefaults(m_prefs);

    // Combo index 1 stands for last name first and 0 for first name first, the same mapping
    // saveSettings and nameOrdering use; the index is set before the signals are connected at 360,
    // so loading the stored value does not trigger a save.
    ui->orderCombo->setCurrentIndex(prefs::nameOrdering(m_prefs).defaultOrdering == kABLastNameFirst ? 1 : 0);
    // Index 1 is UTF-8 and 0 is Latin-1, as in encoding().
    ui->encodingCombo->setCurrentIndex(prefs::encoding(m_prefs) == TextEncoding::Utf8 ? 1 : 0);

    connect(ui->exportButton, &QPushButton::clicked, this, &Controller::exportAddressBook);
    connect(ui->exportAction, &QAction::triggered, this, &Controller::exportAddressBook);
    connect(ui->reloadButton, &QPushButton::clicked, this, &Controller::reload);
    connect(ui->chooseFileButton, &QPushButton::clicked, this, &Controller::chooseFile);
    connect(ui->chooseFolderButton, &QPushButton::clicked, this, &Controller::chooseFolder);
    connect(ui->desktopRadio, &QRadioButton::clicked, this, &Controller::useDesktop);
    // Clicking the files option while vCards are already the source does nothing; if the file
    // panel is cancelled, chooseFile calls showSourceChoice, which puts the radio buttons back on
    // the desktop option.
    connect(ui->filesRadio, &QRadioButton::clicked, this, [this] {
        // Choosing the vCard option without a file chosen yet asks for one.
        if (m_source.kind != Source::Kind::VCard)
            chooseFile();
    });
    connect(ui->orderCombo, &QComboBox::currentIndexChanged, this, [this] { saveSettings(); });
    connect(ui->encodingCombo, &QComboBox::currentIndexChanged, this, [this] { saveSettings(); });
    connect(ui->quitAction, &QAction::triggered, qApp, &QApplication::closeAllWindows);
    connect(ui->aboutAction, &QAction::triggered, this, [this] {
        platform::Alert about;
        about.title = tr("About Carddrop");
        about.message =
            tr("Carddrop %1\nWrites every e-mail address of the address book, with its owner’s name, "
               "to a CSV file.")
                .arg(QCoreApplication::applicationVersion());
        about.style = platform::Alert::Style::Informational;
        about.parent = this;
        platform::Services::alerts().runAlert(about);
    });

    // Paths stored from an earlier run are used only when the command line gives none.
    const QStringList stored = m_prefs.value(prefs::kSourcePaths).toStringList();
    QStringList paths = stored;
    if (!initialPaths.isEmpty()) {
        // Kept in the settings, so relative paths from the command line are made whole.
        paths.clear();
        for (const QString& p : initialPaths)
            paths.append(QFileInfo(p).absoluteFilePath());
    }
    // An empty path list means the desktop's address books, which is how saveSettings records that
    // source.
    m_source = paths.isEmpty() ? Source::desktop() : Source::vcard(paths);
    showSourceChoice();
    // Saving here stores the absolute command-line paths, so a later start without arguments opens
    // the same files.
    saveSettings();
    // The first read starts once the window is on screen: the desktop's address books bring a
    // large library and a bus connection with them, which would hold the first frame back.
    showReading();
    // If anything calls reload before the first frame is drawn, reload clears this flag and the
    // callback below does not start a second read.
    m_firstReadPending = true;
    platform::whenShownAndDrawn(this, this, [this] {
        if (m_firstReadPending)
            reload();
    });
}

Controller::~Controller() {
    // The read ends by itself (the desktop's books within their timeout); its result is dropped.
    if (m_thread) {
        // Blocks until the current read ends; threads of earlier reads were already set to delete
        // themselves when they finish.
        m_thread->wait();
        delete m_thread;
    }
}

void Controller::setSource(const Source& source) {
    m_source = source;
    showSourceChoice();
    saveSettings();
    reload();
}

void Controller::showSourceChoice() {
    const bool desktop = m_source.kind == Source::Kind::Desktop;
    ui->desktopRadio->setChecked(desktop);
    ui->filesRadio->setChecked(!desktop);
    ui->pathField->setText(desktop ? QString() : m_source.paths.join(QLatin1String(", ")));
}

void Controller::showReading() {
    m_people.clear();
    m_loadedOk = false;
    m_loadError.clear();
    m_warnings.clear();
    ui->summaryLabel->setText(tr("Reading %1…").arg(m_source.description()));
    ui->exportButton->setEnabled(false);
    ui->exportAction->setEnabled(false);
}

void Controller::reload() {
    m_firstReadPending = false;
    // Incremented before the thread starts, so any result still on its way from an older read
    // carries a smaller number and loadFinished drops it.
    const quint64 generation = ++m_generation;
    showReading();
    if (m_thread) {
        // The earlier read finishes on its own; its result is ignored by generation.
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        m_thread = nullptr;
    }
    // The result is shared by the worker lambda and the finished handler, so it stays alive
    // whichever ends last; the source and timeout are copied so the worker never touches the
    // controller's members.
    auto result = std::make_shared<LoadResult>();
    const Source source = m_source;
    const int timeout = m_desktopTimeoutMs;
    QThread* thread = QThread::create([result, source, timeout] { *result = loadSource(source, timeout); });
    m_thread = thread;
    // finished is emitted on the worker thread, but the handler has this as its context, so it
    // runs on the controller's thread, where the widgets may be touched.
    connect(thread, &QThread::finished, this, [this, thread, result, generation] {
        if (thread != m_thread)
            return;
        m_thread = nullptr;
        thread->deleteLater();
        loadFinished(*result, generation);
    });
    thread->start();
}

void Controller::loadFinished(const LoadResult& result, quint64 generation) {
    if (generation != m_generation)
        return;
    m_loadedOk = result.ok;
    m_loadError = result.error;
    m_warnings = result.warnings;
    m_people = result.people;
    showSummary();
    ui->exportButton->setEnabled(m_loadedOk);
    ui->exportAction->setEnabled(m_loadedOk);
    // Emitted after each read that was not superseded, whether or not it succeeded.
    Q_EMIT loaded();
}

void Controller::showSummary() {
    // A failed read shows only its error text, without counts or warnings.
    if (!m_loadedOk) {
        ui->summaryLabel->setText(m_loadError);
        return;
    }
    const Summary s = summarize(m_people);
    // Singular and plural are chosen per count, so 2 people with 1 address read "2 people, 1
    // e-mail address"; each warning then goes on a line of its own.
    QString text = (s.people == 1 ? tr("1 person") : tr("%1 people").arg(s.people)) + QStringLiteral(", ") +
                   (s.addresses == 1 ? tr("1 e-mail address") : tr("%1 e-mail addresses").arg(s.addresses));
    for (const QString& w : m_warnings)
        text += QLatin1Char('\n') + w;
    ui->summaryLabel->setText(text);
}

void Controller::chooseFile() {
    platform::FilePanel panel;
    panel.title = tr("Choose a vCard File");
    panel.directory = QDir::homePath();
    panel.fileTypes = {QStringLiteral("vcf"), QStringLiteral("vcard")};
    panel.parent = this;
    const auto path = platform::Services::panels().openPath(panel);
    if (path)
        setSource(Source::vcard({*path}));
    else
        showSourceChoice();
}

void Controller::chooseFolder() {
    platform::FilePanel panel;
    panel.title = tr("Choose a Folder of vCards");
    panel.directory = QDir::homePath();
    panel.parent = this;
    const auto path = platform::Services::panels().folderPath(panel);
    if (path)
        setSource(Source::vcard({*path}));
    else
        showSourceChoice();
}

void Controller::useDesktop() {
    // Choosing the desktop again while it is already the source starts no new read.
    if (m_source.kind != Source::Kind::Desktop)
        setSource(Source::desktop());
}

void Controller::saveSettings() {
    // The ordering is stored as the integer value of the constant, the encoding by its name, and
    // the paths only for a vCard source; the desktop stores an empty list.
    m_prefs.setValue(prefs::kNameOrdering,
                     ui->orderCombo->currentIndex() == 1 ? int(kABLastNameFirst) : int(kABFirstNameFirst));
    m_prefs.setValue(prefs::kEncoding, encodingName(encoding()));
    m_prefs.setValue(prefs::kSourcePaths,
                     m_source.kind == Source::Kind::VCard ? m_source.paths : QStringList());
    // Writes the preferences out right away instead of waiting.
    m_prefs.sync();
}

NameOrdering Controller::nameOrdering() const {
    NameOrdering book;
    book.defaultOrdering = ui->orderCombo->currentIndex() == 1 ? kABLastNameFirst : kABFirstNameFirst;
    return book;
}

TextEncoding Controller::encoding() const {
    return ui->encodingCombo->currentIndex() == 1 ? TextEncoding::Utf8 : TextEncoding::Latin1;
}

void Controller::exportAddressBook() {
    // Nothing is exported until a read has succeeded.
    if (!m_loadedOk)
        return;
    // The save panel suggests contacts.csv in the home folder; a cancelled panel gives no path and
    // savePanelDidEnd does nothing.
    savePanelDidEnd(platform::askSavePath(this, tr("Export"), QStringLiteral("contacts.csv"),
                                          QStringLiteral("csv"), QDir::homePath()));
}

void Controller::savePanelDidEnd(const std::optional<QString>& path) {
    if (path)
        exportAddressBookToFile(*path);
}

bool Controller::exportAddressBookToFile(const QString& path) {
    // The file is written from the people of the last successful read with the current combo
    // choices, not with the stored preferences.
    const platform::WriteResult written =
        carddrop::exportAddressBookToFile(path, m_people, nameOrdering(), encoding());
    if (written.ok)
        return true;
    qWarning("Carddrop: the contacts file %s could not be written: %s", qPrintable(path),
             qPrintable(written.error));
    platform::Alert alert;
    alert.title = tr("The contacts could not be exported.");
    // An empty error from the writer falls back to a message naming the file.
    alert.message =
        written.error.isEmpty() ? tr("The file “%1” could not be written.").arg(path) : written.error;
    alert.style = platform::Alert::Style::Critical;
    alert.sheet = true;
    alert.parent = this;
    platform::Services::alerts().runAlert(alert);
    return false;
}

QByteArray Controller::csvFormatAddressBook() const {
    // Produces the same CSV bytes in memory, with the current ordering and encoding, without
    // writing a file.
    return csvFormatDatabaseForPersonEnumerator(m_people, nameOrdering(), encoding());
}

} // namespace carddrop
