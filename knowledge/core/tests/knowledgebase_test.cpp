/*
 * Exercises KnowledgeBase end to end against a real temporary folder, with fake platform services
 * and an in-memory preferences store. The fixture points the load and save path at that folder and
 * reloads, so every test starts with no posts. Tests then publish, edit, remove and search, and
 * check either what browseSource() shows, in its order, or what a fresh LorpostCollection reads
 * back from the saved XML file. Later tests cover templates, attachments, preferences, backups, a
 * damaged file, two instances sharing one folder under a file lock, and a search index checked
 * against a test of every post.
 */
#include "knowledge/core/knowledgebase.h"
#include "knowledge/core/tests/testutil.h"

#include "platform/fakes/fakes.h"
#include "platform/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lorestash;

namespace {

class KnowledgeBaseTest : public ::testing::Test {
protected:
    // The test stops at once if the temporary folder could not be made. The override is a folder
    // path ending in a slash, the same form the preference takes. reload() must follow it so the
    // knowledge base reads this empty folder rather than the preferred one.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        kb.setLoadAndSavePathOverride(dir.path() + QLatin1Char('/'));
        kb.reload();
    }
    // Joins a relative name onto the temporary folder; for example, "Lorestash/files" gives the
    // attachment folder under it.
    QString path(const QString& rest) const { return dir.path() + QLatin1Char('/') + rest; }
    // Publishes a post with empty version, URL and file; PostFields order is category, topic,
    // version, url, file, entry. A refusal or failure is recorded as a test failure with its
    // reason, and the returned post is whatever Result carries, which is null when a save fails.
    Lorpost* publish(const QString& category, const QString& topic,
                     const QString& body = QStringLiteral("b")) {
        const Result r = kb.publish({category, topic, {}, {}, {}, body});
        EXPECT_TRUE(r.done()) << r.reason.toStdString();
        return r.post;
    }
    // Gives the topics of the posts the browse table shows, in its order; search and category
    // filters are checked against this list.
    QStringList shownTopics() {
        QStringList topics;
        for (const Lorpost* p : kb.browseSource().posts())
            topics << p->getTopic();
        return topics;
    }
    // The posts as another run of the program reads them.
    LorpostCollection onDisk() const {
        LorpostCollection c;
        // The file sits in a Lorestash subfolder of the load and save path. Reading it directly
        // means a check passes only if the change reached disk, not just the in-memory collection.
        c.loadDataFromFile(path(QStringLiteral("Lorestash/Lorestash.xml")));
        return c;
    }

    platform::fakes::ScopedFakes fakes;
    std::unique_ptr<platform::PreferencesStore> prefs = platform::PreferencesStore::inMemory();
    QTemporaryDir dir;
    // Declared after the fakes, the preferences and the folder, so it is built after them and
    // destroyed before them; it is given the preferences store by reference.
    KnowledgeBase kb{*prefs};
};

} // namespace

// The category "Abc" alone does not make a post match, while topic and body match whatever their
// case. The stored search text is the field text lowered, so "Abc" becomes "abc", and matchCount()
// counts the two shown posts.
TEST_F(KnowledgeBaseTest, SearchLooksAtEverythingButTheCategory) {
    publish(QStringLiteral("Abc"), QStringLiteral("category only"));
    publish(QStringLiteral("Misc"), QStringLiteral("xABCx"));
    publish(QStringLiteral("Misc"), QStringLiteral("in body"), QStringLiteral("some abc here"));
    kb.setSearchFieldText(QStringLiteral("Abc"));
    EXPECT_EQ(kb.searchText(), QStringLiteral("abc"));
    EXPECT_EQ(shownTopics(), (QStringList{"xABCx", "in body"}));
    EXPECT_EQ(kb.matchCount(), 2);
}

TEST_F(KnowledgeBaseTest, CategoryFilterIsExactAndCombinesWithSearch) {
    // Only this post has an x in a searched field, its version "x1". "lacks it" has none, and the
    // "tools" post is left out because the category filter compares case-sensitively.
    Result r = kb.publish({"Tools", "has it", "x1", "", "", "b"});
    ASSERT_TRUE(r.done());
    publish(QStringLiteral("Tools"), QStringLiteral("lacks it"));
    publish(QStringLiteral("tools"), QStringLiteral("xx other case"));
    kb.chooseCategory(QStringLiteral("Tools"));
    kb.setSearchFieldText(QStringLiteral("x"));
    EXPECT_EQ(shownTopics(), QStringList{"has it"});
    // The category table keeps the search; the popup empties it.
    kb.selectCategoryRow(KnowledgeBase::kAll);
    // With All chosen through the table, the kept search "x" now also finds the post in the
    // lower-case category.
    EXPECT_EQ(shownTopics(), (QStringList{"has it", "xx other case"}));
    kb.chooseCategory(QStringLiteral("tools"));
    // Choosing a category through chooseCategory() clears the search, so every post of "tools"
    // shows.
    EXPECT_EQ(kb.searchText(), QString());
    EXPECT_EQ(shownTopics(), QStringList{"xx other case"});
}

