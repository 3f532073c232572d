/*
 * Tests the knowledge base and template stores: writing the UTF-16 big-endian file and reading it
 * back, the errors given for missing, damaged, oversized or folder paths, salvaging whole posts
 * from a damaged file, list operations and their ownership handoff, the table data source's cells,
 * and where Locations puts each file. Every test works in a temporary folder or in memory.
 */
#include "knowledge/core/locations.h"
#include "knowledge/core/lorpostcollection.h"
#include "knowledge/core/mall.h"
#include "knowledge/core/tests/testutil.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace lorestash;

namespace {

// A post with category Cat, the given topic and a body derived from it; other fields stay empty,
// and the date is set only when an identifier is given.
std::unique_ptr<Lorpost> makePost(const QString& topic, const QString& id = {}) {
    auto p = std::make_unique<Lorpost>();
    p->setFields({QStringLiteral("Cat"), topic, {}, {}, {}, QStringLiteral("body of ") + topic});
    if (!id.isEmpty())
        p->setDateFromIdentifier(id);
    return p;
}

} // namespace

TEST(LorpostCollection, FileIsTheEnvelopeInUtf16BigEndian) {
    QTemporaryDir dir;
    LorpostCollection c;
    c.addLorpost(makePost(QStringLiteral("a < b"), QStringLiteral("20050312143005")));
    const QString path = dir.filePath(QStringLiteral("Lorestash/Lorestash.xml"));
    // An empty string means success; the missing Lorestash folder is made inside the temporary
    // folder, which exists.
    ASSERT_EQ(c.saveDataToFile(path), QString()); // makes the missing data folder
    const QByteArray bytes = test::fileBytes(path);
    ASSERT_GE(bytes.size(), 2);
    // FE FF is the big-endian byte order mark.
    EXPECT_EQ(uchar(bytes[0]), 0xFE);
    EXPECT_EQ(uchar(bytes[1]), 0xFF);
    EXPECT_EQ(decodeFileText(bytes),
              QStringLiteral("<Lorestash version=\"1.0.0\">\n\t<KQPost>\n"
                             "\t\t<id>20050312143005</id>\n\t\t<category>Cat</category>\n"
                             "\t\t<topic>a &lt; b</topic>\n\t\t<version></version>\n"
                             "\t\t<url></url>\n\t\t<file></file>\n"
                             "\t\t<entry>body of a &lt; b</entry>\n\t</KQPost>\n"
                             "</Lorestash>\n"));
    // Two bytes for the mark plus two per UTF-16 unit: nothing else is written.
    EXPECT_EQ(bytes.size(), 2 + 2 * decodeFileText(bytes).size());
}

