/*
 * Exercises AssetDocument on the InventoryTest fixture, whose fakes record alerts, log lines and a
 * clock time that the document takes as now. The tests cover several paths: saving to bytes and
 * loading them back, converting version-one archives built with V1Writer, refusing input that is
 * not a document, and saving to disk. Disk saves refuse to overwrite a newer save from elsewhere
 * and wait on a held file lock. Later tests drive the editor through free functions that take the
 * document and an asset: repairing missing core fields, recomputing the current value, global
 * field tools that ask questions through the fake alerts, and the field table. Each test acts
 * first and then reads node data back through the fixture's helpers, such as textOf, floatOf and
 * fieldsOf.
 */
#include "assets/core/assetdocument.h"
#include "assets/core/fieldeditor.h"
#include "assets/core/tests/fixture.h"
#include "assets/core/tests/v1writer.h"
#include "assets/core/treewalks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tallymere::test {
namespace {

using Document = InventoryTest;

// Copies the string byte for byte using its explicit size, so V1Writer output reaches
// loadDataRepresentation even if it holds zero bytes.
QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// One group with two assets, serialised with dataRepresentation and loaded into a second document
// built on the same store; no file is involved.
TEST_F(Document, SavedAndReopenedDocumentIsTheSame) {
    AssetDocument doc(*store);
    auto shared =
        AssetField::fieldWithData(QStringLiteral("Cost"), floatValue(12.5f), QStringLiteral("CURRENCY"));
    auto a = asset("Lamp", 100, 80);
    auto b = asset("Desk", 300, 250, true);
    // b is given the very same field object as a, plus a date field of its own, so the reload can
    // show whether that sharing survives.
    setFields(*a, {shared});
    setFields(*b, {shared, AssetField::fieldWithData(QStringLiteral("When"), dateValue(day(2010, 4, 5)),
                                                     QStringLiteral("CALDATE"))});
    doc.rootNode()->insertChild(group("Office", {a, b}), 0);
    doc.setDefaultBlankImage(imageValue(builtinImage(QStringLiteral("defaultBlankA"))));
    const QByteArray saved = doc.dataRepresentation();

    AssetDocument back(*store);
    QString error;
    ASSERT_TRUE(back.loadDataRepresentation(saved, &error)) << error.toStdString();
    // A current-format archive loads without conversion and without any alert.
    EXPECT_FALSE(back.wasConverted());
    EXPECT_TRUE(fakes.alerts.shown.empty());
    auto g = back.rootNode()->firstChild();
    EXPECT_EQ(g->nodeParent(), back.rootNode());
    ASSERT_EQ(g->numberOfChildren(), 2u);
    auto a2 = g->childAtIndex(0);
    auto b2 = g->childAtIndex(1);
    EXPECT_EQ(a2->nodeParent(), g);
    // Node IDs come back unchanged across the round trip.
    EXPECT_EQ(a2->nodeID(), a->nodeID());
    EXPECT_EQ(textOf(*b2, key::itemName), "Desk");
    EXPECT_TRUE(boolOf(*b2, key::assetDisposed));
    EXPECT_FLOAT_EQ(floatOf(*a2, key::assetCurrentValue), 80);
    // The shared field comes back shared.
    EXPECT_EQ(fieldsOf(*a2)[0], fieldsOf(*b2)[0]);
    EXPECT_EQ(toCalendarDate(fieldsOf(*b2)[1]->value()), day(2010, 4, 5));
    EXPECT_EQ(imageBytes(back.defaultBlankImage()), builtinImage(QStringLiteral("defaultBlankA")));
    // The test never set a's second picture, yet after the reload that well holds the Clear100
    // built-in image.
    EXPECT_EQ(imageBytes(entryOf(*a2, key::assetImageTwo)), builtinImage(QStringLiteral("Clear100")));
}

// Builds a version-one archive: flat Assets and Groups arrays in which each asset names its group
// by text.
TEST_F(Document, VersionOneDocumentIsConverted) {
    V1Writer w;
    const int a1 = w.asset(101, "Sofa", "A", 500, 400, false, false, 50000000);
    const int a2 = w.asset(102, "Chair", "A", 50, 40, true, true);
    // Ghost names a group "Nowhere" that no group record has, and it is not expected among group
    // A's children.
    const int stray = w.asset(103, "Ghost", "Nowhere", 1, 1, false);
    const int a3 = w.asset(104, "Table", "A", 70, 60, false);
    const int gA = w.group(5, "A");
    const int gB = w.group(6, "B");
    // Groups are written A then B, but below they come out as B then A.
    w.top("Assets", w.array({a1, a2, stray, a3}));
    w.top("Groups", w.array({gA, gB}));
    AssetDocument doc(*store);
    QString error;
    ASSERT_TRUE(doc.loadDataRepresentation(bytesOf(w.finish()), &error)) << error.toStdString();
    EXPECT_TRUE(doc.wasConverted());
    // Conversion shows exactly one alert, with a single button.
    ASSERT_EQ(fakes.alerts.shown.size(), 1u);
    EXPECT_EQ(fakes.alerts.shown[0].title, "Version 1 File Detected");
    EXPECT_EQ(fakes.alerts.shown[0].buttons, QStringList{"Understood"});

    const auto root = doc.rootNode();
    ASSERT_EQ(root->numberOfChildren(), 2u);
    EXPECT_EQ(textOf(*root->childAtIndex(0), key::itemName), "B");
    const auto groupA = root->childAtIndex(1);
    ASSERT_EQ(groupA->numberOfChildren(), 3u);
    const auto sofa = groupA->childAtIndex(0);
    EXPECT_EQ(textOf(*sofa, key::itemName), "Sofa");
    EXPECT_EQ(textOf(*groupA->childAtIndex(1), key::itemName), "Chair");
    EXPECT_EQ(textOf(*groupA->childAtIndex(2), key::itemName), "Table");
    // The first V1Writer argument, 101, becomes the node ID as text.
    EXPECT_EQ(sofa->nodeID(), "101");
    // The converted asset reads method None, convention None and a depreciation life of 4.
    EXPECT_EQ(methodOf(*sofa), "None");
    EXPECT_EQ(conventionOf(*sofa), "None");
    EXPECT_FLOAT_EQ(floatOf(*sofa, key::assetDepreciationLife), 4);
    EXPECT_FLOAT_EQ(floatOf(*sofa, key::assetInitialValue), 500);
    EXPECT_TRUE(boolOf(*groupA->childAtIndex(1), key::assetDisposed));
    // The last argument given for Sofa, 50000000, reads back as the commencement date's seconds
    // since 2001.
    EXPECT_EQ(dateOf(*sofa, key::assetCommencementDate)->secondsSince2001(), 50000000);
    // A purchase date that is not a date becomes now.
    EXPECT_EQ(dateOf(*groupA->childAtIndex(1), key::assetCommencementDate)->toDateTime(), fakes.clock.time);

    const auto fields = fieldsOf(*sofa);
    // Each converted asset carries these 15 fields in this fixed order.
    ASSERT_EQ(fields.size(), 15u);
    const QStringList expected = {
        "Make",     "Model",   "Serial", "Size",        "Color", "Weight",  "WeightType", "ManufactureDate",
        "Location", "GroupID", "Qty",    "Description", "Note",  "CustomA", "CustomB"};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(fields[static_cast<std::size_t>(i)]->fieldName(), expected[i]);
    EXPECT_EQ(fields[2]->value().toString(), "SN-101");
    EXPECT_EQ(fields[7]->fieldMathCode(), "CALDATE");
    EXPECT_EQ(fields[9]->fieldMathCode(), "UINT");
    // GroupID keeps the number of the group record the asset was filed under: Sofa is in A, which
    // was written with 5. Its math code is UINT.
    EXPECT_EQ(fields[9]->value().toInteger(), 5);
    EXPECT_EQ(fields[10]->value().toInteger(), 3);

    // Saved again, it is an ordinary document.
    AssetDocument again(*store);
    // Reloading the converted document's own output shows that nothing is left that would set off
    // conversion again.
    ASSERT_TRUE(again.loadDataRepresentation(doc.dataRepresentation(), &error));
    EXPECT_FALSE(again.wasConverted());
    EXPECT_EQ(again.rootNode()->childAtIndex(1)->numberOfChildren(), 3u);
}

// The Groups array is empty, so the asset has no group to go into: the load still succeeds, and
// the root stays empty.
TEST_F(Document, VersionOneWithoutGroupsOpensEmpty) {
    V1Writer w;
    w.top("Assets", w.array({w.asset(1, "Sofa", "A", 1, 1, false)}));
    w.top("Groups", w.array({}));
    AssetDocument doc(*store);
    QString error;
    ASSERT_TRUE(doc.loadDataRepresentation(bytesOf(w.finish()), &error));
    EXPECT_EQ(doc.rootNode()->numberOfChildren(), 0u);
}

TEST_F(Document, UnreadableFilesAreRefused) {
    AssetDocument doc(*store);
    QString error;
    // Bytes that are not an archive fail, with a message in error.
    EXPECT_FALSE(doc.loadDataRepresentation("not an archive", &error));
    EXPECT_FALSE(error.isEmpty());
    // A well-formed keyed archive whose only entry is Items, holding an integer, is refused as
    // well.
    const platform::Bytes other = platform::KeyedArchiver::archivedData({{"Items", Value(1)}});
    EXPECT_FALSE(doc.loadDataRepresentation(
        QByteArray(reinterpret_cast<const char*>(other.data()), static_cast<qsizetype>(other.size())),
        &error));
}

// addAsset marks the document edited and a successful save clears the flag. readFromFile brings
// back the single asset, and fails on a path that does not exist.
TEST_F(Document, FileRoundTripAndChangedState) {
    QTemporaryDir dir;
    AssetDocument doc(*store);
    doc.addAsset();
    EXPECT_TRUE(doc.isDocumentEdited());
    // The first asset gives the document its default picture.
    EXPECT_EQ(imageBytes(doc.defaultBlankImage()), builtinImage(QStringLiteral("Clear100")));
    const QString path = dir.filePath(QStringLiteral("home.tallymere"));
    ASSERT_TRUE(doc.saveToFile(path));
    EXPECT_FALSE(doc.isDocumentEdited());
    AssetDocument back(*store);
    QString error;
    ASSERT_TRUE(back.readFromFile(path, &error));
    EXPECT_EQ(totalLeafNodesUnderNode(*back.rootNode()), 1u);
    EXPECT_FALSE(back.readFromFile(dir.filePath(QStringLiteral("missing")), &error));
}

// Two documents on one path act as two programs. A save is refused with changedElsewhere once the
// other has saved the file since this document last read or wrote it.
TEST_F(Document, SavingNeverLosesWhatAnotherProgramWrote) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shared.tallymere"));
    // Reads the file's current bytes, or an empty array if it cannot be opened, so the test can
    // see whether a refused save touched the file.
    auto bytes = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    AssetDocument first(*store);
    first.addAsset();
    ASSERT_TRUE(first.saveToFile(path));

