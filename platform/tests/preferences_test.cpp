/*
 * Tests PreferencesStore, first its rules for factory values and stored keys, both in memory and
 * on disk, and then its file. The file tests cover what survives a round trip, what the text
 * holds, hand-edited, odd or too deep values, and failed writes. Each fixture points
 * XDG_CONFIG_HOME at a temporary folder, so a store named P uses P/P.conf there. registerDefaults
 * gives the factory values that missing or unreadable keys fall back to, and sync writes the
 * changes out. Rereading goes through a copy under a new program name, because QSettings caches
 * files per process.
 */
#include "platform/fakes/faults.h"
#include "platform/preferences.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

using platform::PreferencesStore;

namespace {

// Factory values of every kind the store handles: int, double, float, string, bool, bytes (100
// zero bytes), list and map. Getters and setters are compared against these.
QVariantMap factory() {
    return {
        {"Principal", 100000},
        {"GDSMax", 0.32},
        {"RangeRate1", 0.5f},
        {"PrintTitle", QStringLiteral("Amortization Schedule")},
        {"PrintPageNumbers", true},
        {"HistoryDrawerOpen", false},
        {"MasterSortField", 0x43697479},
        {"HomeLocation", QByteArray(100, '\0')},
        {"RecentDocuments", QVariantList{}},
        {"GeneralPrefs", QVariantMap{{"FirstRun", true}}},
    };
}

// Each test gets its own configuration folder, so the files are fresh ones.
class PreferencesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Set before any store is made, so every store in the test finds its file under the
        // temporary folder.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }
    QString fileOf(const QString& program) const {
        return dir.path() + "/" + program + "/" + program + ".conf";
    }
    // QSettings keeps what it read in a cache for the whole process; a copy under another
    // program's name is read from the disk afresh.
    std::unique_ptr<PreferencesStore> reopen(const QString& program) {
        // copies only grows, and fromText shares it, so each reread or edited file gets a name not
        // yet seen in this test.
        const QString copy = QStringLiteral("Reread%1").arg(++copies);
        QDir().mkpath(dir.path() + "/" + copy);
        // The copy fails when the original was never written, so a missing sync shows up here.
        EXPECT_TRUE(QFile::copy(fileOf(program), fileOf(copy)));
        auto store = std::make_unique<PreferencesStore>(copy);
        // The file holds no defaults, so a reopened store needs them registered again to answer
        // factory values.
        store->registerDefaults(factory());
        return store;
    }
    // Writes text as the file of a fresh program name, as if edited by hand, before any store
    // opens it.
    std::unique_ptr<PreferencesStore> fromText(const QByteArray& text) {
        const QString program = QStringLiteral("Edited%1").arg(++copies);
        QDir().mkpath(dir.path() + "/" + program);
        QFile f(fileOf(program));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        auto store = std::make_unique<PreferencesStore>(program);
        store->registerDefaults(factory());
        return store;
    }
    QByteArray fileText(const QString& program) const {
        QFile f(fileOf(program));
        // A file that cannot be opened reads as empty, so later contains checks fail instead of
        // crashing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    int copies = 0;
};

// The same rules hold for the store in memory and the store on disk.
class PreferencesRulesTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        // true gives a store backed by Rules/Rules.conf and false an in-memory one, so every rules
        // test runs against both.
        store = GetParam() ? std::make_unique<PreferencesStore>("Rules") : PreferencesStore::inMemory();
        store->registerDefaults(factory());
    }
    QTemporaryDir dir;
    std::unique_ptr<PreferencesStore> store;
};