TEST(LorpostCollection, ReadsBackPostForPost) {
    QTemporaryDir dir;
    // Folder names that a file URL would have to escape.
    const QString folder = dir.filePath(QStringLiteral("my notes %41 #1 ñ/Lorestash"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
    LorpostCollection c;
    for (int i = 0; i < 50; ++i)
        c.addLorpost(makePost(QStringLiteral("topic %1 &amp;\n").arg(i),
                              i % 3 ? QStringLiteral("200503121430%1").arg(i % 60, 2, 10, QLatin1Char('0'))
                                    : QString()));
    const QString path = folder + QStringLiteral("/Lorestash.xml");
    ASSERT_EQ(c.saveDataToFile(path), QString());
    LorpostCollection back;
    back.addLorpost(makePost(QStringLiteral("unsaved")));
    back.loadDataFromFile(path); // drops what it held
    ASSERT_EQ(back.getCollectionSize(), c.getCollectionSize());
    for (qsizetype i = 0; i < c.getCollectionSize(); ++i) {
        EXPECT_EQ(back.getLorpostAtIndex(i)->fields(), c.getLorpostAtIndex(i)->fields());
        EXPECT_EQ(back.getLorpostAtIndex(i)->identifier(), c.getLorpostAtIndex(i)->identifier());
    }
    // Writing the loaded posts again gives the same text, so escaped ampersands and newlines
    // survive the round trip.
    EXPECT_EQ(back.fileText(), c.fileText());
}

TEST(LorpostCollection, FailedSaveSaysWhyAndKeepsTheOldFile) {
    QTemporaryDir dir;
    LorpostCollection c;
    c.addLorpost(makePost(QStringLiteral("t")));
    // The data folder is made only inside a folder that exists.
    const QString missing = dir.filePath(QStringLiteral("nowhere/Lorestash/Lorestash.xml"));
    const QString why = c.saveDataToFile(missing);
    EXPECT_TRUE(why.contains(QStringLiteral("does not exist"))) << why.toStdString();
    // Nothing is created on the failed path.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    // A file where the knowledge base should be a folder: the write fails, the old bytes stay.
    const QString path = dir.filePath(QStringLiteral("kb.xml"));
    ASSERT_TRUE(test::writeBytes(path, "old"));
    ASSERT_TRUE(QDir().mkdir(path + QStringLiteral(".blocker")));
    // The parent of the target is a file, so the folder can not be made and an error comes back.
    EXPECT_FALSE(c.saveDataToFile(path + QStringLiteral("/inside.xml")).isEmpty());
    // The file in the way keeps its bytes.
    EXPECT_EQ(test::fileBytes(path), QByteArray("old"));
    // A failed save leaves the collection as it was.
    EXPECT_EQ(c.getCollectionSize(), 1);
}

TEST(LorpostCollection, MissingOrDamagedFilesGiveNoPosts) {
    QTemporaryDir dir;
    LorpostCollection c;
    // No file yet is a knowledge base without posts, and no error.
    LoadResult r = c.loadDataFromFile(dir.filePath(QStringLiteral("absent.xml")));
    EXPECT_TRUE(r.ok);
    // The stamp records that no file was there.
    EXPECT_FALSE(r.stamp.exists);
    EXPECT_EQ(c.getCollectionSize(), 0);

    LorpostCollection many;
    for (int i = 0; i < 30; ++i)
        many.addLorpost(makePost(QStringLiteral("post %1").arg(i),
                                 QStringLiteral("200503121430%1").arg(i, 2, 10, QLatin1Char('0'))));
    const QByteArray whole = encodeUtf16BigEndian(many.fileText());
    QByteArray middle = whole;
    // Six bytes at the midpoint are overwritten so the text no longer parses, while its length and
    // both ends stay intact.
    middle.replace(whole.size() / 2, 6, QByteArray("\x00<\x00/\x00>", 6));

    // Every file that is there but can not be read whole is an error that names the file and
    // the reason; no post of it is taken for the whole knowledge base.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* reason;
    } damaged[] = {
        {"empty", QByteArray(), "it is empty"},
        {"cut by 40 bytes", whole.left(whole.size() - 40), "it is cut short"},
        {"cut inside a character", whole.left(whole.size() - 1), "cut short in the middle of a character"},
        {"garbage inside", middle, "it is damaged"},
        {"another root", "<Notes><KQPost><topic>t</topic></KQPost></Notes>",
         "not a Lorestash file (its first element is <Notes>)"},
        {"no element", "just text", "it holds no element"},
        {"not UTF-8", "<Lorestash><KQPost><topic>caf\xE9</topic></KQPost></Lorestash>", "not valid UTF-8"},
    };
    for (const auto& d : damaged) {
        const QString path = dir.filePath(QString::fromLatin1(d.name));
        ASSERT_TRUE(test::writeBytes(path, d.bytes));
        r = c.loadDataFromFile(path);
        EXPECT_FALSE(r.ok) << d.name;
        // Each failed load leaves the collection with no posts, not a part of the file.
        EXPECT_EQ(c.getCollectionSize(), 0) << d.name;
        // The error begins with the quoted path and a fixed phrase, then the reason.
        EXPECT_TRUE(r.error.startsWith(QLatin1Char('"') + path + QStringLiteral("\" can not be read: ")))
            << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(d.reason)))
            << d.name << ": " << r.error.toStdString();
    }

    // A folder path is refused with its own reason.
    r = c.loadDataFromFile(dir.path());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QStringLiteral("it is a folder"))) << r.error.toStdString();

    // Too large to read: a sparse file costs no disk.
    const QString huge = dir.filePath(QStringLiteral("huge.xml"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte past the size limit is enough to be refused.
        ASSERT_TRUE(f.resize(kMaxFileBytes + 1));
    }
    r = c.loadDataFromFile(huge);
    EXPECT_FALSE(r.ok);
    // The message states the limit as 1024 MB.
    EXPECT_TRUE(r.error.contains(QStringLiteral("larger than 1024 MB"))) << r.error.toStdString();

    // The same bytes whole read as they were written.
    const QString good = dir.filePath(QStringLiteral("good.xml"));
    ASSERT_TRUE(test::writeBytes(good, whole));
    // The unbroken bytes still load after all the failures, so the errors came from the damage and
    // the collection is still usable.
    r = c.loadDataFromFile(good);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(c.getCollectionSize(), 30);
}