    // Another program opens the same inventory, adds a group and saves first.
    AssetDocument second(*store);
    ASSERT_TRUE(second.readFromFile(path, nullptr));
    second.addGroup();
    ASSERT_TRUE(second.saveToFile(path));
    const QByteArray theirs = bytes();

    // This document's save would lose that group: it is refused and the file kept.
    first.addAsset();
    // The refusal leaves the edited flag set, so the unsaved change still shows.
    const AssetDocument::SaveResult refused = first.saveToFile(path);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.changedElsewhere);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_TRUE(first.isDocumentEdited());
    EXPECT_EQ(bytes(), theirs);
    // Asked for, it overwrites; from then on its own saves go through again.
    ASSERT_TRUE(first.saveToFile(path, AssetDocument::OnChange::Overwrite));
    EXPECT_NE(bytes(), theirs);
    first.addAsset();
    ASSERT_TRUE(first.saveToFile(path));

    // While another program holds the file's lock, a save waits a little, then says why.
    platform::FileLock held(path);
    ASSERT_TRUE(held.lock());
    const QByteArray before = bytes();
    // The wait is cut to 50 milliseconds so the locked save fails quickly.
    first.setLockWait(std::chrono::milliseconds(50));
    first.addGroup();
    const AssetDocument::SaveResult locked = first.saveToFile(path);
    EXPECT_FALSE(locked.ok);
    EXPECT_FALSE(locked.changedElsewhere);
    EXPECT_FALSE(locked.error.isEmpty());
    EXPECT_EQ(bytes(), before);
    held.unlock();
    // Once the lock is released, the same pending change saves.
    EXPECT_TRUE(first.saveToFile(path));

    // A new document saved over a file it never read replaces it, as "Save As" does.
    AssetDocument fresh(*store);
    // A document that never read this path saves over it without the changedElsewhere refusal.
    EXPECT_TRUE(fresh.saveToFile(path));
}