TEST_P(PreferencesRulesTest, MissingKeysAnswerFactoryValues) {
    EXPECT_EQ(store->intValue("Principal"), 100000);
    EXPECT_EQ(store->floatValue("GDSMax"), 0.32f);
    EXPECT_EQ(store->floatValue("RangeRate1"), 0.5f);
    EXPECT_EQ(store->stringValue("PrintTitle"), "Amortization Schedule");
    EXPECT_TRUE(store->boolValue("PrintPageNumbers"));
    EXPECT_EQ(store->intValue("MasterSortField"), 0x43697479);
    EXPECT_EQ(store->dataValue("HomeLocation"), QByteArray(100, '\0'));
    EXPECT_EQ(store->arrayValue("RecentDocuments"), QVariantList{});
    EXPECT_EQ(store->dictionaryValue("GeneralPrefs").value("FirstRun"), QVariant(true));
    EXPECT_EQ(store->value("PrintTitle"), QVariant(QStringLiteral("Amortization Schedule")));
    // Answering a factory value is not containing the key; contains is true only for a stored
    // value.
    EXPECT_FALSE(store->contains("Principal"));
    // Unknown keys answer nothing.
    EXPECT_FALSE(store->value("Unknown").isValid());
    // The getters give their zero values for an unknown key: 0, false or empty.
    EXPECT_EQ(store->floatValue("Unknown"), 0.0f);
    EXPECT_EQ(store->intValue("Unknown"), 0);
    EXPECT_FALSE(store->boolValue("Unknown"));
    EXPECT_TRUE(store->stringValue("Unknown").isEmpty());
    EXPECT_TRUE(store->dataValue("Unknown").isEmpty());
    // Registering again replaces the factory value.
    store->registerDefaults({{"Principal", 5}});
    EXPECT_EQ(store->intValue("Principal"), 5);
    EXPECT_EQ(store->factoryValue("Principal"), QVariant(5));
}

TEST_P(PreferencesRulesTest, ValueEqualToFactoryIsRemoved) {
    store->setFloat("GDSMax", 0.4f);
    EXPECT_TRUE(store->contains("GDSMax"));
    EXPECT_EQ(store->floatValue("GDSMax"), 0.4f);
    // 0.32 as a float, a double or an integer-typed factory compared as a number.
    store->setFloat("GDSMax", 0.32f);
    EXPECT_FALSE(store->contains("GDSMax"));
    store->setValue("RangeRate1", 0.5);
    EXPECT_FALSE(store->contains("RangeRate1"));
    // 100000.0f equals the integer factory 100000 as a number, so it is removed; 100000.5f
    // differs, so it is stored.
    store->setFloat("Principal", 100000.0f);
    EXPECT_FALSE(store->contains("Principal"));
    store->setFloat("Principal", 100000.5f);
    EXPECT_TRUE(store->contains("Principal"));
    EXPECT_EQ(store->floatValue("Principal"), 100000.5f);
    // The int equal to the factory also removes the float stored just before.
    store->setInt("Principal", 100000);
    EXPECT_FALSE(store->contains("Principal"));

    const std::pair<const char*, QVariant> sets[] = {
        {"PrintTitle", QStringLiteral("Amortization Schedule")},
        {"PrintPageNumbers", true},
        {"HistoryDrawerOpen", false},
        {"HomeLocation", QByteArray(100, '\0')},
        {"RecentDocuments", QVariantList{}},
        {"GeneralPrefs", QVariantMap{{"FirstRun", true}}},
    };
    // Each key is first set to a different value so it is stored, then to its factory value, which
    // must remove it; strings, bools, bytes, an empty list and a map are all compared by value.
    for (const auto& [key, value] : sets) {
        store->setValue(key, QVariant::fromValue(QStringLiteral("changed")));
        store->setValue(key, value);
        EXPECT_FALSE(store->contains(key)) << key;
    }
    // false differs from the factory true, so it is stored; remove brings the factory value back.
    store->setBool("PrintPageNumbers", false);
    EXPECT_TRUE(store->contains("PrintPageNumbers"));
    EXPECT_FALSE(store->boolValue("PrintPageNumbers"));
    store->remove("PrintPageNumbers");
    EXPECT_TRUE(store->boolValue("PrintPageNumbers"));
    // An invalid value removes the key.
    store->setString("PrintTitle", "Mine");
    store->setValue("PrintTitle", QVariant());
    EXPECT_FALSE(store->contains("PrintTitle"));
    QString error;
    // For the file store this writes the file; the in-memory store must also report success.
    EXPECT_TRUE(store->sync(&error)) << error.toStdString();
}