TEST(LorpostCollection, WhatCanBeSavedOfADamagedFile) {
    LorpostCollection many;
    for (int i = 0; i < 20; ++i)
        many.addLorpost(makePost(QStringLiteral("post %1").arg(i)));
    const QByteArray whole = encodeUtf16BigEndian(many.fileText());
    const QString text = many.fileText();
    const qsizetype tenth = text.indexOf(QStringLiteral("post 10<")); // inside the eleventh post
    QByteArray damagedInside = whole;
    // Two bytes skip the byte order mark and each character takes two, so this overwrites "po" of
    // "post 10<" with "<<", breaking the eleventh post (index 10).
    damagedInside.replace(2 + 2 * tenth, 4, QByteArray("\x00<\x00<", 4));

    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype kept;
    } cases[] = {
        {"cut by 40 bytes", whole.left(whole.size() - 40), 19},
        {"cut after the root's start", encodeUtf16BigEndian(kEnvelopeStart), 0},
        {"damaged in the eleventh post", damagedInside, 10},
    };
    for (const auto& c : cases) {
        // The salvaged tree is parsed like a whole file, and the kept posts must match the
        // originals field for field.
        const auto xml = salvage(c.bytes, "KQPost");
        ASSERT_TRUE(xml) << c.name;
        LorpostCollection saved;
        saved.parseTree(*xml);
        ASSERT_EQ(saved.getCollectionSize(), c.kept) << c.name;
        for (qsizetype i = 0; i < c.kept; ++i)
            EXPECT_EQ(saved.getLorpostAtIndex(i)->fields(), many.getLorpostAtIndex(i)->fields()) << c.name;
    }
    EXPECT_FALSE(salvage(QByteArray(), "KQPost"));
    // Nothing is salvaged from no bytes or from a lone <Notes> start tag.
    EXPECT_FALSE(salvage(QByteArray("<Notes>"), "KQPost"));
}

TEST(LorpostCollection, ListOperations) {
    LorpostCollection c;
    Lorpost* a = c.addLorpost(makePost(QStringLiteral("a")));
    Lorpost* b = c.addLorpost(makePost(QStringLiteral("b")));
    c.addLorpost(makePost(QStringLiteral("c")));
    EXPECT_EQ(c.getIndex(b), 1);

    // Replacing hands the old post back to the caller, who now owns it; the collection no longer
    // finds it.
    auto replaced = c.replaceLorpostAtIndex(1, makePost(QStringLiteral("B")));
    EXPECT_EQ(replaced.get(), b);
    EXPECT_EQ(c.getLorpostAtIndex(1)->getTopic(), QStringLiteral("B"));
    EXPECT_EQ(c.getIndex(b), kNotFound);

    // Removing also returns ownership of the post.
    auto removed = c.removeLorpost(a);
    EXPECT_EQ(removed.get(), a);
    // A post no longer in the collection is looked up as the largest 32-bit signed value.
    EXPECT_EQ(c.getIndex(a), 2147483647);
    EXPECT_EQ(c.getCollectionSize(), 2);

    // Asking past the end appends an empty post.
    Lorpost* added = c.getLorpostAtIndex(c.getCollectionSize());
    EXPECT_EQ(c.getCollectionSize(), 3);
    EXPECT_EQ(added->fields(), PostFields());
    EXPECT_EQ(c.getIndex(added), 2);

    // Clearing raises the revision, so anything keyed on it sees a change.
    const quint64 before = c.revision();
    c.clean();
    EXPECT_EQ(c.getCollectionSize(), 0);
    EXPECT_GT(c.revision(), before);
}

TEST(LorpostDataSource, CellsAndModel) {
    LorpostCollection c;
    Lorpost* withBoth = c.addLorpost(makePost(QStringLiteral("one")));
    withBoth->setURL(QStringLiteral("http://x"));
    withBoth->setFile(QStringLiteral("f.pdf"));
    withBoth->setVersion(QStringLiteral("1.2"));
    Lorpost* plain = c.addLorpost(makePost(QStringLiteral("two")));

    // The source is given pointers to posts that c owns.
    LorpostDataSource source;
    // Warning mode reports model faults as warnings instead of aborting the test.
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Warning);
    source.addLorpost(withBoth);
    source.addLorpost(plain);
    EXPECT_EQ(source.rowCount(), 2);
    EXPECT_EQ(source.objectValue(QStringLiteral("topic"), 0), QVariant(QStringLiteral("one")));
    // URL and file cells hold image names: the on image when the field is set, the off image when
    // it is empty.
    EXPECT_EQ(source.objectValue(QStringLiteral("url"), 0), QVariant(LorpostDataSource::urlonImage));
    EXPECT_EQ(source.objectValue(QStringLiteral("file"), 0), QVariant(LorpostDataSource::fileonImage));
    EXPECT_EQ(source.objectValue(QStringLiteral("version"), 0), QVariant(QStringLiteral("1.2")));
    EXPECT_EQ(source.objectValue(QStringLiteral("url"), 1), QVariant(LorpostDataSource::urloffImage));
    EXPECT_EQ(source.objectValue(QStringLiteral("file"), 1), QVariant(LorpostDataSource::fileoffImage));
    // Date is not a column of this source.
    EXPECT_EQ(source.objectValue(QStringLiteral("date"), 1), QVariant(QStringLiteral("Unknown Identifier!")));
    // Column 1 under ImageNameRole is the URL image; column 0 under DisplayRole is the topic.
    EXPECT_EQ(source.data(source.index(0, 1), LorpostDataSource::ImageNameRole),
              QVariant(LorpostDataSource::urlonImage));
    EXPECT_EQ(source.data(source.index(1, 0), Qt::DisplayRole), QVariant(QStringLiteral("two")));
    // setPosts replaces the whole list with the pointers given.
    source.setPosts({plain});
    EXPECT_EQ(source.getLorpostAtIndex(0), plain);
    source.clean();
    EXPECT_EQ(source.getCollectionSize(), 0);
}