TEST_F(KnowledgeBaseTest, TypingAndDeletingSearchTextShowsTheRightPosts) {
    for (const char* t : {"alpha", "alps", "beta", "alpine", "gamma"})
        publish(QStringLiteral("C"), QString::fromLatin1(t));
    // Each step is the whole field text after a keystroke, so the text grows, shrinks and changes
    // to a non-prefix such as "lp". The expected list is every topic holding the text, in
    // publishing order: "a" matches all five, "alph" only alpha, and emptying the field shows
    // every post again.
    const std::vector<std::pair<const char*, QStringList>> steps = {
        {"a", {"alpha", "alps", "beta", "alpine", "gamma"}},
        {"al", {"alpha", "alps", "alpine"}},
        {"alp", {"alpha", "alps", "alpine"}},
        {"alph", {"alpha"}},
        {"alp", {"alpha", "alps", "alpine"}},
        {"lp", {"alpha", "alps", "alpine"}},
        {"", {"alpha", "alps", "beta", "alpine", "gamma"}},
        {"m", {"gamma"}},
    };
    for (const auto& [text, expected] : steps) {
        kb.setSearchFieldText(QString::fromLatin1(text));
        EXPECT_EQ(shownTopics(), expected) << text;
    }
    // A post published during a search is tested too.
    kb.setSearchFieldText(QStringLiteral("alp"));
    // Published while "alp" is active, so the narrowed search must include a post that did not
    // exist when the wider text was applied.
    publish(QStringLiteral("C"), QStringLiteral("alpaca"));
    kb.setSearchFieldText(QStringLiteral("alpa"));
    EXPECT_EQ(shownTopics(), QStringList{"alpaca"});
}

TEST_F(KnowledgeBaseTest, LettersBeyondAsciiMatchInEitherCase) {
    publish(QStringLiteral("C"), QStringLiteral("Ünïcode Straße"));
    publish(QStringLiteral("C"), QStringLiteral("ΑΘΗΝΑ"));
    publish(QStringLiteral("C"), QStringLiteral("Москва"));
    publish(QStringLiteral("C"), QStringLiteral("ÉCOLE"), QStringLiteral("emoji \U0001F600 here"));
    // Lowering works character by character, without normalisation: ß stays ß, so "strasse" finds
    // nothing, and e followed by a combining accent does not equal the precomposed é. Greek and
    // Cyrillic capitals lower to their small letters, and an emoji in the body is found as it is.
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"ü", {"Ünïcode Straße"}}, {"STRAßE", {"Ünïcode Straße"}},
        {"strasse", {}}, // lower case, not the wider folding of ß to ss
        {"αθηνα", {"ΑΘΗΝΑ"}},      {"МОСК", {"Москва"}},
        {"école", {"ÉCOLE"}},      {"\U0001F600", {"ÉCOLE"}},
        {"e\u0301cole", {}}, // a decomposed é is another text
    };
    for (const auto& [text, expected] : cases) {
        kb.setSearchFieldText(text);
        EXPECT_EQ(shownTopics(), expected) << text.toStdString();
    }
}

// Narrowing a search has to see posts that were edited or removed between keystrokes. Collection
// indexes here are 0 for the post first named Paris, 1 for Bern and 2 for Berlin.
TEST_F(KnowledgeBaseTest, EditsAndRemovalsBetweenKeystrokesAreSearched) {
    Lorpost* paris = publish(QStringLiteral("C"), QStringLiteral("Paris"));
    publish(QStringLiteral("C"), QStringLiteral("Bern"));
    publish(QStringLiteral("C"), QStringLiteral("Berlin"));
    kb.setSearchFieldText(QStringLiteral("ber"));
    EXPECT_EQ(shownTopics(), (QStringList{"Bern", "Berlin"}));
    // A post that did not match the last text matches the longer one after an edit.
    ASSERT_TRUE(kb.update(paris, {"C", "Berlin-Mitte", "", "", "", "b"}).done());
    kb.setSearchFieldText(QStringLiteral("berl"));
    // Posts are shown in collection order, so the edited post comes before Berlin even though it
    // began matching later.
    EXPECT_EQ(shownTopics(), (QStringList{"Berlin-Mitte", "Berlin"}));
    // One that matched no longer does, and a removed one is gone.
    ASSERT_TRUE(kb.update(kb.postCollection().getLorpostAtIndex(0), {"C", "Paris", "", "", "", "b"}).done());
    // Removes Berlin. The edit above turned index 0 back into Paris, so "berli" matches no post.
    ASSERT_TRUE(kb.remove(kb.postCollection().getLorpostAtIndex(2)).done());
    kb.setSearchFieldText(QStringLiteral("berli"));
    EXPECT_EQ(shownTopics(), QStringList());
    // A shorter text looks at every post again.
    kb.setSearchFieldText(QStringLiteral("r"));
    // Paris and Bern both hold an r; Berlin-Mitte is Paris again and Berlin is gone.
    EXPECT_EQ(shownTopics(), (QStringList{"Paris", "Bern"}));
    // An edit whose text grows or shrinks moves the records after it.
    ASSERT_TRUE(kb.update(kb.postCollection().getLorpostAtIndex(0),
                          {"C", "P", "", "", "", QString(200, QLatin1Char('x'))})
                    .done());
    // The body grew from one letter to 200 characters and then shrinks back. Bern, which comes
    // after it in the collection, must still be found by "bern" and "ern", and the x's must stop
    // matching "xx" once they are gone.
    kb.setSearchFieldText(QStringLiteral("bern"));
    EXPECT_EQ(shownTopics(), QStringList{"Bern"});
    ASSERT_TRUE(kb.update(kb.postCollection().getLorpostAtIndex(0), {"C", "P", "", "", "", "b"}).done());
    kb.setSearchFieldText(QStringLiteral("ern"));
    EXPECT_EQ(shownTopics(), QStringList{"Bern"});
    kb.setSearchFieldText(QStringLiteral("xx"));
    EXPECT_EQ(shownTopics(), QStringList());
}

