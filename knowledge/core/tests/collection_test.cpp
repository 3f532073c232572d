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
    ASSERT_EQ(c.saveDataToFile(path), QString()); // makes the missing data folder
    const QByteArray bytes = test::fileBytes(path);
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(uchar(bytes[0]), 0xFE);
    EXPECT_EQ(uchar(bytes[1]), 0xFF);
    EXPECT_EQ(decodeFileText(bytes),
              QStringLiteral("<Lorestash version=\"1.0.0\">\n\t<KQPost>\n"
                             "\t\t<id>20050312143005</id>\n\t\t<category>Cat</category>\n"
                             "\t\t<topic>a &lt; b</topic>\n\t\t<version></version>\n"
                             "\t\t<url></url>\n\t\t<file></file>\n"
                             "\t\t<entry>body of a &lt; b</entry>\n\t</KQPost>\n"
                             "</Lorestash>\n"));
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
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    // A file where the knowledge base should be a folder: the write fails, the old bytes stay.
    const QString path = dir.filePath(QStringLiteral("kb.xml"));
    ASSERT_TRUE(test::writeBytes(path, "old"));
    ASSERT_TRUE(QDir().mkdir(path + QStringLiteral(".blocker")));
    EXPECT_FALSE(c.saveDataToFile(path + QStringLiteral("/inside.xml")).isEmpty());
    EXPECT_EQ(test::fileBytes(path), QByteArray("old"));
    EXPECT_EQ(c.getCollectionSize(), 1);
}

TEST(LorpostCollection, MissingOrDamagedFilesGiveNoPosts) {
    QTemporaryDir dir;
    LorpostCollection c;
    c.loadDataFromFile(dir.filePath(QStringLiteral("absent.xml")));
    EXPECT_EQ(c.getCollectionSize(), 0);
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    ASSERT_TRUE(test::writeBytes(path, QByteArray("\xFE\xFF\x00<\x00L", 6)));
    c.loadDataFromFile(path);
    EXPECT_EQ(c.getCollectionSize(), 0);
    c.loadDataFromFile(dir.path()); // a folder
    EXPECT_EQ(c.getCollectionSize(), 0);
}

TEST(LorpostCollection, ListOperations) {
    LorpostCollection c;
    Lorpost* a = c.addLorpost(makePost(QStringLiteral("a")));
    Lorpost* b = c.addLorpost(makePost(QStringLiteral("b")));
    c.addLorpost(makePost(QStringLiteral("c")));
    EXPECT_EQ(c.getIndex(b), 1);

    auto replaced = c.replaceLorpostAtIndex(1, makePost(QStringLiteral("B")));
    EXPECT_EQ(replaced.get(), b);
    EXPECT_EQ(c.getLorpostAtIndex(1)->getTopic(), QStringLiteral("B"));
    EXPECT_EQ(c.getIndex(b), kNotFound);

    auto removed = c.removeLorpost(a);
    EXPECT_EQ(removed.get(), a);
    EXPECT_EQ(c.getIndex(a), 2147483647);
    EXPECT_EQ(c.getCollectionSize(), 2);

    // Asking past the end appends an empty post.
    Lorpost* added = c.getLorpostAtIndex(c.getCollectionSize());
    EXPECT_EQ(c.getCollectionSize(), 3);
    EXPECT_EQ(added->fields(), PostFields());
    EXPECT_EQ(c.getIndex(added), 2);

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

    LorpostDataSource source;
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Warning);
    source.addLorpost(withBoth);
    source.addLorpost(plain);
    EXPECT_EQ(source.rowCount(), 2);
    EXPECT_EQ(source.objectValue(QStringLiteral("topic"), 0), QVariant(QStringLiteral("one")));
    EXPECT_EQ(source.objectValue(QStringLiteral("url"), 0), QVariant(LorpostDataSource::urlonImage));
    EXPECT_EQ(source.objectValue(QStringLiteral("file"), 0), QVariant(LorpostDataSource::fileonImage));
    EXPECT_EQ(source.objectValue(QStringLiteral("version"), 0), QVariant(QStringLiteral("1.2")));
    EXPECT_EQ(source.objectValue(QStringLiteral("url"), 1), QVariant(LorpostDataSource::urloffImage));
    EXPECT_EQ(source.objectValue(QStringLiteral("file"), 1), QVariant(LorpostDataSource::fileoffImage));
    EXPECT_EQ(source.objectValue(QStringLiteral("date"), 1), QVariant(QStringLiteral("Unknown Identifier!")));
    EXPECT_EQ(source.data(source.index(0, 1), LorpostDataSource::ImageNameRole),
              QVariant(LorpostDataSource::urlonImage));
    EXPECT_EQ(source.data(source.index(1, 0), Qt::DisplayRole), QVariant(QStringLiteral("two")));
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
    EXPECT_EQ(
        store.getMallAtIndex(0)->getXMLString(),
        QStringLiteral(
            "\t<TPost>\n\t\t<TName>A&amp;B</TName>\n\t\t<TContents>x &lt; y</TContents>\n\t</TPost>\n"));
    // Held so its address is not handed to a mall of the collection read back below.
    const std::unique_ptr<Mall> removed = store.removeMall(second);
    const QString path = dir.filePath(QStringLiteral("Lorestash/Templates.xml"));
    ASSERT_EQ(store.saveDataToFile(path), QString());

    MallCollection back;
    back.loadDataFromFile(path);
    ASSERT_EQ(back.getCollectionSize(), 2);
    EXPECT_EQ(back.getMallAtIndex(0)->getName(), QStringLiteral("A&B"));
    EXPECT_EQ(back.getMallAtIndex(0)->getContents(), QStringLiteral("x < y"));
    EXPECT_EQ(back.getMallAtIndex(1)->getName(), QStringLiteral("Third"));
    EXPECT_EQ(back.getMallWithName(QStringLiteral("third")), nullptr);
    EXPECT_EQ(back.getMallWithName(QStringLiteral("Third")), back.getMallAtIndex(1));
    EXPECT_EQ(back.objectValue(QStringLiteral("tname"), 1), QVariant(QStringLiteral("Third")));
    EXPECT_EQ(back.objectValue(QStringLiteral("x"), 1), QVariant(QStringLiteral("Unknown Identifier!")));
    EXPECT_EQ(back.getIndex(second), kNotFound);
    back.getMallAtIndex(5);
    EXPECT_EQ(back.getCollectionSize(), 3);

    MallCollection other;
    other.parseTree(ParsedXml(QByteArray("<Templates><TPost><TName>n</TName></TPost></Templates>")));
    EXPECT_EQ(other.getCollectionSize(), 0);
    // Template elements in the knowledge base file are not posts, and posts are not templates.
    other.parseTree(ParsedXml(QByteArray("<Lorestash><KQPost><topic>t</topic></KQPost>"
                                         "<TPost><TName>n</TName><TContents/></TPost></Lorestash>")));
    ASSERT_EQ(other.getCollectionSize(), 1);
    EXPECT_EQ(other.getMallAtIndex(0)->getContents(), QString());
}