TEST(Locations, PathsFollowThePreference) {
    const QString home = QDir::homePath();
    EXPECT_EQ(Locations(kDefaultLoadAndSavePath).knowledgeBaseFile(),
              home + QStringLiteral("/Documents/Lorestash/Lorestash.xml"));
    const Locations notes(QStringLiteral("/Volumes/Data/Notes/"));
    EXPECT_EQ(notes.knowledgeBaseFile(), QStringLiteral("/Volumes/Data/Notes/Lorestash/Lorestash.xml"));
    EXPECT_EQ(notes.templateFile(), QStringLiteral("/Volumes/Data/Notes/Lorestash/Templates.xml"));
    EXPECT_EQ(notes.attachmentPath(QStringLiteral("20050312143005")),
              QStringLiteral("/Volumes/Data/Notes/Lorestash/files/20050312143005"));
    // No separator is added to a value typed without one.
    EXPECT_EQ(Locations(QStringLiteral("/data/x")).dataFolder(), QStringLiteral("/data/xLorestash/"));
}

TEST(MallCollection, WritesReadsAndFinds) {
    QTemporaryDir dir;
    MallCollection store;
    store.addMall(Mall(QStringLiteral("A&B"), QStringLiteral("x < y")));
    Mall* second = store.addMall(Mall(QStringLiteral("Second"), QStringLiteral("two\nlines")));
    store.addMall(Mall(QStringLiteral("Third"), QStringLiteral("3")));
    // Names and contents are escaped: & becomes &amp; and < becomes &lt;.
    EXPECT_EQ(
        store.getMallAtIndex(0)->getXMLString(),
        QStringLiteral(
            "\t<TPost>\n\t\t<TName>A&amp;B</TName>\n\t\t<TContents>x &lt; y</TContents>\n\t</TPost>\n"));
    // The removed template stays alive while it is held, so the look-up below compares against
    // a live record and not freed memory.
    const std::unique_ptr<Mall> removed = store.removeMall(second);
    EXPECT_EQ(removed.get(), second);
    const QString path = dir.filePath(QStringLiteral("Lorestash/Templates.xml"));
    // The file is written without the removed template.
    ASSERT_EQ(store.saveDataToFile(path), QString());

    MallCollection back;
    back.loadDataFromFile(path);
    ASSERT_EQ(back.getCollectionSize(), 2);
    EXPECT_EQ(back.getMallAtIndex(0)->getName(), QStringLiteral("A&B"));
    EXPECT_EQ(back.getMallAtIndex(0)->getContents(), QStringLiteral("x < y"));
    EXPECT_EQ(back.getMallAtIndex(1)->getName(), QStringLiteral("Third"));
    // Name look-up is case-sensitive.
    EXPECT_EQ(back.getMallWithName(QStringLiteral("third")), nullptr);
    EXPECT_EQ(back.getMallWithName(QStringLiteral("Third")), back.getMallAtIndex(1));
    EXPECT_EQ(back.objectValue(QStringLiteral("tname"), 1), QVariant(QStringLiteral("Third")));
    EXPECT_EQ(back.objectValue(QStringLiteral("x"), 1), QVariant(QStringLiteral("Unknown Identifier!")));
    // A template of another store is never found here.
    EXPECT_EQ(back.getIndex(second), kNotFound);
    // Asking past the end appends a single empty template, not enough to reach index 5.
    back.getMallAtIndex(5);
    EXPECT_EQ(back.getCollectionSize(), 3);

    MallCollection other;
    // A TPost under a <Templates> root is not read.
    other.parseTree(ParsedXml(QByteArray("<Templates><TPost><TName>n</TName></TPost></Templates>")));
    EXPECT_EQ(other.getCollectionSize(), 0);
    // Template elements in the knowledge base file are not posts, and posts are not templates.
    other.parseTree(ParsedXml(QByteArray("<Lorestash><KQPost><topic>t</topic></KQPost>"
                                         "<TPost><TName>n</TName><TContents/></TPost></Lorestash>")));
    ASSERT_EQ(other.getCollectionSize(), 1);
    // An empty TContents element gives empty contents.
    EXPECT_EQ(other.getMallAtIndex(0)->getContents(), QString());
}