TEST_F(KnowledgeBaseTest, InformationLineListsAndScrolling) {
    // With no posts every count is zero and the category table is empty, without even an All row.
    // A count of one takes the singular word.
    EXPECT_EQ(kb.infoText(), QStringLiteral("0 of 0 Posts  -  0 Categories  -  0 Files  -  0 URLs"));
    EXPECT_TRUE(kb.categoryRows().isEmpty());
    publish(QStringLiteral("Tools"), QStringLiteral("one"));
    EXPECT_EQ(kb.infoText(), QStringLiteral("1 of 1 Post  -  1 Category  -  0 Files  -  0 URLs"));

    kb.publish({"beta", "two", "", "http://x", "", "b"});
    kb.publish({"Alpha", "three", "", "x", "", "b"});
    kb.publish({"Tools", "four", "", "", "", "b"});
    kb.publish({"Tools", "four", "", "", "", "b"});
    kb.publish({"Tools", "Able", "", "", "", "b"});
    // Categories are ordered case-sensitively, upper case before lower, and categoryRows() puts
    // All in front. topicList() matches the category exactly, lists "four" once even though it was
    // published twice, and orders topics the same way.
    EXPECT_EQ(kb.categoryList(), (QStringList{"Alpha", "Tools", "beta"}));
    EXPECT_EQ(kb.categoryRows(), (QStringList{"All", "Alpha", "Tools", "beta"}));
    EXPECT_EQ(kb.topicList(QStringLiteral("Tools")), (QStringList{"Able", "four", "one"}));
    EXPECT_TRUE(kb.topicList(QStringLiteral("tools")).isEmpty());
    kb.chooseCategory(QStringLiteral("Tools"));
    // Tools holds one, four, four and Able, which is 4 of the 6 posts, across 3 categories.
    EXPECT_EQ(kb.infoText(), QStringLiteral("4 of 6 Posts  -  3 Categories  -  0 Files  -  2 URLs"));

    // The chosen category has no posts yet, so all 19 posts published next are shown.
    kb.chooseCategory(QStringLiteral("Many"));
    for (int i = 0; i < 18; ++i)
        publish(QStringLiteral("Many"), QStringLiteral("t%1").arg(i));
    EXPECT_EQ(kb.matchCount(), 18);
    // Up to 18 shown rows the table does not scroll to the last one; the 19th row makes it scroll.
    EXPECT_FALSE(kb.scrollsToLastRow());
    publish(QStringLiteral("Many"), QStringLiteral("t18"));
    EXPECT_EQ(kb.matchCount(), 19);
    EXPECT_TRUE(kb.scrollsToLastRow());
}

TEST_F(KnowledgeBaseTest, PublishingDatesAndSavesEachPost) {
    // The fake clock fixes the publishing time. The identifier is that time to the second, with
    // the milliseconds dropped.
    fakes.clock.time = QDateTime(QDate(2005, 3, 12), QTime(14, 30, 5, 700));
    QSignalSpy updated(&kb, &KnowledgeBase::tableUpdated);
    Lorpost* first = publish(QStringLiteral("C"), QStringLiteral("first"));
    EXPECT_EQ(first->identifier(), QStringLiteral("20050312143005"));
    // Each publish emits tableUpdated once.
    EXPECT_EQ(updated.count(), 1);
    // Two posts in one second get different identifiers.
    Lorpost* second = publish(QStringLiteral("C"), QStringLiteral("second"));
    Lorpost* third = publish(QStringLiteral("C"), QStringLiteral("third"));
    // A second post in the same second gets the identifier of the next second, and a third post
    // the one after that.
    EXPECT_EQ(second->identifier(), QStringLiteral("20050312143006"));
    EXPECT_EQ(third->identifier(), QStringLiteral("20050312143007"));

    // The file lists posts in publishing order. Saving also creates the files folder for
    // attachments.
    LorpostCollection saved = onDisk();
    ASSERT_EQ(saved.getCollectionSize(), 3);
    EXPECT_EQ(saved.getLorpostAtIndex(2)->getTopic(), QStringLiteral("third"));
    EXPECT_EQ(saved.getLorpostAtIndex(2)->identifier(), QStringLiteral("20050312143007"));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Lorestash/files"))).isDir());

    // Refused input changes nothing.
    const Result refused = kb.publish({"all", "t", "", "", "", "b"});
    EXPECT_EQ(refused.status, Result::Status::Refused);
    EXPECT_EQ(kb.postCollection().getCollectionSize(), 3);
    EXPECT_EQ(onDisk().getCollectionSize(), 3);
}