// createTemporaryDataDirectory empties the folder on each call: a file made between two calls is
// gone after the second. removeTemporaryDataDirectory deletes the folder itself.
TEST_F(Document, DataFolderIsMadeAnew) {
    createTemporaryDataDirectory();
    const QString path = dataFolderPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/Tallymere Data")));
    QFile f(path + QStringLiteral("/old.tif"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    createTemporaryDataDirectory();
    EXPECT_TRUE(QDir(path).isEmpty());
    removeTemporaryDataDirectory();
    EXPECT_FALSE(QDir(path).exists());
}

// --- The editor's rules ------------------------------------------------------------------

TEST_F(Document, OlderAssetIsRepairedOnceWhenShown) {
    // Makes an older asset: salvage value and convention are removed, and the method is stored
    // under the old name Double Declining.
    AssetDocument doc(*store);
    auto a = asset("Old", 100, 100);
    ZVNode::Data data = a->nodeData();
    data.erase(key::assetSalvageValue);
    data.erase(key::assetDepreciationConvention);
    data[key::assetDepreciationMethod] = Value("Double Declining");
    a->setNodeData(data);
    doc.rootNode()->insertChild(a, 0);
    // Merely displaying the asset changes the stored method to its current label.
    StandardFieldControls c = displayAssetInEditor(doc, *a);
    EXPECT_EQ(methodOf(*a), "Declining Balance (200%)");
    c.salvageValue = -5;
    // The first change adds each missing core field, logs one line per key and marks the document
    // edited. The salvage value reads 0 afterwards, although the control held -5.
    const auto enabling = assetStandardFieldChanged(doc, *a, c);
    EXPECT_TRUE(doc.isDocumentEdited());
    EXPECT_EQ(fakes.log.lines.count(
                  QStringLiteral("Asset found without core field: assetSalvageValue. Field added.")),
              1);
    EXPECT_EQ(fakes.log.lines.count(QStringLiteral(
                  "Asset found without core field: assetDepreciationConvention. Field added.")),
              1);
    EXPECT_FLOAT_EQ(floatOf(*a, key::assetSalvageValue), 0);
    EXPECT_EQ(conventionOf(*a), "None");
    // With the method now Declining Balance (200%), the convention control is enabled.
    EXPECT_TRUE(enabling.conventionEnabled);
    // A second display and change find both fields present, so no new log line is written and the
    // count stays at two.
    c = displayAssetInEditor(doc, *a);
    assetStandardFieldChanged(doc, *a, c);
    EXPECT_EQ(fakes.log.lines.size(), 2);
}

// An asset of 1000 with no depreciation set up, then switched to a yearly percentage in the
// editor.
TEST_F(Document, StandardFieldChangeRecomputesTheCurrentValue) {
    AssetDocument doc(*store);
    auto a = asset("Car", 1000, 1000);
    doc.rootNode()->insertChild(a, 0);
    StandardFieldControls c = displayAssetInEditor(doc, *a);
    c.method = QStringLiteral("Specified % Per Yr");
    c.rate = 20;
    c.halfFirst = true;
    c.commencementDate = day(2023, 6, 1);
    // The expected 900 equals 1000 less half of a 20% year, which is 100.
    auto e = assetStandardFieldChanged(doc, *a, c);
    // For Specified % Per Yr the enabling comes back false, true, true.
    EXPECT_EQ(e, (StandardFieldEnabling{false, true, true}));
    EXPECT_FLOAT_EQ(floatOf(*a, key::assetCurrentValue), 900);
    EXPECT_TRUE(boolOf(*a, key::assetDepreciationHalfFirst));
    // Clearing the rate stores 0 and leaves the half-first flag as it was.
    c.rate.reset();
    c.halfFirst = false;
    assetStandardFieldChanged(doc, *a, c);
    EXPECT_FLOAT_EQ(floatOf(*a, key::assetDepreciationRate), 0);
    EXPECT_TRUE(boolOf(*a, key::assetDepreciationHalfFirst));
    // With method None the current value follows the initial value, so setting 777 gives 777.
    c.method = QStringLiteral("None");
    c.initialValue = 777;
    EXPECT_EQ(assetStandardFieldChanged(doc, *a, c), (StandardFieldEnabling{false, false, false}));
    EXPECT_FLOAT_EQ(floatOf(*a, key::assetCurrentValue), 777);
    // enablingForMethod gives the same answer without an asset: Sum of Years Digits enables none
    // of the three controls.
    EXPECT_EQ(enablingForMethod(QStringLiteral("Sum of Years Digits")),
              (StandardFieldEnabling{false, false, false}));
}

// The global field tools return false on refusal or Cancel and report through alerts. The fakes
// record each title, message and button list, and answers queues replies to questions.
TEST_F(Document, GlobalFieldToolsCheckAndAsk) {
    AssetDocument doc(*store);
    doc.rootNode()->insertChild(group("Only groups"), 0);
    // The document holds only a group, so there is no asset to add a field to.
    EXPECT_FALSE(globalFieldAdd(doc, QStringLiteral("Serial"), QStringLiteral("STRING")));
    EXPECT_EQ(fakes.alerts.shown.back().title, "No Assets");
    doc.rootNode()->firstChild()->insertChildren({asset("a"), asset("b")}, 0);
    // The assets are inserted straight into the tree, so the outline datasource is reloaded before
    // the tools look for assets.
    doc.olds().reload();

    EXPECT_FALSE(globalFieldAdd(doc, QString(), QStringLiteral("STRING")));
    EXPECT_EQ(fakes.alerts.shown.back().title, "Invalid Field Name");
    // The name limit is 30 characters: 31 is refused, and exactly 30 is accepted next.
    EXPECT_FALSE(globalFieldAdd(doc, QString(31, QLatin1Char('x')), QStringLiteral("STRING")));
    EXPECT_EQ(fakes.alerts.shown.back().message,
              "The field name cannot be longer than 30 characters. Please shorten the name.");
    EXPECT_TRUE(globalFieldAdd(doc, QString(30, QLatin1Char('x')), QStringLiteral("BOOL")));
    EXPECT_TRUE(globalFieldAdd(doc, QStringLiteral("Bought"), QStringLiteral("CALDATE")));
    // A name that is already in use is refused, whatever math code is asked for.
    EXPECT_FALSE(globalFieldAdd(doc, QStringLiteral("Bought"), QStringLiteral("STRING")));
    EXPECT_EQ(fakes.alerts.shown.back().message,
              "The field name is already in use. Please choose a new, and unique name.");
    auto a = doc.rootNode()->firstChild()->firstChild();
    ASSERT_EQ(fieldsOf(*a).size(), 2u);
    // A new CALDATE field starts at the date of the fake clock's time.
    EXPECT_EQ(fieldsOf(*a)[1]->value(), dateValue(platform::CalendarDate(fakes.clock.time)));

    // Editing keeps its own name; the question counts the fields; Cancel changes nothing.
    fakes.alerts.answers = {1};
    // Queued answer 1 makes the question end in Cancel, so the field keeps CALDATE. The repeated
    // call, with the queue used up, goes ahead.
    EXPECT_FALSE(globalFieldEdit(doc, QStringLiteral("Bought"), QStringLiteral("Bought"), Value(5),
                                 QStringLiteral("INT")));
    // The 2 in the question is the number of assets that hold a field named Bought.
    EXPECT_EQ(
        fakes.alerts.shown.back().message,
        "You are about to modify 2 fields, this action cannot be undone. If you wish to proceed, click Edit. "
        "Otherwise you may cancel.");
    EXPECT_EQ(fieldsOf(*a)[1]->fieldMathCode(), "CALDATE");
    EXPECT_TRUE(globalFieldEdit(doc, QStringLiteral("Bought"), QStringLiteral("Bought"), Value(5),
                                QStringLiteral("INT")));
    EXPECT_EQ(fieldsOf(*a)[1]->value().toInteger(), 5);

    // A rename alone keeps every asset's own value and code, and asks the same question.
    auto b = doc.rootNode()->firstChild()->childAtIndex(1);
    auto fields = fieldsOf(*b);
    // b's Bought becomes a UINT holding 9, so the rename can be seen to keep each asset's own
    // value and code.
    fields[1] = AssetField::fieldWithData(QStringLiteral("Bought"), Value(9), QStringLiteral("UINT"));
    setFields(*b, fields);
    // assetChanged tells the document about the direct edit to b.
    doc.assetChanged(*b);
    fakes.alerts.answers = {1};
    EXPECT_FALSE(globalFieldRename(doc, QStringLiteral("Bought"), QStringLiteral("Paid")));
    EXPECT_EQ(fieldsOf(*a)[1]->fieldName(), "Bought");
    // The 30-character name was added earlier as a BOOL field and is already in use, so this
    // rename is refused.
    EXPECT_FALSE(globalFieldRename(doc, QStringLiteral("Bought"), QString(30, QLatin1Char('x'))));
    EXPECT_EQ(fakes.alerts.shown.back().title, "Invalid Field Name");
    EXPECT_TRUE(globalFieldRename(doc, QStringLiteral("Bought"), QStringLiteral("Paid")));
    EXPECT_EQ(fakes.alerts.shown.back().title, "Edit All Named Fields");
    EXPECT_EQ(fieldsOf(*a)[1]->fieldName(), "Paid");
    EXPECT_EQ(fieldsOf(*a)[1]->value().toInteger(), 5);
    EXPECT_EQ(fieldsOf(*a)[1]->fieldMathCode(), "INT");
    EXPECT_EQ(fieldsOf(*b)[1]->value().toInteger(), 9);
    EXPECT_EQ(fieldsOf(*b)[1]->fieldMathCode(), "UINT");
    // After the rename, the totals count both assets under Paid and no longer know Bought.
    EXPECT_EQ(doc.totals().all().totalLeafNodesWithFieldName(QStringLiteral("Paid")), 2u);
    EXPECT_FALSE(doc.totals().all().fieldNameExists(QStringLiteral("Bought")));

    // Delete asks with Delete and Cancel buttons. With no answer queued it goes ahead, and each
    // asset drops back to one field.
    EXPECT_TRUE(globalFieldDelete(doc, QStringLiteral("Paid")));
    EXPECT_EQ(fakes.alerts.shown.back().buttons, (QStringList{"Delete", "Cancel"}));
    EXPECT_EQ(fieldsOf(*a).size(), 1u);
}

// Table columns 0, 1 and 2 edit the name, the value and the math code. Each edit builds a new
// AssetField in place of the old one.
TEST_F(Document, FieldTableEditsBuildNewFields) {
    auto a = asset("a");
    addField(a, "Serial", Value("42"), "STRING");
    EditorTableDatasource table;
    table.setCurrentNode(a);
    const auto before = fieldsOf(*a)[0];
    // Switching the text 42 to INT leaves the value null rather than converting it.
    ASSERT_TRUE(table.setData(table.index(0, 2), QStringLiteral("INT")));
    EXPECT_TRUE(fieldsOf(*a)[0]->value().isNull()); // no number carried over from text
    EXPECT_EQ(before->fieldMathCode(), "STRING");   // the old field is untouched
    // Text -12.7 entered into an INT field becomes -12.
    ASSERT_TRUE(table.setData(table.index(0, 1), QStringLiteral("-12.7")));
    EXPECT_EQ(fieldsOf(*a)[0]->value().toInteger(), -12);
    ASSERT_TRUE(table.setData(table.index(0, 0), QStringLiteral("Count")));
    EXPECT_EQ(table.data(table.index(0, 0)).toString(), "Count");
    EXPECT_EQ(table.data(table.index(0, 1)).toString(), "-12");
    EXPECT_EQ(valueInputForCode(QStringLiteral("UINT")), ValueInput::Integer);
    EXPECT_EQ(valueInputForCode(QStringLiteral("FLOAT5")), ValueInput::Float);
}

} // namespace
} // namespace tallymere::test

