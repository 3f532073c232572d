// Lorestash's windows, offscreen: the browse filter, the enable rules, the post workflows with
// their questions, the template editor, printing and restoring a backup, driven through the
// windows' own controls.
#include "knowledge/core/xmlfile.h"
#include "knowledge/ui/backupssheet.h"
#include "knowledge/ui/browsewindow.h"
#include "knowledge/ui/entrywindow.h"
#include "knowledge/ui/helpwindow.h"
#include "knowledge/ui/lorpostcontroller.h"
#include "knowledge/ui/templatesheet.h"
#include "knowledge/ui/templatewindow.h"
#include "knowledge/ui/viewwindow.h"
#include "platform/fakes/fakes.h"
#include "platform/preferences.h"
#include "ui_backupssheet.h"
#include "ui_browsewindow.h"
#include "ui_entrywindow.h"
#include "ui_templatesheet.h"
#include "ui_templatewindow.h"
#include "ui_viewwindow.h"

#include <QFile>
#include <QLabel>
#include <QPdfDocument>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using namespace lorestash;

namespace {

// Alerts that let the test look at the windows while a question is open.
class WatchingAlerts : public platform::fakes::FakeAlerts {
public:
    // When set, this runs before each question is answered, so a test can look at the windows
    // while the question is still open; init clears it between tests.
    std::function<void()> during;
    // Runs the hook first and then lets the fake pick its answer and record the alert as usual, so
    // counts and answers behave exactly as with the plain fake.
    int runAlert(const platform::Alert& alert) override {
        if (during)
            during();
        return FakeAlerts::runAlert(alert);
    }
};

// Reads a whole file; a missing or unreadable file gives an empty array, so a comparison fails
// instead of the test stopping.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Each test gets a fresh controller on an empty knowledge base in its own temporary folder, with
// in-memory preferences and the watching alerts installed (see init); nothing carries over between
// tests.
class LorestashWindowsTest : public QObject {
    Q_OBJECT
    platform::fakes::ScopedFakes fakes;
    // Installed as the alert service in init and swapped back to the fakes' own alerts in cleanup;
    // since the object lives across all tests, init resets its shown list, answers, beeps and
    // hook.
    WatchingAlerts alerts;
    std::unique_ptr<platform::PreferencesStore> prefs;
    std::unique_ptr<QTemporaryDir> dir;
    // Reset in cleanup, and in the damaged-base test to let go of the folder before its file is
    // changed.
    std::unique_ptr<LorpostController> c;

    // Shortcuts to the controller's windows' form fields; they are only valid while c holds a
    // controller.
    Ui::BrowseWindow& b() { return c->browseWindow()->ui(); }
    Ui::EntryWindow& e() { return c->entryWindow()->ui(); }
    Ui::ViewWindow& v() { return c->viewWindow()->ui(); }
    QString path(const QString& rest) const { return dir->filePath(rest); }

    // Makes a controller on the current folder and preferences; called again on the same folder,
    // the new controller loads whatever the earlier one left there.
    void open() {
        c = std::make_unique<LorpostController>(*prefs, dir->path());
        c->start();
    }
    // Publishes through the entry window as a user does.
    void publish(const QString& category, const QString& topic, const QString& body,
                 const QString& version = {}) {
        c->addPost();
        e().categoryField->setEditText(category);
        e().topicField->setEditText(topic);
        e().versionField->setText(version);
        e().entryField->setPlainText(body);
        // The click goes through the same path a user's click takes, so the publishing rules
        // apply: a refused post beeps and leaves the entry window open.
        QTest::mouseClick(e().addPostPublishButton, Qt::LeftButton);
    }
    // Reads column 0 of the browse table's model row by row, so the result reflects the current
    // filter and the table's current order.
    QStringList shownTopics() {
        QStringList topics;
        for (int row = 0; row < b().browsTableView->model()->rowCount(); ++row)
            topics << b().browsTableView->model()->index(row, 0).data().toString();
        return topics;
    }
    void selectRow(int row) { b().browsTableView->selectRow(row); }

private Q_SLOTS:
    // The alert fake is a member that outlives each test, so every part of it is cleared before
    // the new controller can show a question.
    void init() {
        platform::Services::setAlerts(&alerts);
        alerts.shown.clear();
        alerts.answers.clear();
        alerts.beeps = 0;
        alerts.during = nullptr;
        fakes.panels.answers.clear();
        // Fresh preferences and a fresh temporary folder, so no test sees another test's posts,
        // templates or backups.
        prefs = platform::PreferencesStore::inMemory();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        open();
    }
    void cleanup() {
        // The controller goes first so that anything it posts for deferred deletion is flushed now
        // rather than leaking into the next test.
        c.reset();
        // The guide's page renderer ends its thread with deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Puts the fakes' own alerts back so nothing keeps pointing at the watching alerts between
        // tests.
        platform::Services::setAlerts(&fakes.alerts);
    }