TEST_F(KnowledgeBaseTest, AttachmentIsStoredUnderTheIdentifierAndRemovedWithThePost) {
    // The stored copy is named by the post's identifier alone, under files, while the post keeps
    // the original name "My Photo.JPG".
    const QString source = path(QStringLiteral("My Photo.JPG"));
    ASSERT_TRUE(test::writeBytes(source, "picture"));
    const Result r = kb.publish({"Pics", "holiday", "", "", "My Photo.JPG", "b"}, source);
    ASSERT_TRUE(r.done());
    EXPECT_TRUE(r.warning.isEmpty()) << r.warning.toStdString();
    const QString stored = path(QStringLiteral("Lorestash/files/20240115120000"));
    EXPECT_EQ(kb.attachmentPath(*r.post), stored);
    EXPECT_EQ(test::fileBytes(stored), QByteArray("picture"));
    EXPECT_EQ(r.post->getFile(), QStringLiteral("My Photo.JPG"));

    // A stale file of a removed post does not become the new post's attachment.
    ASSERT_TRUE(test::writeBytes(path(QStringLiteral("Lorestash/files/20240115120001")), "stale"));
    const Result next = kb.publish({"Pics", "other", "", "", "b.txt", "b"}, source);
    EXPECT_EQ(next.post->identifier(), QStringLiteral("20240115120002"));

    // Removing a post deletes its stored attachment and saves the file; the other post stays.
    const Result removed = kb.remove(r.post);
    EXPECT_TRUE(removed.done());
    EXPECT_FALSE(QFileInfo::exists(stored));
    EXPECT_EQ(onDisk().getCollectionSize(), 1);

    // A source that vanished is reported, the post is still published.
    const Result missing =
        kb.publish({"Pics", "gone", "", "", "gone.txt", "b"}, path(QStringLiteral("gone.txt")));
    EXPECT_TRUE(missing.done());
    EXPECT_FALSE(missing.warning.isEmpty());
}

TEST_F(KnowledgeBaseTest, UpdateKeepsIdentifierAndPosition) {
    publish(QStringLiteral("C"), QStringLiteral("a"));
    fakes.clock.time = fakes.clock.time.addSecs(60);
    Lorpost* b = publish(QStringLiteral("C"), QStringLiteral("b"));
    publish(QStringLiteral("C"), QStringLiteral("c"));
    const QString id = b->identifier();

    // An update with a URL made only of spaces is refused.
    EXPECT_EQ(kb.update(b, {"C", "b", "", "  ", "", "x"}).status, Result::Status::Refused);
    // Every field is replaced, yet the identifier, the place in the file (index 1 of 3) and the
    // place in the browse source all stay the same.
    const Result r = kb.update(b, {"D", "b2", "v", "u", "", "new body"});
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.post->identifier(), id);
    LorpostCollection saved = onDisk();
    ASSERT_EQ(saved.getCollectionSize(), 3);
    EXPECT_EQ(saved.getLorpostAtIndex(1)->identifier(), id);
    EXPECT_EQ(saved.getLorpostAtIndex(1)->fields(), (PostFields{"D", "b2", "v", "u", "", "new body"}));
    EXPECT_EQ(kb.browseSource().getLorpostAtIndex(1), r.post);
}

TEST_F(KnowledgeBaseTest, FailedSaveIsReported) {
    // With the path pointing at a folder that does not exist, a save fails with a reason that says
    // so.
    kb.setLoadAndSavePathOverride(path(QStringLiteral("missing/")));
    kb.reload();
    const Result r = kb.publish({"C", "t", "", "", "", "b"});
    EXPECT_EQ(r.status, Result::Status::Failed);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("does not exist"))) << r.reason.toStdString();
    // A post that is not in the file is not shown either: the window keeps the input instead.
    EXPECT_EQ(kb.matchCount(), 0);
    EXPECT_EQ(r.post, nullptr);
    // Templates are saved into the same missing folder, so adding one fails and the store stays
    // empty.
    EXPECT_EQ(kb.addTemplate(QStringLiteral("n"), QStringLiteral("c")).status, Result::Status::Failed);
    EXPECT_EQ(kb.templateStore().getCollectionSize(), 0);
}

// The attachment is deleted only after the knowledge base file is written. With a folder where the
// XML file should be, remove() fails and the stored file stays.
TEST_F(KnowledgeBaseTest, RemovingKeepsTheAttachmentWhenTheFileIsNotWritten) {
    const QString source = path(QStringLiteral("a.txt"));
    ASSERT_TRUE(test::writeBytes(source, "a"));
    const Result r = kb.publish({"C", "t", "", "", "a.txt", "b"}, source);
    const QString stored = kb.attachmentPath(*r.post);
    ASSERT_TRUE(QFileInfo::exists(stored));
    // The knowledge base file can not be replaced: a folder stands in its place.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Lorestash/Lorestash.xml"))));
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("Lorestash/Lorestash.xml"))));
    EXPECT_EQ(kb.remove(r.post).status, Result::Status::Failed);
    EXPECT_TRUE(QFileInfo::exists(stored));
}