namespace tallymere::test {
namespace {

// Writes the seed documents of the reader's fuzz target into the folder named by
// TALLYMERE_WRITE_FUZZ_SEEDS; does nothing otherwise.
TEST_F(Document, WritesFuzzSeedsWhenAsked) {
    const QString folder = qEnvironmentVariable("TALLYMERE_WRITE_FUZZ_SEEDS");
    if (folder.isEmpty())
        GTEST_SKIP();
    // ASSERT_TRUE inside the lambda returns only from the lambda, but it still marks the test
    // failed.
    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder + QLatin1Char('/') + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    AssetDocument doc(*store);
    auto a = asset("Press", 1000, 887.5f);
    a->setObject(Value("Double Declining"), key::assetDepreciationMethod);
    a->setObject(Value("Mid Quarter"), key::assetDepreciationConvention);
    // One field per math code, each parsed from the text 12 by that code's rules, so the seeds
    // hold every field type.
    for (const QString& code : mathCodes())
        addField(a, code.toUtf8().constData(),
                 parseFieldText(code, QStringLiteral("12"), QStringLiteral("%d %b %Y"), day(2020, 1, 1)),
                 code.toUtf8().constData());
    auto b = asset("Desk", 300, 250, true);
    b->setObject(Value("Specified % Per Yr"), key::assetDepreciationMethod);
    b->setObject(floatValue(20), key::assetDepreciationRate);
    doc.rootNode()->insertChildren({group("Office", {a, group("Drawer", {b})}), asset("Loose")}, 0);
    write("current.bin", doc.dataRepresentation());
    // This seed encodes only the root node and default picture through a separate KeyedArchiver as
    // XML, unlike the binary dataRepresentation.
    platform::KeyedArchiver xml;
    xml.encodeObject("rootNode", Value(std::static_pointer_cast<platform::Archivable>(doc.rootNode())));
    xml.encodeObject("defaultBlankImage", imageValue(builtinImage(QStringLiteral("defaultBlankA"))));
    write("current.xml", QByteArray::fromStdString(xml.finishXml()));

    V1Writer w;
    const int a1 = w.asset(101, "Sofa", "A", 500, 400, false, false, 50000000);
    const int a2 = w.asset(102, "Chair", "A", 50, 40, true, true);
    const int a3 = w.asset(103, "Ghost", "Nowhere", 1, 1, false);
    w.top("Assets", w.array({a1, a2, a3}));
    w.top("Groups", w.array({w.group(5, "A"), w.group(6, "B")}));
    write("version1.xml", QByteArray::fromStdString(w.finish()));
    AssetDocument converted(*store);
    QString error;
    // The converted seed is the same version-one bytes, loaded and then saved in the current form.
    ASSERT_TRUE(converted.loadDataRepresentation(QByteArray::fromStdString(w.finish()), &error));
    write("version1-converted.bin", converted.dataRepresentation());
}

} // namespace
} // namespace tallymere::test

