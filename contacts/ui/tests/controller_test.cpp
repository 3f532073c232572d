// The window's wiring: the source, the summary, the settings and the Export command with its
// sheet, answered by the scripted panels and alerts.
#include "contacts/ui/controller.h"

#include "contacts/core/exportfile.h"

#include "platform/fakes/fakes.h"
#include "platform/preferences.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace carddrop;

// Each case makes its own Controller with fresh ScopedFakes and an in-memory preferences store, so
// queued panel answers, shown alerts and saved settings never carry from one case to the next;
// only the vCard file written once in initTestCase is shared.
class ControllerTest : public QObject {
    Q_OBJECT

private:
    // Lives for the whole run, so book.vcf and every exported file sit in one folder that is
    // removed at the end.
    QTemporaryDir dir;
    QString bookPath;

    // Returns at once when no read is under way, because the loaded signal would then never come
    // and the spy would time out; otherwise it waits up to 30 seconds for the next emission.
    static bool waitLoaded(Controller& c) {
        if (!c.isLoading())
            return true;
        QSignalSpy spy(&c, &Controller::loaded);
        return spy.wait(30000);
    }
    // A missing or unreadable file gives an empty array, which then fails the byte comparison
    // rather than stopping the case.
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void initTestCase() {
        bookPath = dir.filePath("book.vcf");
        QFile f(bookPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three cards: Jane with two addresses, Zoë with only a structured name and one address,
        // and Nobody with no address at all, so the summary counts 3 people but 2 + 1 + 0 = 3
        // addresses.
        f.write(
            "BEGIN:VCARD\nVERSION:3.0\nN:Doe;Jane\nFN:Jane Doe\nEMAIL:jane@x.org\nEMAIL:jd@x.org\nEND:VCARD\n"
            "BEGIN:VCARD\nVERSION:3.0\nN:Müller;Zoë\nEMAIL:zoe@x.org\nEND:VCARD\n"
            "BEGIN:VCARD\nVERSION:3.0\nFN:Nobody\nEND:VCARD\n");
    }

    void exportWritesTheChosenFile() {
        platform::fakes::ScopedFakes fakes;
        auto prefs = platform::PreferencesStore::inMemory();
        // Naming a path on the command line makes the vCard files the source, which the checked
        // filesRadio confirms.
        Controller c(*prefs, {bookPath});
        QVERIFY(waitLoaded(c));
        auto* summary = c.findChild<QLabel*>("summaryLabel");
        QCOMPARE(summary->text(), QStringLiteral("3 people, 3 e-mail addresses"));
        QVERIFY(c.findChild<QRadioButton*>("filesRadio")->isChecked());

        const QString out = dir.filePath("contacts.csv");
        // The fake panel hands out queued answers in order; this one is taken as the path the user
        // picked in the sheet.
        fakes.panels.answers.push_back(out);
        auto* exportButton = c.findChild<QPushButton*>("exportButton");
        QVERIFY(exportButton->isEnabled());
        // The file is read back right after the click, so the fake sheet must answer and the
        // export finish before the click returns.
        QTest::mouseClick(exportButton, Qt::LeftButton);

        QCOMPARE(fakes.panels.shown.size(), size_t(1));
        const platform::FilePanel& sheet = fakes.panels.shown.front();
        QCOMPARE(sheet.directory, QDir::homePath());
        QCOMPARE(sheet.suggestedName, QStringLiteral("contacts.csv"));
        QVERIFY(sheet.sheet);
        QCOMPARE(sheet.parent, &c);
        // One row per address: Jane appears twice, Zoë once with a name built from her N parts,
        // and Nobody not at all because he has no address.
        QCOMPARE(read(out), QByteArray("Name,E-mail Address\nJane Doe,jane@x.org\nJane Doe,jd@x.org\n"
                                       "Zo\xEB M\xFCller,zoe@x.org\n"));
        QVERIFY(fakes.alerts.shown.empty());
    }

    void cancellingTheSheetWritesNothing() {
        platform::fakes::ScopedFakes fakes;
        auto prefs = platform::PreferencesStore::inMemory();
        Controller c(*prefs, {bookPath});
        QVERIFY(waitLoaded(c));
        c.exportAddressBook(); // no answer queued: the user cancels
        QCOMPARE(fakes.panels.shown.size(), size_t(1));
        // The sheet proposes this path in the home folder, so this is where a wrongly written
        // cancel would land.
        QVERIFY(!QFile::exists(QDir::home().filePath("contacts.csv")));
        QVERIFY(fakes.alerts.shown.empty());
    }

    void aFailedWriteIsShownWithItsReason() {
        platform::fakes::ScopedFakes fakes;
        auto prefs = platform::PreferencesStore::inMemory();
        Controller c(*prefs, {bookPath});
        QVERIFY(waitLoaded(c));
        // The parent folder does not exist, so the write cannot be made; the call returns false
        // and one alert is parented to the window.
        QVERIFY(!c.exportAddressBookToFile(dir.filePath("missing-folder/contacts.csv")));
        QCOMPARE(fakes.alerts.shown.size(), size_t(1));
        const platform::Alert& alert = fakes.alerts.shown.front();
        QCOMPARE(alert.title, QStringLiteral("The contacts could not be exported."));
        QVERIFY(!alert.message.isEmpty());
        QCOMPARE(alert.parent, &c);
    }

    // The preferences are checked only after the inner window is destroyed, so the checks hold
    // whether settings are saved on each change or when the window goes.
    void settingsShapeTheFileAndAreKept() {
        platform::fakes::ScopedFakes fakes;
        auto prefs = platform::PreferencesStore::inMemory();
        {
            Controller c(*prefs, {bookPath});
            QVERIFY(waitLoaded(c));
            // Index 1 of orderCombo is stored as kABLastNameFirst and index 1 of encodingCombo as
            // "utf8", as the preference checks below show.
            c.findChild<QComboBox*>("orderCombo")->setCurrentIndex(1);
            c.findChild<QComboBox*>("encodingCombo")->setCurrentIndex(1);
            // Jane comes out as "Doe Jane" although her FN is "Jane Doe", so under this ordering
            // names are made from the N parts.
            QCOMPARE(
                c.csvFormatAddressBook(),
                QByteArray(
                    "Name,E-mail Address\nDoe Jane,jane@x.org\nDoe Jane,jd@x.org\nMüller Zoë,zoe@x.org\n"));
        }
        QCOMPARE(prefs->intValue(prefs::kNameOrdering), int(kABLastNameFirst));
        QCOMPARE(prefs->stringValue(prefs::kEncoding), QStringLiteral("utf8"));
        QCOMPARE(prefs->value(prefs::kSourcePaths).toStringList(), QStringList{bookPath});

        // The next window starts from them, and reads the source last used.
        Controller again(*prefs);
        QVERIFY(waitLoaded(again));
        QCOMPARE(again.findChild<QComboBox*>("orderCombo")->currentIndex(), 1);
        QCOMPARE(again.findChild<QComboBox*>("encodingCombo")->currentIndex(), 1);
        QCOMPARE(again.source().paths, QStringList{bookPath});
        QCOMPARE(int(again.people().size()), 3);
    }

    void choosingSources() {
        platform::fakes::ScopedFakes fakes;
        auto prefs = platform::PreferencesStore::inMemory();
        Controller c(*prefs, {bookPath});
        QVERIFY(waitLoaded(c));

        // A folder chosen in the panel becomes the source.
        fakes.panels.answers.push_back(dir.path());
        QTest::mouseClick(c.findChild<QPushButton*>("chooseFolderButton"), Qt::LeftButton);
        QVERIFY(waitLoaded(c));
        QCOMPARE(c.source().paths, QStringList{dir.path()});
        QVERIFY(c.findChild<QLabel*>("summaryLabel")->text().startsWith("3 people"));

        // A source that cannot be read shows why, and there is nothing to export.
        c.setSource(Source::vcard({dir.filePath("gone.vcf")}));
        QVERIFY(waitLoaded(c));
        QVERIFY(c.findChild<QLabel*>("summaryLabel")->text().contains("gone.vcf"));
        QVERIFY(!c.findChild<QPushButton*>("exportButton")->isEnabled());
        // The button is disabled after the failed read, and calling the command directly shows no
        // sheet either, leaving only the folder panel counted.
        c.exportAddressBook();
        QCOMPARE(fakes.panels.shown.size(), size_t(1)); // only the folder panel

        // Cancelling the file panel keeps the source.
        QTest::mouseClick(c.findChild<QPushButton*>("chooseFileButton"), Qt::LeftButton);
        QCOMPARE(c.source().paths, QStringList{dir.filePath("gone.vcf")});
        QVERIFY(c.findChild<QRadioButton*>("filesRadio")->isChecked());
    }

    void theDesktopBooksWithoutAServiceSayWhy() {
        platform::fakes::ScopedFakes fakes;
        auto prefs = platform::PreferencesStore::inMemory();
        // Set before the window is made, because with no paths and empty preferences the first
        // read goes to the desktop's books over this bus; the 5000 ms timeout bounds how long that
        // read may take.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/carddrop-test-bus");
        Controller c(*prefs, {}, nullptr, 5000);
        QVERIFY(c.findChild<QRadioButton*>("desktopRadio")->isChecked());
        QVERIFY(waitLoaded(c));
        // Unset only after the read ends, since the read runs off the window's thread.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QVERIFY(c.findChild<QLabel*>("summaryLabel")->text().contains("address books cannot be read"));
        QVERIFY(!c.findChild<QPushButton*>("exportButton")->isEnabled());
    }
};

QTEST_MAIN(ControllerTest)
#include "controller_test.moc"