TEST_F(KnowledgeBaseTest, BookmarksAndDownloads) {
    // publishBookmark stores the given page bytes as the attachment and adds ".pdf" to the file
    // name "page".
    const Result book = kb.publishBookmark({"Web", "A page", "", "http://x.org", "page", "b"}, "%PDF-1.4");
    ASSERT_TRUE(book.done());
    EXPECT_EQ(book.post->getFile(), QStringLiteral("page.pdf"));
    EXPECT_EQ(test::fileBytes(kb.attachmentPath(*book.post)), QByteArray("%PDF-1.4"));
    // A bookmark without a URL is refused.
    EXPECT_EQ(kb.publishBookmark({"Web", "t", "", "", "p", "b"}, "%PDF").status, Result::Status::Refused);
    // Without a file name no page is stored.
    fakes.clock.time = fakes.clock.time.addSecs(10);
    const Result plain = kb.publishBookmark({"Web", "B page", "", "http://y.org", "", "b"}, "%PDF");
    ASSERT_TRUE(plain.done());
    EXPECT_FALSE(QFileInfo::exists(kb.attachmentPath(*plain.post)));

    // A download whose file can not be read fails and adds no post, so the count stays at the two
    // bookmarks.
    EXPECT_EQ(kb.publishDownload({"Web", "t", "", "", "f.zip", "b"}, path(QStringLiteral("none"))).status,
              Result::Status::Failed);
    EXPECT_EQ(kb.postCollection().getCollectionSize(), 2);
    const QString downloaded = path(QStringLiteral("download"));
    ASSERT_TRUE(test::writeBytes(downloaded, "zip"));
    // The downloaded file's bytes become the attachment.
    const Result down = kb.publishDownload({"Web", "t", "", "", "f.zip", "b"}, downloaded);
    ASSERT_TRUE(down.done());
    EXPECT_EQ(test::fileBytes(kb.attachmentPath(*down.post)), QByteArray("zip"));
}

// Template names must be unique, compared case-sensitively, and blank names or contents are
// refused. templateNames() is sorted, while the indexes used by updateTemplate() and
// removeTemplate() follow the order of adding: Steps, steps, Bug.
TEST_F(KnowledgeBaseTest, TemplateRules) {
    QSignalSpy changed(&kb, &KnowledgeBase::templatesChanged);
    EXPECT_TRUE(kb.addTemplate(QStringLiteral("Steps"), QStringLiteral("Steps:")).done());
    EXPECT_EQ(kb.addTemplate(QStringLiteral("Steps"), QStringLiteral("other")).status,
              Result::Status::Refused);
    EXPECT_TRUE(kb.addTemplate(QStringLiteral("steps"), QStringLiteral("lower case is another name")).done());
    EXPECT_EQ(kb.addTemplate(QStringLiteral("   "), QStringLiteral("c")).status, Result::Status::Refused);
    EXPECT_EQ(kb.addTemplate(QStringLiteral("n"), QStringLiteral(" ")).status, Result::Status::Refused);
    EXPECT_TRUE(kb.addTemplate(QStringLiteral("Bug"), QStringLiteral("Seen:\n")).done());
    EXPECT_EQ(kb.templateNames(), (QStringList{"Bug", "Steps", "steps"}));

    EXPECT_EQ(kb.updateTemplate(0, QStringLiteral("Steps"), QStringLiteral("  ")).status,
              Result::Status::Refused);
    EXPECT_TRUE(kb.updateTemplate(0, QStringLiteral("Steps"), QStringLiteral("1.\n2.")).done());
    // Index 1 is "steps"; index 7 is out of range and the remove is refused.
    EXPECT_TRUE(kb.removeTemplate(1).done());
    EXPECT_EQ(kb.removeTemplate(7).status, Result::Status::Refused);
    // Five changes succeeded (three adds, one update, one remove), and only those emit
    // templatesChanged.
    EXPECT_EQ(changed.count(), 5);

    // The template file keeps the order of adding: the updated Steps, then Bug.
    MallCollection saved;
    saved.loadDataFromFile(path(QStringLiteral("Lorestash/Templates.xml")));
    ASSERT_EQ(saved.getCollectionSize(), 2);
    EXPECT_EQ(saved.getMallAtIndex(0)->getContents(), QStringLiteral("1.\n2."));
    EXPECT_EQ(saved.getMallAtIndex(1)->getName(), QStringLiteral("Bug"));
}