// The two runs are named Memory and File after the parameter.
INSTANTIATE_TEST_SUITE_P(Stores, PreferencesRulesTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST_F(PreferencesFileTest, EveryKindSurvivesTheFile) {
    // The length is given so the bytes after the embedded null are kept; the record also holds a
    // comma and a byte that is not valid text.
    const QByteArray record("Mecca\0\x01\x02\xff with, comma", 20);
    // Every element kind, including a nested list and map, must keep its type when read back.
    const QVariantList mixed{1,
                             QStringLiteral("x"),
                             true,
                             0.25f,
                             QByteArray("\0\x01", 2),
                             QVariantList{QStringLiteral("nested"), false},
                             QVariantMap{{"k", -7}}};
    // A map holding bytes, a quoted string with a comma, an empty list and a list of maps, to
    // check nesting survives the text form.
    const QVariantMap general{
        {"FirstRun", false},
        {"HomeLocation", record},
        {"CurrentTab", 2},
        {"Ratio", 0.1f},
        {"Name", QStringLiteral("Zürich, \"quoted\"")},
        {"Empty", QVariantList{}},
        {"OpenWindows", QVariantList{QVariantMap{{"Location", record}, {"WPosH", 10}, {"Disclosure", true}}}},
    };
    {
        // The store is destroyed at the end of this block, after a sync that must succeed, before
        // the file is read again.
        PreferencesStore store("Quillo");
        store.registerDefaults(factory());
        store.setFloat("GDSMax", 0.1f);
        // 3.4e38 is near the largest finite float, so the text form must keep the full float
        // range.
        store.setFloat("RangeRate1", 3.4e38f);
        store.setInt("Principal", -5);
        store.setInt("MasterSortField", 0x436E7479);
        store.setString("PrintTitle", "@at, \"sign\"\nline");
        store.setBool("PrintPageNumbers", false);
        store.setBool("HistoryDrawerOpen", true);
        store.setData("HomeLocation", record);
        store.setArray("RecentDocuments", mixed);
        store.setDictionary("GeneralPrefs", general);
        // A list of one path with a space must still read back as a list, not a string.
        store.setArray("One", {QStringLiteral("/home/a b.qlo")});
        store.setArray("EmptyList", {});
        // Keys with no factory value are stored and come back with their own types.
        store.setBool("NoFactoryBool", true);
        store.setFloat("NoFactoryFloat", 0.5f);
        store.setInt("NoFactoryInt", 12);
        store.setString("NoFactoryString", "words");
        QString error;
        ASSERT_TRUE(store.sync(&error)) << error.toStdString();
    }
    // The copy is read from disk, so these values come from the file, not from the cache.
    auto store = reopen("Quillo");
    EXPECT_EQ(store->floatValue("GDSMax"), 0.1f);
    EXPECT_EQ(store->floatValue("RangeRate1"), 3.4e38f);
    EXPECT_EQ(store->intValue("Principal"), -5);
    EXPECT_EQ(store->intValue("MasterSortField"), 0x436E7479);
    EXPECT_EQ(store->stringValue("PrintTitle"), "@at, \"sign\"\nline");
    EXPECT_FALSE(store->boolValue("PrintPageNumbers"));
    EXPECT_EQ(store->value("PrintPageNumbers"), QVariant(false));
    EXPECT_EQ(store->value("HistoryDrawerOpen"), QVariant(true));
    EXPECT_EQ(store->dataValue("HomeLocation"), record);
    EXPECT_EQ(store->arrayValue("RecentDocuments"), mixed);
    EXPECT_EQ(store->dictionaryValue("GeneralPrefs"), general);
    // A bool inside a map must come back as Bool, not as text.
    EXPECT_EQ(store->dictionaryValue("GeneralPrefs").value("FirstRun").typeId(), QMetaType::Bool);
    EXPECT_EQ(store->arrayValue("One"), QVariantList{QStringLiteral("/home/a b.qlo")});
    // An empty list set for a key with no factory value is kept, not dropped.
    EXPECT_TRUE(store->contains("EmptyList"));
    EXPECT_EQ(store->value("EmptyList"), QVariant(QVariantList{}));
    EXPECT_EQ(store->value("NoFactoryBool"), QVariant(true));
    EXPECT_EQ(store->value("NoFactoryFloat"), QVariant(0.5f));
    EXPECT_EQ(store->value("NoFactoryInt"), QVariant(12));
    EXPECT_EQ(store->value("NoFactoryString"), QVariant(QStringLiteral("words")));
    // Read back, a value set to its factory value again is removed.
    store->setFloat("GDSMax", 0.32f);
    store->setDictionary("GeneralPrefs", {{"FirstRun", true}});
    EXPECT_FALSE(store->contains("GDSMax"));
    EXPECT_FALSE(store->contains("GeneralPrefs"));
}

TEST_F(PreferencesFileTest, FileHoldsOnlyChangedKeysAsReadableText) {
    {
        PreferencesStore store("Tallymere");
        store.registerDefaults(factory());
        store.setFloat("GDSMax", 0.35f);
        store.setBool("PrintPageNumbers", true); // the factory value
        store.setString("PrintTitle", "Assets");
        ASSERT_TRUE(store.sync());
    }
    const QByteArray text = fileText("Tallymere");
    // Values are plain key=value lines, and 0.35f must be written as 0.35.
    EXPECT_TRUE(text.contains("GDSMax=0.35\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("PrintTitle=Assets\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("PrintPageNumbers")) << text.toStdString();
    // The program's folder must not be readable by its group or by others.
    EXPECT_EQ(QFile(dir.path() + "/Tallymere").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // Changes not synced are written when the store goes, into a private folder as well.
    { PreferencesStore("Salatrix").setInt("CurrentTab", 2); }
    // This store was destroyed without a sync, so its destructor wrote CurrentTab=2.
    EXPECT_TRUE(fileText("Salatrix").contains("CurrentTab=2\n"));
    EXPECT_EQ(QFile(dir.path() + "/Salatrix").permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
}

TEST_F(PreferencesFileTest, HandEditedValuesOfTheWrongKindAnswerFactoryValues) {
    // Every factory key gets a value its kind cannot take or that is out of range; only
    // GDSMax=0.25 and HistoryDrawerOpen=TRUE are readable, and the rest must answer factory
    // values.
    auto store = fromText("[General]\n"
                          "Principal=abc\n"
                          "PrintPageNumbers=maybe\n"
                          "HistoryDrawerOpen=TRUE\n"
                          "GDSMax=0.25\n"
                          "RangeRate1=1e999\n"
                          "MasterSortField=nan\n"
                          "PrintTitle=@ByteArray(raw)\n"
                          "HomeLocation=plain text\n"
                          "RecentDocuments=@Variant(garbage)\n"
                          // Qt's own encoding of values trusts the lengths inside; a crafted
                          // one must not make the reader allocate what it claims.
                          "GeneralPrefs2=@Variant(\\0\\0\\0\\t\\xff\\xff\\xff\\xff\\xff\\xff)\n"
                          "GeneralPrefs=5\n"
                          "Loose=a, b\n"
                          "\xff\xfe=\x01\n"
                          "[[[broken\n");
    EXPECT_EQ(store->intValue("Principal"), 100000);
    // value() falls back as well, not just intValue.
    EXPECT_EQ(store->value("Principal"), QVariant(100000));
    EXPECT_TRUE(store->boolValue("PrintPageNumbers"));
    // TRUE in capitals counts as true; the factory is false, so this comes from the file.
    EXPECT_TRUE(store->boolValue("HistoryDrawerOpen"));
    EXPECT_EQ(store->floatValue("GDSMax"), 0.25f);
    // 1e999 overflows a float, so it counts as unreadable.
    EXPECT_EQ(store->floatValue("RangeRate1"), 0.5f);
    EXPECT_EQ(store->intValue("MasterSortField"), 0x43697479);
    EXPECT_EQ(store->stringValue("PrintTitle"), "Amortization Schedule");
    EXPECT_EQ(store->dataValue("HomeLocation"), QByteArray(100, '\0'));
    EXPECT_EQ(store->arrayValue("RecentDocuments"), QVariantList{});
    EXPECT_EQ(store->dictionaryValue("GeneralPrefs"), factory().value("GeneralPrefs").toMap());
    // Lists are written as JSON; plain comma text is a string, not a list.
    EXPECT_EQ(store->arrayValue("Loose"), QVariantList{});
    EXPECT_EQ(store->value("Loose"), QVariant(QStringLiteral("a, b")));

    // Binary junk reads as an empty store.
    QByteArray junk;
    // The same 4096 bytes, each below 251, on every run, so a failure repeats.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) % 251));
    auto noise = fromText(junk);
    EXPECT_EQ(noise->intValue("Principal"), 100000);
    EXPECT_EQ(noise->stringValue("PrintTitle"), "Amortization Schedule");
}

TEST_F(PreferencesFileTest, ValuesOfUnknownKindsOrTooDeepAreRefused) {
    {
        QDir().mkpath(dir.path() + "/Odd");
        // Written through QSettings directly, around the store, so the file holds values the store
        // must refuse to read.
        QSettings raw(fileOf("Odd"), QSettings::IniFormat);
        QVariant deep = QVariantList{QStringLiteral("bottom")};
        // Each round adds two levels to the one around the string, giving 81 nested lists.
        for (int i = 0; i < 40; ++i)
            deep = QVariantList{QVariantList{deep}};
        raw.setValue("RecentDocuments", deep);
        // A date is not a kind the store handles, so the whole map falls back to its factory
        // value.
        raw.setValue("GeneralPrefs", QVariantMap{{"When", QDate(2024, 3, 15)}});
        raw.sync();
    }
    auto store = reopen("Odd");
    EXPECT_EQ(store->arrayValue("RecentDocuments"), QVariantList{});
    EXPECT_EQ(store->dictionaryValue("GeneralPrefs"), factory().value("GeneralPrefs").toMap());
}

TEST_F(PreferencesFileTest, SyncReportsAFileThatCannotBeWritten) {
    // A folder where the file should be cannot be replaced by a file.
    QDir().mkpath(fileOf("Blocked"));
    PreferencesStore store("Blocked");
    store.setString("Key", "value");
    QString error;
    EXPECT_FALSE(store.sync(&error));
    // The error names the file that could not be written.
    EXPECT_TRUE(error.contains("Blocked.conf")) << error.toStdString();

    auto memory = PreferencesStore::inMemory();
    // An in-memory store has nothing to write, so sync succeeds.
    EXPECT_TRUE(memory->sync());
}

TEST_F(PreferencesFileTest, AFailedWriteKeepsTheOldFile) {
    PreferencesStore store("Limited");
    store.setString("Key", "first");
    ASSERT_TRUE(store.sync());
    // The file the store wrote, read now so it can be compared after the failed sync.
    QFile file(store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(before.contains("first"));

    // A disk that is full for the new file, for root as well; the file is smaller than any buffer.
    store.setString("Key", QString(2000, QLatin1Char('x')));
    QString error;
    bool synced = true;
    {
        // Only the sync runs inside the limit's block; the file is read back outside it.
        platform::fakes::FileSizeLimit limit(64);
        synced = store.sync(&error);
    }
    EXPECT_FALSE(synced);
    EXPECT_TRUE(error.contains("Limited.conf")) << error.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file still holds its old bytes, so the failed sync left it in place.
    EXPECT_EQ(file.readAll(), before);
}

} // namespace

// Outside the anonymous namespace, yet it uses the same fixture and runs for both stores.
TEST_P(PreferencesRulesTest, RemovingAllKeysLeavesFactoryValues) {
    store->setInt("Principal", 5);
    store->setString("PrintTitle", "Mine");
    // Both keys differ from their factory values, so both are stored.
    EXPECT_EQ(store->storedKeys().size(), 2);
    store->removeAll();
    EXPECT_TRUE(store->storedKeys().isEmpty());
    EXPECT_EQ(store->intValue("Principal"), 100000);
    EXPECT_TRUE(store->sync());
    // Only the file store has a path; the in-memory one answers an empty path.
    EXPECT_EQ(store->filePath().isEmpty(), !GetParam());
}