namespace tallymere::test {
namespace {

// Three wells: a built-in picture, an empty value and a three-byte value.
TEST_F(Document, EmptyPictureWellsReceiveTheTransparentPicture) {
    auto a = asset("a");
    std::array<Value, 3> wells = {imageValue(builtinImage(QStringLiteral("defaultBlankA"))), Value(),
                                  imageValue(platform::Bytes{1, 2, 3})};
    // The first well's picture is kept. The empty well and the three-byte value both end up as
    // Clear100.
    assetImageViewChanged(*a, wells);
    EXPECT_EQ(imageBytes(entryOf(*a, key::assetImage)), builtinImage(QStringLiteral("defaultBlankA")));
    EXPECT_EQ(imageBytes(entryOf(*a, key::assetImageTwo)), builtinImage(QStringLiteral("Clear100")));
    EXPECT_EQ(imageBytes(entryOf(*a, key::assetImageThree)), builtinImage(QStringLiteral("Clear100")));
}

} // namespace
} // namespace tallymere::test

namespace tallymere::test {
namespace {

// The node data holds a group under junk, an array that points back at the asset under loop, and a
// fields array that mixes an AssetField with a plain string.
TEST_F(Document, ForeignRecordsInNodeDataAreDropped) {
    AssetDocument doc(*store);
    auto a = asset("a");
    auto stray = group("stray", {asset("inside")});
    a->setObject(Value(std::static_pointer_cast<platform::Archivable>(stray)), "junk");
    a->setObject(Value(Value::Array{Value(std::static_pointer_cast<platform::Archivable>(a))}), "loop");
    auto fields = fieldsOf(*a);
    Value::Array mixed = {Value(std::static_pointer_cast<platform::Archivable>(AssetField::fieldWithData(
                              QStringLiteral("Serial"), Value("1"), QStringLiteral("STRING")))),
                          Value("not a field")};
    a->setObject(Value(mixed), key::assetFields);
    doc.rootNode()->insertChild(a, 0);
    const QByteArray saved = doc.dataRepresentation();
    a->setNodeData({}); // the test's own loop

    AssetDocument back(*store);
    QString error;
    // The saved bytes still load: junk and loop come back null, and only the real field survives
    // in the fields array.
    ASSERT_TRUE(back.loadDataRepresentation(saved, &error)) << error.toStdString();
    auto b = back.rootNode()->firstChild();
    EXPECT_TRUE(entryOf(*b, "junk").isNull());
    EXPECT_TRUE(entryOf(*b, "loop").isNull());
    ASSERT_EQ(fieldsOf(*b).size(), 1u);
    EXPECT_EQ(entryOf(*b, key::assetFields).toArray().size(), 1u);
    EXPECT_EQ(textOf(*b, key::itemName), "a");
}

} // namespace
} // namespace tallymere::test