TEST_F(KnowledgeBaseTest, ReloadAndPreferences) {
    publish(QStringLiteral("Tools"), QStringLiteral("kept"));
    kb.addTemplate(QStringLiteral("T"), QStringLiteral("c"));
    kb.chooseCategory(QStringLiteral("Tools"));
    kb.setSearchFieldText(QStringLiteral("zzz"));
    EXPECT_EQ(kb.matchCount(), 0);
    // reload() keeps the chosen category but clears the search, so the post hidden by "zzz" shows
    // again. Templates are read back from their own file.
    kb.reload();
    EXPECT_EQ(kb.selectedCategory(), QStringLiteral("Tools"));
    EXPECT_EQ(kb.searchText(), QString());
    EXPECT_EQ(kb.matchCount(), 1);
    EXPECT_EQ(kb.templateStore().getCollectionSize(), 1);

    // The preference: the data folder itself names the folder that holds it.
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + QStringLiteral("/Documents/Lorestash")));
    // Blank text and a folder that does not exist are both refused.
    EXPECT_EQ(kb.savePreferences(QStringLiteral("   ")).status, Result::Status::Refused);
    EXPECT_EQ(kb.savePreferences(path(QStringLiteral("nothing here/"))).status, Result::Status::Refused);
    // The path names the data folder itself, and its parent is what gets stored. That parent
    // equals the factory value, so the store drops the key and stringValue() falls back to the
    // default. Switching resets the category to All and moves no posts, so the new folder shows
    // none.
    EXPECT_TRUE(kb.savePreferences(QStringLiteral("~/Documents/Lorestash/")).done());
    EXPECT_EQ(prefs->stringValue(kLoadAndSavePathKey), QStringLiteral("~/Documents/"));
    EXPECT_FALSE(prefs->contains(kLoadAndSavePathKey)); // equal to the factory value
    EXPECT_EQ(kb.selectedCategory(), KnowledgeBase::kAll);
    EXPECT_EQ(kb.postCollection().getCollectionSize(), 0); // nothing was moved

    // Switching back to the test folder stores the preference and reads its one post again.
    EXPECT_TRUE(kb.savePreferences(dir.path() + QLatin1Char('/')).done());
    EXPECT_EQ(prefs->stringValue(kLoadAndSavePathKey), dir.path() + QLatin1Char('/'));
    EXPECT_EQ(kb.postCollection().getCollectionSize(), 1);
    // With no posts the search field changes nothing.
    kb.setLoadAndSavePathOverride(path(QStringLiteral("empty/")));
    kb.reload();
    kb.setSearchFieldText(QStringLiteral("x"));
    EXPECT_EQ(kb.searchText(), QString());
}

TEST_F(KnowledgeBaseTest, AttachmentButtonOfTheViewWindow) {
    const QString source = path(QStringLiteral("notes.txt"));
    ASSERT_TRUE(test::writeBytes(source, "v1"));
    const Result r = kb.publish({"C", "t", "", "", "notes.txt", "b"}, source);
    const QString id = r.post->identifier();

    // Get: a copy at the chosen place, never over an existing file.
    const QString target = path(QStringLiteral("copy.txt"));
    EXPECT_TRUE(kb.getAttachment(id, target).done());
    EXPECT_EQ(test::fileBytes(target), QByteArray("v1"));
    ASSERT_TRUE(test::writeBytes(target, "mine"));
    EXPECT_EQ(kb.getAttachment(id, target).status, Result::Status::Failed);
    EXPECT_EQ(test::fileBytes(target), QByteArray("mine"));

    // Edit mode: removing deletes at once, adding stores the chosen file.
    EXPECT_TRUE(kb.removeAttachment(id).done());
    EXPECT_FALSE(QFileInfo::exists(kb.attachmentPath(*r.post)));
    // After removal there is nothing to copy, so getting the attachment fails.
    EXPECT_EQ(kb.getAttachment(id, path(QStringLiteral("other.txt"))).status, Result::Status::Failed);
    ASSERT_TRUE(test::writeBytes(source, "v2"));
    // addAttachment copies the source's current bytes, here the rewritten v2.
    EXPECT_TRUE(kb.addAttachment(id, source).done());
    EXPECT_EQ(test::fileBytes(kb.attachmentPath(*r.post)), QByteArray("v2"));
    // A source that is absent makes adding fail.
    EXPECT_EQ(kb.addAttachment(id, path(QStringLiteral("absent"))).status, Result::Status::Failed);
}

TEST_F(KnowledgeBaseTest, ADamagedKnowledgeBaseIsNeverWrittenOver) {
    // Builds a valid file of 1000 posts outside the knowledge base, dated by minute and second so
    // that every identifier differs. saveDataToFile returns an empty string on success.
    LorpostCollection thousand;
    for (int i = 0; i < 1000; ++i) {
        auto p = std::make_unique<Lorpost>();
        p->setFields({"C", QStringLiteral("post %1").arg(i), "", "", "", "b"});
        p->setDate(platform::CalendarDate::fromLocal(2005, 3, 12, 10, i / 60, i % 60, 0, kIdentifierFormat));
        thousand.addLorpost(std::move(p));
    }
    const QString file = path(QStringLiteral("Lorestash/Lorestash.xml"));
    ASSERT_EQ(thousand.saveDataToFile(file), QString());
    QByteArray bytes = test::fileBytes(file);
    // Cutting off the last 40 bytes damages the end of the final post.
    bytes.chop(40);
    ASSERT_TRUE(test::writeBytes(file, bytes));

    kb.reload();
    // The load error names the damage and the file path.
    EXPECT_TRUE(kb.postsLoadError().contains(QStringLiteral("it is cut short")))
        << kb.postsLoadError().toStdString();
    EXPECT_TRUE(kb.postsLoadError().contains(file));
    // While there is a load error, changes to posts fail with the same reason, the damaged bytes
    // stay as they were, and no backup is made.
    const Result r = kb.publish({"C", "new", "", "", "", "b"});
    EXPECT_EQ(r.status, Result::Status::Failed);
    EXPECT_TRUE(r.reason.contains(QStringLiteral("it is cut short"))) << r.reason.toStdString();
    EXPECT_EQ(test::fileBytes(file), bytes);
    EXPECT_TRUE(kb.backups().isEmpty());
    // The template file is another file: it can still be changed.
    EXPECT_TRUE(kb.addTemplate(QStringLiteral("T"), QStringLiteral("c")).done());

    // Recovering keeps the damaged file as it was, then keeps every post before the damage.
    const Result recovered = kb.recoverDamaged();
    ASSERT_TRUE(recovered.done()) << recovered.reason.toStdString();
    // The 999 posts before the damaged last one are kept, and the damaged bytes are copied
    // unchanged into a single Damaged- file under backups.
    EXPECT_TRUE(recovered.reason.contains(QStringLiteral("999 posts"))) << recovered.reason.toStdString();
    const QStringList damaged =
        QDir(path(QStringLiteral("Lorestash/backups"))).entryList({QStringLiteral("Damaged-*")}, QDir::Files);
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(test::fileBytes(path(QStringLiteral("Lorestash/backups/")) + damaged[0]), bytes);
    // The error is cleared, so publishing works again and the file then holds 1000 posts; the
    // template added earlier survives.
    EXPECT_TRUE(kb.postsLoadError().isEmpty());
    EXPECT_EQ(kb.postCollection().getCollectionSize(), 999);
    EXPECT_TRUE(kb.publish({"C", "new", "", "", "", "b"}).done());
    EXPECT_EQ(onDisk().getCollectionSize(), 1000);
    EXPECT_EQ(kb.templateStore().getCollectionSize(), 1);
}