    void filtersByCategoryAndTypedSearchText() {
        publish("Tools", "grep", "find text", "3.7");
        publish("Tools", "sed", "edit streams");
        publish("tools", "awk", "grep-like columns");
        publish("Notes", "Groceries", "milk");
        QCOMPARE(shownTopics(), QStringList({"grep", "sed", "awk", "Groceries"}));
        // Categories are told apart by case: "Tools", "tools" and "Notes" make 3 categories for
        // the 4 posts.
        QCOMPARE(b().browsInfoTextField->text(),
                 QStringLiteral("4 of 4 Posts  -  3 Categories  -  0 Files  -  0 URLs"));

        // The search matches in any case and looks at the body too: "GR" catches grep, Groceries
        // and awk through its body "grep-like", but not sed.
        QTest::keyClicks(b().SearchField, "GR");
        QCOMPARE(shownTopics(), QStringList({"grep", "awk", "Groceries"}));
        // "GRe" drops Groceries, whose topic continues "Groc", and keeps grep and awk; backspace
        // brings back the three-post list.
        QTest::keyClick(b().SearchField, 'e');
        QCOMPARE(shownTopics(), QStringList({"grep", "awk"}));
        QTest::keyClick(b().SearchField, Qt::Key_Backspace);
        QCOMPARE(shownTopics(), QStringList({"grep", "awk", "Groceries"}));

        // The category table keeps the search; the popup empties it.
        const int toolsRow = int(c->knowledgeBase().categoryRows().indexOf("Tools"));
        // With the search "GR" still in force, choosing Tools in the category table leaves only
        // grep, since awk is filed under "tools"; the info line becomes 1 of 4.
        b().categoryTableView->setCurrentIndex(b().categoryTableView->model()->index(toolsRow, 0));
        QCOMPARE(shownTopics(), QStringList({"grep"}));
        QCOMPARE(b().browsInfoTextField->text(),
                 QStringLiteral("1 of 4 Posts  -  3 Categories  -  0 Files  -  0 URLs"));
        b().categoryPopupButton->setCurrentIndex(b().categoryPopupButton->findText("tools"));
        // setCurrentIndex alone does not emit activated, so the signal is sent by hand; with the
        // search emptied, only awk, the one post under "tools", is shown.
        Q_EMIT b().categoryPopupButton->activated(b().categoryPopupButton->currentIndex());
        QCOMPARE(b().SearchField->text(), QString());
        QCOMPARE(shownTopics(), QStringList({"awk"}));
    }

