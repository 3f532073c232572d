#include "prayer/atlas/atlasengine.h"
#include "prayer/atlas/tests/atlasfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace salatrix;
using namespace salatrix::testing;

namespace {

std::vector<std::string> names(const AtlasEngine& e, bool all = false) {
    std::vector<std::string> out;
    const std::size_t first = all ? 1 : e.queryFirst();
    const std::size_t last = all ? e.indexLength() : e.queryLast();
    if (!all && e.queryCount() == 0)
        return out;
    for (std::size_t p = first; p <= last; ++p)
        out.push_back(macRomanToUtf8(GetLocationName(e.DB_ReadWideIndexedRecord(p), false)));
    return out;
}

std::unique_ptr<AtlasEngine> sampleEngine(const std::vector<CityRecord>& user = {}) {
    const QByteArray master = atlasBytes(sampleMaster());
    return AtlasEngine::fromData(master, sampleIndex(master), atlasBytes(user));
}

void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(AtlasEngine, WideIndexMergesBothAtlasesInOrder) {
    auto e = sampleEngine({cityRecord("Berlin", "Germany"), cityRecord("London", "United Kingdom", 1, 1)});
    using V = std::vector<std::string>;
    EXPECT_EQ(names(*e, true), (V{"Auckland", "Berlin", "London", "London", "New York City", "Newark",
                                  "Newcastle", "Nouméa", "Paris", "Zürich", "Zwolle"}));
    // A user record equal to a master record sorts after it.
    EXPECT_EQ(e->entry(3).source, kMasterAtlas);
    EXPECT_EQ(e->entry(4).source, kUserAtlas);
    EXPECT_EQ(e->queryCount(), 11u);
    EXPECT_EQ(e->DB_UpdateResultsString(), QStringLiteral("11 cities"));

    e->setSortField(SortField::Country);
    EXPECT_EQ(names(*e, true).front(), "Newcastle"); // Australia
}

TEST(AtlasEngine, InsertingIntoTinyIndexes) {
    auto e = AtlasEngine::fromData({}, {}, atlasBytes({cityRecord("B", "X")}));
    EXPECT_EQ(names(*e, true), (std::vector<std::string>{"B"}));
    e = AtlasEngine::fromData({}, {}, atlasBytes({cityRecord("B", "X"), cityRecord("A", "X")}));
    EXPECT_EQ(names(*e, true), (std::vector<std::string>{"A", "B"}));
    e = AtlasEngine::fromData({}, {},
                              atlasBytes({cityRecord("B", "X"), cityRecord("C", "X"), cityRecord("A", "X"),
                                          cityRecord("B", "X"), cityRecord("D", "X")}));
    EXPECT_EQ(names(*e, true), (std::vector<std::string>{"A", "B", "B", "C", "D"}));
    EXPECT_EQ(e->entry(2).number, 1u); // equal records keep their file order
    EXPECT_EQ(e->entry(3).number, 4u);
}

TEST(AtlasEngine, PrefixQueries) {
    auto e = sampleEngine();
    using V = std::vector<std::string>;
    e->DB_Query("new");
    EXPECT_EQ(names(*e), (V{"New York City", "Newark", "Newcastle"}));
    e->DB_Query("NEW");
    EXPECT_EQ(names(*e), (V{"New York City", "Newark", "Newcastle"}));
    e->DB_Query("new y");
    EXPECT_EQ(names(*e), (V{"New York City"}));
    EXPECT_EQ(e->DB_UpdateResultsString(), QStringLiteral("1 city"));
    e->DB_Query("zu"); // accent-insensitive
    EXPECT_EQ(names(*e), (V{"Zürich"}));
    e->DB_Query("Zwolle"); // the last record of the index
    EXPECT_EQ(names(*e), (V{"Zwolle"}));
    e->DB_Query("Auck"); // the first
    EXPECT_EQ(names(*e), (V{"Auckland"}));
    for (const char* none : {"Q", "Zz", "Ax", "0"}) {
        e->DB_Query(none);
        EXPECT_EQ(e->queryCount(), 0u) << none;
    }
    EXPECT_EQ(e->DB_UpdateResultsString(), QStringLiteral("0 cities"));
    e->DB_Query("");
    EXPECT_EQ(e->queryCount(), e->indexLength());

    e->setSortField(SortField::Country);
    e->DB_Query("new");
    EXPECT_EQ(names(*e), (V{"Nouméa", "Auckland"})); // New Caledonia, New Zealand
    // The search stays through a change of sort.
    e->setSortField(SortField::City);
    EXPECT_EQ(e->searchText(), "new");
    EXPECT_EQ(names(*e), (V{"New York City", "Newark", "Newcastle"}));
}

TEST(AtlasEngine, QueriesOverEveryPrefixOfEveryRecord) {
    // Each prefix of each name finds exactly the records a linear scan finds.
    auto e = sampleEngine({cityRecord("Newcastle", "South Africa"), cityRecord("Neuss", "Germany")});
    for (std::size_t p = 1; p <= e->indexLength(); ++p) {
        const std::string name = std::string(e->DB_ReadWideIndexedRecord(p).cityField());
        for (std::size_t len = 1; len <= FindFieldLength(name); ++len) {
            const std::string q = name.substr(0, len);
            e->DB_Query(q);
            std::size_t expected = 0;
            for (std::size_t k = 1; k <= e->indexLength(); ++k)
                expected += e->DB_QueryCompare(k, q) == 0 ? 1 : 0;
            ASSERT_EQ(e->queryCount(), expected) << q;
            ASSERT_EQ(e->DB_QueryCompare(e->queryFirst(), q), 0);
            ASSERT_EQ(e->DB_QueryCompare(e->queryLast(), q), 0);
        }
    }
}

TEST(AtlasEngine, DeletingMasterRecordsMendsBothIndexes) {
    auto e = sampleEngine();
    const AtlasIndexes before = e->masterIndexes();
    const std::uint32_t m = e->masterRecordCount();
    // The last record: both arrays lose it and are otherwise unchanged.
    ASSERT_TRUE(e->DB_DeleteMasterRecord(m));
    for (auto [after, old] : {std::pair{&e->masterIndexes().byCity, &before.byCity},
                              std::pair{&e->masterIndexes().byCountry, &before.byCountry}}) {
        std::vector<std::uint32_t> expected = *old;
        expected.erase(std::find(expected.begin(), expected.end(), m));
        EXPECT_EQ(*after, expected);
    }
    // Another: the last record moves into its slot and takes its number.
    const CityRecord last = e->DB_ReadPhysicalRecord(kMasterAtlas, m - 1);
    ASSERT_TRUE(e->DB_DeleteMasterRecord(2)); // London
    EXPECT_EQ(e->masterRecordCount(), m - 2);
    EXPECT_EQ(e->DB_ReadPhysicalRecord(kMasterAtlas, 2), last);
    EXPECT_EQ(e->masterIndexes().byCity.size(), m - 2);
    e->DB_RebuildWideIndex();
    using V = std::vector<std::string>;
    EXPECT_EQ(names(*e, true),
              (V{"Auckland", "New York City", "Newark", "Newcastle", "Nouméa", "Paris", "Zürich"}));
    EXPECT_FALSE(e->DB_DeleteMasterRecord(0));
    EXPECT_FALSE(e->DB_DeleteMasterRecord(99));
}

TEST(AtlasEngine, EditsGoToTheUserAtlas) {
    auto e = sampleEngine();
    e->DB_Query("Paris");
    const std::size_t paris = e->queryFirst();
    CityRecord changed = e->DB_ReadWideIndexedRecord(paris);
    changed.setCountryName("France (edited)");
    ASSERT_TRUE(e->saveCity(paris, changed));
    EXPECT_EQ(e->masterRecordCount(), 8u);
    EXPECT_EQ(e->userRecordCount(), 1u);
    ASSERT_EQ(e->queryCount(), 1u);
    EXPECT_EQ(e->entry(e->queryFirst()).source, kUserAtlas);
    EXPECT_EQ(e->DB_ReadWideIndexedRecord(e->queryFirst()), changed);
    // A user record is written in place.
    changed.setWeatherCode("LFPG");
    ASSERT_TRUE(e->saveCity(e->queryFirst(), changed));
    EXPECT_EQ(e->userRecordCount(), 1u);
    EXPECT_EQ(e->DB_ReadPhysicalRecord(kUserAtlas, 1).weatherCode(), "LFPG");
    // New and duplicated cities are appended.
    ASSERT_TRUE(e->saveCity(0, cityRecord("Pau", "France")));
    ASSERT_TRUE(e->duplicateCity(e->queryFirst()));
    EXPECT_EQ(e->userRecordCount(), 3u);
    e->DB_Query("Pa");
    EXPECT_EQ(names(*e), (std::vector<std::string>{"Paris", "Paris", "Pau"}));
    // Deleting by position removes it from its own file.
    ASSERT_TRUE(e->DB_DeleteRecord(e->queryFirst()));
    EXPECT_EQ(e->userRecordCount(), 2u);
    EXPECT_EQ(e->DB_ReadPhysicalRecord(kUserAtlas, 1).weatherCode(), "LFPG"); // the last moved into slot 1
}

TEST(AtlasFiles, MasterAtlasIsRefreshedOnlyFromANewerCopy) {
    QTemporaryDir tmp;
    const QString app = tmp.path() + QStringLiteral("/app");
    const QString support = tmp.path() + QStringLiteral("/support/Salatrix");
    QDir().mkpath(app);
    const QByteArray master = atlasBytes(sampleMaster());
    writeFile(app + QStringLiteral("/Salatrix Main Atlas"), master);
    writeFile(app + QStringLiteral("/Salatrix Main Atlas.indx"), sampleIndex(master, 2000));

    {
        AtlasEngine e({support, app}, true);
        ASSERT_TRUE(e.Atlas_InitEngine());
        EXPECT_EQ(e.masterRecordCount(), 9u);
        EXPECT_EQ(e.indexLength(), 9u);
        EXPECT_TRUE(QFile::exists(support + QStringLiteral("/Salatrix User Atlas")));
        EXPECT_EQ(readAll(support + QStringLiteral("/Salatrix User Atlas")).size(), 0);
        ASSERT_TRUE(e.DB_DeleteMasterRecord(1));
        ASSERT_TRUE(e.DB_AppendUserRecord(cityRecord("Pau", "France")));
    }
    // The user's edited copy carries the same stamp: it stays.
    {
        AtlasEngine e({support, app}, false);
        e.Atlas_InitEngine();
        EXPECT_EQ(e.masterRecordCount(), 8u);
        EXPECT_EQ(e.userRecordCount(), 1u);
        EXPECT_EQ(e.indexLength(), 9u);
        EXPECT_FALSE(e.DB_AppendUserRecord(cityRecord("X", "Y"))); // a read-only engine
    }
    // A newer shipped copy replaces the master atlas; the user atlas is kept.
    writeFile(app + QStringLiteral("/Salatrix Main Atlas.indx"), sampleIndex(master, 3000));
    {
        AtlasEngine e({support, app}, false);
        e.Atlas_InitEngine();
        EXPECT_EQ(e.masterRecordCount(), 9u);
        EXPECT_EQ(e.userRecordCount(), 1u);
    }
    // An older shipped copy does not.
    writeFile(support + QStringLiteral("/Salatrix Main Atlas"), atlasBytes({cityRecord("Only", "One")}));
    writeFile(support + QStringLiteral("/Salatrix Main Atlas.indx"),
              sampleIndex(atlasBytes({cityRecord("Only", "One")}), 5000));
    {
        AtlasEngine e({support, app}, false);
        e.Atlas_InitEngine();
        EXPECT_EQ(e.masterRecordCount(), 1u);
    }
    // Without a shipped copy the user's copy is used as it is.
    {
        AtlasEngine e({support, QString()}, false);
        e.Atlas_InitEngine();
        EXPECT_EQ(e.masterRecordCount(), 1u);
    }
}

TEST(AtlasFiles, DamagedIndexesAreMadeAgain) {
    QTemporaryDir tmp;
    const QString support = tmp.path();
    const QByteArray master = atlasBytes(sampleMaster());
    writeFile(support + QStringLiteral("/Salatrix Main Atlas"), master + QByteArray("short"));
    QByteArray index = sampleIndex(master);
    index[30] = 9; // a record number out of range
    writeFile(support + QStringLiteral("/Salatrix Main Atlas.indx"), index);
    AtlasEngine e({support, QString()}, true);
    e.Atlas_InitEngine();
    EXPECT_EQ(e.masterRecordCount(), 9u); // the trailing partial record is no record
    EXPECT_EQ(names(e, true).front(), "Auckland");
    EXPECT_EQ(decodeAtlasIndexes(readAll(support + QStringLiteral("/Salatrix Main Atlas.indx")), 9)->byCity,
              e.masterIndexes().byCity);
}

TEST(AtlasFiles, NoSupportFolderMeansNoFiles) {
    QTemporaryDir tmp;
    writeFile(tmp.path() + QStringLiteral("/file"), "x");
    AtlasEngine e({tmp.path() + QStringLiteral("/file/sub"), QString()}, true);
    EXPECT_FALSE(e.Atlas_InitEngine());
    EXPECT_EQ(e.indexLength(), 0u);
    e.DB_Query("a");
    EXPECT_EQ(e.queryCount(), 0u);
}

TEST(AtlasFiles, DamageIsReportedWithTheFile) {
    const QByteArray master = atlasBytes(sampleMaster());
    QByteArray zeroed = master;
    zeroed.replace(200, 100, QByteArray(100, '\0'));
    QByteArray farEast = master;
    farEast[100 + 72] = 0x7F; // a GMT offset of decades
    struct Case {
        const char* what;
        QByteArray master;
        QByteArray index;
        QByteArray user;
        const char* problem; // empty: the files are whole
    };
    const Case cases[] = {
        {"whole", master, sampleIndex(master), {}, ""},
        {"whole without its index", master, {}, {}, ""},
        {"cut short",
         master.left(master.size() - 40),
         sampleIndex(master),
         {},
         "Main Atlas\" is damaged: it ends in part"},
        {"a record lost",
         master.left(master.size() - 100),
         sampleIndex(master),
         {},
         "Main Atlas\" is damaged: it holds 8 cities where its index lists 9"},
        {"zeroed", zeroed, sampleIndex(zeroed), {}, "city record 3 is no place: it has no name"},
        {"far east", farEast, sampleIndex(farEast), {}, "city record 2 is no place: its GMT offset"},
        {"damaged user atlas", master, sampleIndex(master), atlasBytes({cityRecord("Pau", "France")}) + "x",
         "User Atlas\" is damaged"},
    };
    for (const Case& c : cases) {
        QTemporaryDir tmp;
        writeFile(tmp.path() + QStringLiteral("/Salatrix Main Atlas"), c.master);
        if (!c.index.isEmpty())
            writeFile(tmp.path() + QStringLiteral("/Salatrix Main Atlas.indx"), c.index);
        writeFile(tmp.path() + QStringLiteral("/Salatrix User Atlas"), c.user);
        AtlasEngine e({tmp.path(), QString()}, false);
        e.Atlas_InitEngine();
        if (*c.problem == '\0') {
            EXPECT_TRUE(e.problem().isEmpty()) << c.what << ": " << e.problem().toStdString();
        } else {
            EXPECT_TRUE(e.problem().contains(tmp.path())) << c.what << ": " << e.problem().toStdString();
            EXPECT_TRUE(e.problem().contains(QString::fromUtf8(c.problem)))
                << c.what << ": " << e.problem().toStdString();
        }
        // What can be read is still listed.
        EXPECT_GE(e.indexLength(), 8u) << c.what;
        // A look-up that skips the check of the records lists the same records.
        AtlasEngine unchecked({tmp.path(), QString()}, false);
        unchecked.setChecksRecords(false);
        unchecked.Atlas_InitEngine();
        EXPECT_EQ(unchecked.indexLength(), e.indexLength()) << c.what;
        EXPECT_EQ(names(unchecked, true), names(e, true)) << c.what;
    }
    QTemporaryDir empty;
    AtlasEngine e({empty.path(), QString()}, false);
    e.Atlas_InitEngine();
    EXPECT_TRUE(e.problem().contains(QStringLiteral("Main Atlas\" is missing"))) << e.problem().toStdString();
}

TEST(AtlasFiles, TwoProgramsEditingTheAtlasLoseNothing) {
    // Two editable engines on the same files, as the desktop program and a second one have:
    // each edit is made on the files as they are, whatever the other changed since it read them.
    QTemporaryDir tmp;
    const QByteArray master = atlasBytes(sampleMaster());
    writeFile(tmp.path() + QStringLiteral("/Salatrix Main Atlas"), master);
    writeFile(tmp.path() + QStringLiteral("/Salatrix Main Atlas.indx"), sampleIndex(master));
    AtlasEngine a({tmp.path(), QString()}, true);
    AtlasEngine b({tmp.path(), QString()}, true);
    ASSERT_TRUE(a.Atlas_InitEngine());
    ASSERT_TRUE(b.Atlas_InitEngine());
    // Both add a city: neither overwrites the other's.
    ASSERT_TRUE(a.saveCity(0, cityRecord("Pau", "France")));
    ASSERT_TRUE(b.saveCity(0, cityRecord("Nice", "France")));
    // a deletes Pau, which moves Nice into the first slot; b, which read the file before,
    // renames Nice: the city it means is found where it is now.
    a.DB_Query("Pau");
    ASSERT_EQ(a.queryCount(), 1u);
    ASSERT_TRUE(a.DB_DeleteRecord(a.queryFirst()));
    b.DB_Query("Nice");
    ASSERT_EQ(b.queryCount(), 1u);
    ASSERT_TRUE(b.saveCity(b.queryFirst(), cityRecord("Nizza", "France")));
    // a edits a master city (London leaves the master atlas and the last master city takes its
    // number); b, still reading the old numbers, deletes Paris by its number.
    a.DB_Query("London");
    ASSERT_TRUE(a.saveCity(a.queryFirst(), cityRecord("London", "United Kingdom", 51.5, -0.12, "EGLW")));
    b.DB_Query("Paris");
    ASSERT_EQ(b.queryCount(), 1u);
    ASSERT_TRUE(b.DB_DeleteRecord(b.queryFirst()));

    AtlasEngine c({tmp.path(), QString()}, false);
    c.Atlas_InitEngine();
    EXPECT_EQ(names(c, true), (std::vector<std::string>{"Auckland", "London", "New York City", "Newark",
                                                        "Newcastle", "Nizza", "Nouméa", "Zürich", "Zwolle"}));
    EXPECT_EQ(c.userRecordCount(), 2u);
    EXPECT_EQ(c.masterRecordCount(), 7u);
    EXPECT_TRUE(c.problem().isEmpty()) << c.problem().toStdString();

    // While another program holds the lock, an edit waits, then gives up and says why.
    platform::FileLock held(tmp.path() + QStringLiteral("/Salatrix User Atlas"));
    ASSERT_TRUE(held.lock());
    b.setLockWait(std::chrono::milliseconds(50));
    EXPECT_FALSE(b.saveCity(0, cityRecord("Pau", "France")));
    EXPECT_TRUE(b.lastError().contains(QStringLiteral("being changed"))) << b.lastError().toStdString();
    held.unlock();
    EXPECT_TRUE(b.saveCity(0, cityRecord("Pau", "France")));
    EXPECT_TRUE(b.lastError().isEmpty());
}