TEST_F(KnowledgeBaseTest, EverySaveKeepsABackupAndOneCanBeRestored) {
    for (int i = 0; i < 12; ++i)
        publish(QStringLiteral("C"), QStringLiteral("t%1").arg(i));
    // Each of the 12 saves keeps a copy of the file as it was before the save; only kBackupsKept
    // of them remain, listed newest first.
    const QStringList backups = kb.backups();
    ASSERT_EQ(backups.size(), KnowledgeBase::kBackupsKept);
    // Newest first: the newest holds the knowledge base before the last post, 11 posts.
    const auto postsIn = [](const QString& file) {
        LorpostCollection c;
        EXPECT_TRUE(c.loadDataFromFile(file).ok);
        return c.getCollectionSize();
    };
    EXPECT_EQ(postsIn(backups.first()), 11);
    EXPECT_EQ(postsIn(backups.last()), 2);

    // The oldest kept backup holds 2 posts, so restoring it takes the knowledge base back to that
    // state both in memory and on disk.
    ASSERT_TRUE(kb.restoreBackup(backups.last()).done());
    EXPECT_EQ(kb.postCollection().getCollectionSize(), 2);
    EXPECT_EQ(onDisk().getCollectionSize(), 2);
    // What the restore replaced is the newest backup now.
    EXPECT_EQ(postsIn(kb.backups().first()), 12);

    // A damaged backup is not restored.
    const QString bad = path(QStringLiteral("bad.xml"));
    // An unclosed envelope is refused with a "can not be read" reason, and the file keeps its 2
    // posts.
    ASSERT_TRUE(test::writeBytes(bad, "<Lorestash><KQPost>"));
    const Result refused = kb.restoreBackup(bad);
    EXPECT_EQ(refused.status, Result::Status::Failed);
    EXPECT_TRUE(refused.reason.contains(QStringLiteral("can not be read"))) << refused.reason.toStdString();
    EXPECT_EQ(onDisk().getCollectionSize(), 2);
}

TEST_F(KnowledgeBaseTest, AnotherProgramsChangesAreReadBeforeChanging) {
    // A second KnowledgeBase on the same folder and preferences plays another running program.
    KnowledgeBase other{*prefs};
    other.setLoadAndSavePathOverride(dir.path() + QLatin1Char('/'));
    other.reload();
    Lorpost* mine = publish(QStringLiteral("C"), QStringLiteral("mine"));
    const QString mineId = mine->identifier();
    // The other program read the folder before; its post joins mine instead of replacing it,
    // and gets the next identifier.
    const Result theirs = other.publish({"C", "theirs", "", "", "", "b"});
    ASSERT_TRUE(theirs.done());
    EXPECT_NE(theirs.post->identifier(), mineId);
    EXPECT_EQ(onDisk().getCollectionSize(), 2);

    // The other program edits my post; my window still shows the old text, so my edit of it is
    // refused rather than undoing theirs.
    const Result edited = other.update(other.findPost(mineId), {"C", "edited", "", "", "", "b"});
    ASSERT_TRUE(edited.done());
    Lorpost* shown = kb.findPost(mineId);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getTopic(), QStringLiteral("mine"));
    // kb still holds the old topic, so its update is refused. Afterwards kb shows the other
    // program's text, which means it has read the file again.
    EXPECT_EQ(kb.update(shown, {"C", "overwritten", "", "", "", "b"}).status, Result::Status::Refused);
    EXPECT_EQ(kb.findPost(mineId)->getTopic(), QStringLiteral("edited"));
    // Both posts show, in file order.
    EXPECT_EQ(shownTopics(), (QStringList{"edited", "theirs"}));

    // While another process holds the lock, a change waits a little, then says why.
    platform::FileLock held(path(QStringLiteral("Lorestash/Lorestash.xml")));
    ASSERT_TRUE(held.lock());
    // A short wait for the lock keeps the test quick; after 50 ms the publish fails with a reason
    // naming another program.
    kb.setLockWait(std::chrono::milliseconds(50));
    const Result waited = kb.publish({"C", "later", "", "", "", "b"});
    EXPECT_EQ(waited.status, Result::Status::Failed);
    EXPECT_TRUE(waited.reason.contains(QStringLiteral("is being changed by another program")))
        << waited.reason.toStdString();
    // Once the lock is released the same publish succeeds, leaving three posts on disk.
    held.unlock();
    EXPECT_TRUE(kb.publish({"C", "later", "", "", "", "b"}).done());
    EXPECT_EQ(onDisk().getCollectionSize(), 3);
}