    void controlsFollowTheOpenWindows() {
        publish("C", "one", "body");
        QVERIFY(b().addPushButton->isEnabled());
        // An open entry window turns off adding, the editor and the New Post action, while viewing
        // stays available.
        c->addPost();
        QVERIFY(!b().addPushButton->isEnabled());
        QVERIFY(!b().editorPushButton->isEnabled());
        QVERIFY(!b().actionNewPost->isEnabled());
        QVERIFY(b().viewPushButton->isEnabled());
        c->cancelEntry();
        QVERIFY(b().addPushButton->isEnabled());

        selectRow(0);
        // The view window needs a selected row, hence selectRow(0) before the click.
        QTest::mouseClick(b().viewPushButton, Qt::LeftButton);
        QVERIFY(c->viewWindow()->isVisible());
        for (QWidget* w :
             {static_cast<QWidget*>(b().removePushButton), static_cast<QWidget*>(b().viewPushButton),
              static_cast<QWidget*>(b().SearchField), static_cast<QWidget*>(b().categoryPopupButton),
              static_cast<QWidget*>(b().editorPushButton)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(b().addPushButton->isEnabled());
        // Closing the view turns viewing and searching back on.
        c->cancelView();
        QVERIFY(b().viewPushButton->isEnabled() && b().SearchField->isEnabled());

        // The template editor being open turns the editor button off until newTemplateDone.
        c->newTemplate();
        QVERIFY(!b().editorPushButton->isEnabled());
        c->newTemplateDone();
        QVERIFY(b().editorPushButton->isEnabled());

        // While the remove question is open, four buttons are off; afterwards they are on.
        bool offDuringQuestion = false;
        // Samples the four buttons from inside the question, the only moment at which they are
        // meant to be off.
        alerts.during = [&] {
            offDuringQuestion = !b().removePushButton->isEnabled() && !b().viewPushButton->isEnabled() &&
                                !b().editorPushButton->isEnabled() && !b().addPushButton->isEnabled();
        };
        alerts.answers = {1}; // Cancel
        c->removePost();
        QVERIFY(offDuringQuestion);
        QVERIFY(b().removePushButton->isEnabled() && b().addPushButton->isEnabled());
        // The Cancel answer left the one post in place.
        QCOMPARE(c->knowledgeBase().postCollection().getCollectionSize(), 1);
    }

    void publishingWithATemplateAndAnAttachment() {
        // A template added straight to the knowledge base appears in the entry window's popup and
        // is the one selected.
        QVERIFY(c->knowledgeBase().addTemplate("Steps", "Steps:").done());
        const QString source = path("Manual.PDF");
        QFile f(source);
        // Writes a small file beginning with a PDF signature; its upper-case suffix has to come
        // through unchanged into the post's file name.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("%PDF-manual") > 0);
        f.close();

        c->addPost();
        QVERIFY(e().templatePopup->isEnabled());
        QCOMPARE(e().templatePopup->currentText(), QStringLiteral("Steps"));
        e().categoryField->setEditText("Docs");
        e().topicField->setEditText("Manual");
        e().entryField->setPlainText("Intro");
        // Inserting the template puts its contents after the existing body with no separator:
        // "Intro" plus "Steps:" gives "IntroSteps:".
        QTest::mouseClick(e().addTemplateButton, Qt::LeftButton);
        QCOMPARE(e().entryField->toPlainText(), QStringLiteral("IntroSteps:"));
        // The fake file panel returns this path; the field then shows only the file name and the
        // button switches to Remove.
        fakes.panels.answers = {source};
        QTest::mouseClick(e().addFileButton, Qt::LeftButton);
        QCOMPARE(e().fileField->text(), QStringLiteral("Manual.PDF"));
        QCOMPARE(e().addFileButton->text(), QStringLiteral("Remove"));

        // Refused input beeps and changes nothing.
        e().categoryField->setEditText("ALL");
        // "ALL" as a category is refused, so the click beeps once and the entry window stays up
        // with its input.
        QTest::mouseClick(e().addPostPublishButton, Qt::LeftButton);
        QCOMPARE(alerts.beeps, 1);
        QVERIFY(c->entryWindow()->isVisible());
        e().categoryField->setEditText("Docs");
        QTest::mouseClick(e().addPostPublishButton, Qt::LeftButton);
        QVERIFY(!c->entryWindow()->isVisible());
        QCOMPARE(e().categoryField->currentText(), QStringLiteral("Docs")); // kept for the next post
        // After publishing, the body is emptied while the category stays for the next post.
        QCOMPARE(e().entryField->toPlainText(), QString());

        // The base holds this single post; its fields are category, topic, two empty fields, the
        // file name and the body, in that order.
        const Lorpost* post = c->knowledgeBase().postCollection().begin()->get();
        QCOMPARE(post->fields(), (PostFields{"Docs", "Manual", "", "", "Manual.PDF", "IntroSteps:"}));
        // The attachment was copied into the knowledge base: the stored file holds the source
        // file's bytes.
        QCOMPARE(fileBytes(c->knowledgeBase().attachmentPath(*post)), QByteArray("%PDF-manual"));
        // Counts of one read singular ("1 Post", "1 Category", "1 File") while a count of zero
        // stays plural ("0 URLs").
        QCOMPARE(b().browsInfoTextField->text(),
                 QStringLiteral("1 of 1 Post  -  1 Category  -  1 File  -  0 URLs"));
    }

    void closingAFilledEntryWindowAsks() {
        c->addPost();
        e().categoryField->setEditText("C");
        e().topicField->setEditText("T");
        e().entryField->setPlainText("body");
        // Answer 0 is Publish: closing the window asks once, and this answer publishes the post
        // before the window goes.
        alerts.answers = {0}; // Publish
        c->entryWindow()->close();
        QCOMPARE(alerts.shown.size(), size_t(1));
        QCOMPARE(alerts.shown[0].title, QStringLiteral("Warning!"));
        QCOMPARE(alerts.shown[0].message,
                 QStringLiteral("The post is ready for publishing!\nDo you want to publish the post?"));
        QVERIFY(!c->entryWindow()->isVisible());
        QCOMPARE(c->knowledgeBase().postCollection().getCollectionSize(), 1);

        // Without a body the window closes at once and the input is dropped.
        c->addPost();
        // Only a topic is typed; closing shows no new question, so the shown list stays at one and
        // no post is added.
        e().topicField->setEditText("T2");
        c->entryWindow()->close();
        QCOMPARE(alerts.shown.size(), size_t(1));
        QCOMPARE(c->knowledgeBase().postCollection().getCollectionSize(), 1);
    }

    void updateAndRemoveWithTheirQuestions() {
        publish("C", "first", "one");
        publish("C", "second", "two");
        // The second post's identifier is kept to prove that an update leaves it unchanged.
        const QString id = c->knowledgeBase().postCollection().begin()[1]->identifier();
        selectRow(1);
        c->viewPost();
        QCOMPARE(v().vtopicField->currentText(), QStringLiteral("second"));
        QCOMPARE(c->viewWindow()->windowTitle(), QStringLiteral("View Post"));
        // In view mode the fields are off; the Edit button switches the window to edit mode, with
        // the title "Edit Post" and the button reading Update.
        QVERIFY(!v().vversionField->isEnabled());
        QTest::mouseClick(v().vEditButton, Qt::LeftButton);
        QCOMPARE(c->viewWindow()->windowTitle(), QStringLiteral("Edit Post"));
        QCOMPARE(v().vEditButton->text(), QStringLiteral("Update"));
        v().ventryField->setPlainText("two, edited");

        // Closing in edit mode asks; "Update" saves.
        alerts.answers = {0};
        // Closing in edit mode goes through the update question rather than closing at once.
        c->viewWindow()->close();
        QCOMPARE(alerts.shown.back().message,
                 QStringLiteral("You choose to edit!\nDo you want to update the post?"));
        QVERIFY(!c->viewWindow()->isVisible());
        const Lorpost* updated = c->knowledgeBase().postCollection().begin()[1].get();
        QCOMPARE(updated->getEntry(), QStringLiteral("two, edited"));
        QCOMPARE(updated->identifier(), id);

        // An update with a URL of two blanks is refused with a beep.
        selectRow(1);
        c->viewPost();
        // The first editLorpost call enters edit mode; the second tries the update, which the
        // blank URL turns down with a beep while the window stays open.
        c->editLorpost();
        v().vurlField->setText("  ");
        const int beeps = alerts.beeps;
        c->editLorpost();
        QCOMPARE(alerts.beeps, beeps + 1);
        QVERIFY(c->viewWindow()->isVisible());
        alerts.answers = {1}; // Cancel: nothing saved
        // Cancelling the view with answer 1 drops the edit, so the stored URL stays empty.
        c->cancelView();
        QCOMPARE(c->knowledgeBase().postCollection().begin()[1]->getURL(), QString());

        // Removing asks, and "Remove" removes.
        selectRow(0);
        alerts.answers = {0};
        // Row 0 is "first"; answer 0 confirms, leaving only "second" in the table.
        QTest::mouseClick(b().removePushButton, Qt::LeftButton);
        QCOMPARE(alerts.shown.back().message,
                 QStringLiteral("Are you sure you want to remove the selected post?"));
        QCOMPARE(shownTopics(), QStringList({"second"}));
        // Without a selection: a beep.
        b().browsTableView->clearSelection();
        const int before = alerts.beeps;
        // With nothing selected, removing asks nothing and only beeps.
        c->removePost();
        QCOMPARE(alerts.beeps, before + 1);
    }

    void templateEditorRefusals() {
        c->newTemplate();
        auto& t = c->templateWindow()->ui();
        auto& s = c->templateSheet()->ui();
        // Opens the sheet with Add, fills name and contents and clicks the sheet's button; a
        // template that is accepted closes the sheet.
        const auto add = [&](const QString& name, const QString& contents) {
            QTest::mouseClick(t.templateButtonAdd, Qt::LeftButton);
            s.templateName->setText(name);
            s.templateContents->setPlainText(contents);
            QTest::mouseClick(s.templateAddButton, Qt::LeftButton);
        };
        add("Bug", "Seen:");
        QVERIFY(!c->templateSheet()->isVisible());
        const struct {
            const char* name;
            const char* contents;
        } refused[] = {{"", "x"}, {"   ", "x"}, {"New", "  "}, {"Bug", "again"}};
        for (const auto& r : refused) {
            const int beeps = alerts.beeps;
            add(r.name, r.contents);
            QVERIFY2(alerts.beeps == beeps + 1, r.name);
            QVERIFY2(c->templateSheet()->isVisible(), r.name); // the sheet stays open
            // Closes the sheet after each refusal so the next case starts from Add again.
            c->cancelTemplate();
        }
        // Names differ by case, so "bug" is a new template, and the entry window's popup now lists
        // both.
        add("bug", "lower case is another name");
        QCOMPARE(c->templateNames(), QStringList({"Bug", "bug"}));
        QCOMPARE(e().templatePopup->count(), 2);

        // Editing keeps the name; blank contents are refused.
        t.templateTableView->selectRow(0);
        // Edit mode on row 0 ("Bug") makes the name read-only and the button read Update; a single
        // space as contents is refused and the sheet stays open.
        c->templateEditEdit();
        QVERIFY(s.templateName->isReadOnly());
        QCOMPARE(s.templateAddButton->text(), QStringLiteral("Update"));
        s.templateContents->setPlainText(" ");
        QTest::mouseClick(s.templateAddButton, Qt::LeftButton);
        QVERIFY(c->templateSheet()->isVisible());
        s.templateContents->setPlainText("Seen:\nExpected:");
        QTest::mouseClick(s.templateAddButton, Qt::LeftButton);
        QCOMPARE(c->knowledgeBase().templateStore().getMallWithName("Bug")->getContents(),
                 QStringLiteral("Seen:\nExpected:"));

        alerts.answers = {0};
        // Row 1 is "bug"; answer 0 confirms its removal, leaving only "Bug".
        t.templateTableView->selectRow(1);
        QTest::mouseClick(t.templateButtonRemove, Qt::LeftButton);
        QCOMPARE(alerts.shown.back().message,
                 QStringLiteral("Are you sure you want to remove the selected template?"));
        QCOMPARE(c->templateNames(), QStringList({"Bug"}));
    }

    void printingAPostToAPdfFile() {
        publish("Tools", "grep", "find text");
        QPrinter printer;
        // With no row selected the call returns false and prints nothing.
        QVERIFY(!c->printSelectedPost(printer)); // nothing selected
        selectRow(0);
        // PDF output to a file lets the test check the result by its first bytes.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path("post.pdf"));
        QVERIFY(c->printSelectedPost(printer));
        QVERIFY(fileBytes(path("post.pdf")).startsWith("%PDF"));
        // The post is printed with 72-point margins on every side, one inch each.
        QCOMPARE(printer.pageLayout().margins(QPageLayout::Point), QMarginsF(72, 72, 72, 72));
    }

    void restoringABackup() {
        publish("C", "one", "b");
        publish("C", "two", "b");
        publish("C", "three", "b");
        // After three publishes the sheet lists two backups.
        c->restoreFromBackup();
        auto& k = c->backupsSheet()->ui();
        QVERIFY(c->backupsSheet()->isVisible());
        QCOMPARE(k.backupsList->count(), 2);
        k.backupsList->setCurrentRow(1); // the oldest: one post
        alerts.answers = {0};
        // Answer 0 confirms the restore; the sheet closes and the browse table shows the single
        // restored post.
        QTest::mouseClick(k.restoreBackupButton, Qt::LeftButton);
        QVERIFY(!c->backupsSheet()->isVisible());
        QCOMPARE(shownTopics(), QStringList({"one"}));
        QCOMPARE(c->knowledgeBase().backups().size(), 3); // the replaced one is kept
    }

    void theGuideIsAPdfReadInsideTheProgram() {
        c->goToHelp();
        QVERIFY(c->helpWindow()->isVisible());
        // The viewer's parts are found by objectName, so renaming them in the help window breaks
        // this test.
        QPdfDocument* guide = c->helpWindow()->findChild<QPdfDocument*>("guideDocument");
        QVERIFY(guide);
        QCOMPARE(guide->status(), QPdfDocument::Status::Ready);
        QVERIFY(guide->pageCount() >= 2);
        // Every page is shown, and says its text to a screen reader.
        const auto pages = c->helpWindow()->findChild<QWidget*>("guidePages")->findChildren<QLabel*>();
        QCOMPARE(pages.size(), guide->pageCount());
        QVERIFY(pages[0]->accessibleDescription().contains("Where your posts are kept"));
        // The first page holds text: many pixels that are not white.
        const QImage page = guide->render(0, QSize(400, 566));
        int ink = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                ink += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY2(ink > 2000, qPrintable(QString::number(ink)));
        // The same file opens in the desktop's viewer.
        QTest::mouseClick(c->helpWindow()->findChild<QPushButton*>("openGuideButton"), Qt::LeftButton);
        // The fake workspace records each file it is asked to open; the guide's path is the only
        // one.
        QCOMPARE(fakes.workspace.openedFiles, QStringList(c->guidePath()));
        QVERIFY(fileBytes(c->guidePath()).startsWith("%PDF"));
    }

    void aDamagedKnowledgeBaseIsShownAndRecovered() {
        publish("C", "one", "b");
        publish("C", "two", "b");
        // The controller is dropped first so that no open knowledge base is left on the file while
        // its end is cut.
        c.reset();
        const QString file = path("Lorestash/Lorestash.xml");
        QByteArray bytes = fileBytes(file);
        // Cutting the last 40 bytes leaves the XML cut short, which the loader must report.
        bytes.chop(40);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        f.close();

        alerts.shown.clear();
        alerts.answers = {0, 0}; // Recover Readable Posts, then the report
        open();
        // The report and the recovery come after open returns, so QTRY keeps running the event
        // loop until they appear.
        QTRY_VERIFY(!alerts.shown.empty());
        QVERIFY(alerts.shown[0].message.contains("it is cut short"));
        // Only "one" is still readable; "two" went with the cut end of the file.
        QTRY_COMPARE(shownTopics(), QStringList({"one"}));
        QCOMPARE(alerts.shown.back().title, QStringLiteral("Recovered"));
    }
};

// QTEST_MAIN builds the QApplication that the windows need and runs every private slot above as a
// test.
QTEST_MAIN(LorestashWindowsTest)
#include "tst_lorestash.moc"