TEST_F(KnowledgeBaseTest, ASearchFindsItsTextAtEveryPlaceInALongPost) {
    // The index is read many bytes at a time: the text is found at every offset from a post's
    // start to its end, and a text that only begins and ends like it is not.
    for (int at = 0; at < 80; ++at) {
        // Each needle body is 85 characters: at x's, then needle, then 79 - at y's, so the needle
        // moves one place per post across all 80 offsets. Each decoy has nexdle between two equal
        // runs of x.
        const QString filler(at, QLatin1Char('x'));
        ASSERT_TRUE(kb.publish({"C", "t", "", "", "", filler + "needle" + QString(79 - at, QLatin1Char('y'))})
                        .done());
        ASSERT_TRUE(kb.publish({"C", "t", "", "", "", filler + "nexdle" + filler}).done());
    }
    // "xneedley" needs at least one x before the needle and one y after it, so it leaves out the
    // first and last offsets. "ne" is shorter than the needle and hits both kinds of post.
    for (const QString& text : {QStringLiteral("needle"), QStringLiteral("xneedley"), QStringLiteral("ne")}) {
        kb.setSearchFieldText(text);
        QStringList shown;
        for (const Lorpost* p : kb.browseSource().posts())
            shown << p->getEntry();
        // The expected list is every post whose body holds the text, tested one post at a time, in
        // collection order.
        QStringList expected;
        for (const auto& p : kb.postCollection())
            if (p->getEntry().contains(text))
                expected << p->getEntry();
        EXPECT_EQ(shown, expected) << text.toStdString();
    }
    kb.setSearchFieldText(QStringLiteral("needle"));
    // Exactly one post per offset matches "needle".
    EXPECT_EQ(kb.matchCount(), 80);
}

TEST_F(KnowledgeBaseTest, TheSearchIndexFindsWhatATestOfEveryPostFinds) {
    // Posts of a few letters, with upper case, non-ASCII letters, a NUL, half of a surrogate
    // pair and emoji, searched for texts made of the same letters: the table shows exactly the
    // posts whose lower-case fields hold the text, through publishing, editing and removing.
    const QStringList pieces{
        "a", "B", "é", "É", "ß", "\U0001F600", QString(QChar(u'\0')), QString(QChar(char16_t(0xD83D))),
        "x", " ", "İ", "\n"};
    // A fixed seed gives the same pieces on every run, so a failing round can be replayed.
    quint32 seed = 99;
    const auto word = [&](int length) {
        QString w;
        for (int i = 0; i < length; ++i)
            w += pieces[int((seed = seed * 1664525u + 1013904223u) >> 16) % pieces.size()];
        return w;
    };
    // Every third post (i divisible by 3) goes to category D; all six fields get random pieces.
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(
            kb.publish({i % 3 ? "C" : "D", "t" + word(3), word(2), word(2), word(1), "b" + word(6)}).done());
    // Each post is tested with matchesSearch() on the lowered text, within the chosen category, in
    // collection order; the table must show exactly those posts.
    const auto expected = [&](const QString& search, const QString& category) {
        QStringList ids;
        for (const auto& p : kb.postCollection())
            if ((category == KnowledgeBase::kAll || p->getCategory() == category) &&
                p->matchesSearch(search.toLower()))
                ids << p->identifier();
        return ids;
    };
    const auto shown = [&] {
        QStringList ids;
        for (const Lorpost* p : kb.browseSource().posts())
            ids << p->identifier();
        return ids;
    };
    for (int round = 0; round < 200; ++round) {
        // In rounds 25, 75, 125 and 175, one post is edited and one is removed before searching.
        if (round % 50 == 25) {
            // Changes between searches: the index follows them.
            Lorpost* first = kb.postCollection().getLorpostAtIndex(round % 7);
            ASSERT_TRUE(kb.update(first, {"C", "t" + word(4), "", "", "", "b" + word(5)}).done());
            ASSERT_TRUE(kb.remove(kb.postCollection().getLorpostAtIndex(round % 5)).done());
        }
        // Every fourth round filters on D; the other rounds show all categories.
        const QString category = round % 4 == 0 ? QStringLiteral("D") : KnowledgeBase::kAll;
        kb.chooseCategory(category);
        // Starts with a text of one to three pieces, then appends one more piece twice.
        QString text = word(1 + round % 3);
        kb.setSearchFieldText(text);
        ASSERT_EQ(shown(), expected(text, category)) << round;
        // And narrowing, a letter at a time.
        for (int more = 0; more < 2; ++more) {
            text += word(1);
            kb.setSearchFieldText(text);
            ASSERT_EQ(shown(), expected(text, category)) << round << " narrowing";
        }
    }
}
