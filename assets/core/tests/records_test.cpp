/*
 * Checks the record-level helpers of the inventory: what a blank asset or group holds, how an
 * AssetField puts its value into a slot chosen by its math code, how typed text is parsed and
 * values are shown for each code, and how fields survive a keyed archive round trip. A global
 * environment creates one QGuiApplication before any test runs and deletes it after the last one,
 * so every test that touches fonts or pictures shares it. Each fixture derives from InventoryTest,
 * so the clock and the preferences are the scripted ones.
 */
#include "assets/core/tests/fixture.h"

#include <QGuiApplication>

namespace tallymere::test {
namespace {

// Fonts, TIFF plugins and PDF output want a GUI application; the offscreen platform will do.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // argc and argv are static because QGuiApplication keeps references to them for its whole
        // lifetime, and locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "tallymere_core_test";
        static char* argv[] = {name, nullptr};
        app = new QGuiApplication(argc, argv);
    }
    // Runs once after the last test, so the application outlives every test body.
    void TearDown() override { delete app; }
    QGuiApplication* app = nullptr;
};
// The call runs at namespace scope during static initialisation, before RUN_ALL_TESTS; googletest
// takes ownership of the environment, and the variable exists only to force the call.
[[maybe_unused]] const auto* const guiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

using Records = InventoryTest;

// The asset is built exactly as the fixture's asset() starts, so these are the defaults that
// helper overwrites. The commencement date equals the fake clock's time, and the convention entry
// is absent even though conventionOf reads it as "None".
TEST_F(Records, NewAssetHasTheStandardEntriesAndNoFields) {
    auto a = createBlankAssetNode(imageValue(builtinImage(QStringLiteral("Clear100"))), now());
    EXPECT_TRUE(a->isLeaf());
    EXPECT_EQ(textOf(*a, key::itemName), "New Asset");
    EXPECT_EQ(floatOf(*a, key::assetDepreciationLife), 4.0f);
    EXPECT_EQ(methodOf(*a), "None");
    EXPECT_TRUE(entryOf(*a, key::assetDepreciationConvention).isNull());
    EXPECT_EQ(conventionOf(*a), "None");
    EXPECT_EQ(dateOf(*a, key::assetCommencementDate)->toDateTime(), fakes.clock.time);
    EXPECT_TRUE(fieldsOf(*a).empty());
    EXPECT_TRUE(holdsImage(a->nodeData().at(key::assetImageThree)));
    auto g = createBlankGroupNode();
    EXPECT_TRUE(g->isGroup());
    EXPECT_EQ(textOf(*g, key::itemName), "New Group");
}

// Each code picks one typed slot: CALDATE fills the date slot and leaves the number slot null,
// while CURRENCY fills the number slot and not the string slot.
TEST_F(Records, FieldValueGoesIntoTheSlotOfItsCode) {
    AssetField date(QStringLiteral("When"), dateValue(day(2020, 1, 2)), QStringLiteral("CALDATE"));
    EXPECT_EQ(date.fieldDateValue().type(), Value::Type::Date);
    EXPECT_TRUE(date.fieldNumberValue().isNull());
    AssetField money(QStringLiteral("Cost"), Value(3.5), QStringLiteral("CURRENCY"));
    EXPECT_EQ(money.fieldNumberValue().toReal(), 3.5);
    EXPECT_TRUE(money.fieldStringValue().isNull());
    AssetField text(QStringLiteral("Serial"), Value("X1"), QStringLiteral("STRING"));
    EXPECT_EQ(text.fieldStringValue().toString(), "X1");
}

// Every case is parsed with the same format and reference day.
TEST_F(Records, TypedTextIsReadByMathCode) {
    const auto now = day(2024, 1, 15);
    const QString fmt = QStringLiteral("%d %b %Y");
    struct Case {
        const char* code;
        const char* text;
        Value expected;
    };
    // INT "-12.7" gives -12 while UINT gives 12, and unreadable UINT text gives 0. An INT too
    // large for 32 bits clamps to 2147483647. BOOL "yes" and "true" read as false while "YES", "Y"
    // and "1" read as true, so letter case matters.
    const Case cases[] = {
        {"UINT", "-12.7", Value(12)},
        {"UINT", "abc", Value(0)},
        {"INT", "-12.7", Value(-12)},
        {"INT", " 42xyz", Value(42)},
        {"BOOL", "yes", Value(false)},
        {"BOOL", "YES", Value(true)},
        {"BOOL", "Y", Value(true)},
        {"BOOL", "1", Value(true)},
        {"BOOL", "true", Value(false)},
        {"FLOAT2", "3.456", floatValue(3.456f)},
        {"STRING", "O'Brien", Value("O'Brien")},
        {"INT", "99999999999", Value(2147483647)},
    };
    // The streamed code and text name the failing case, which the expected value alone would not
    // show.
    for (const Case& c : cases)
        EXPECT_EQ(parseFieldText(QString::fromLatin1(c.code), QString::fromLatin1(c.text), fmt, now),
                  c.expected)
            << c.code << " " << c.text;
    EXPECT_EQ(
        toCalendarDate(parseFieldText(QStringLiteral("CALDATE"), QStringLiteral("03 Mar 2021"), fmt, now)),
        day(2021, 3, 3));
    // Unreadable date text falls back to the reference day passed in, not to a null value.
    EXPECT_EQ(
        toCalendarDate(parseFieldText(QStringLiteral("CALDATE"), QStringLiteral("gibberish"), fmt, now)),
        now);
}

// Table text rounds CURRENCY to two places without a sign and trims FLOAT to "0.5". Report text
// adds "$" and prints FLOAT5 with five decimals and FLOAT with six.
TEST_F(Records, ValuesAreShownByMathCode) {
    const QString fmt = QStringLiteral("%d %b %Y");
    AssetField money(QStringLiteral("Cost"), floatValue(3.456f), QStringLiteral("CURRENCY"));
    EXPECT_EQ(tableText(money, fmt, day(2024, 1, 1)), "3.46");
    EXPECT_EQ(reportText(money, fmt), "$3.46");
    AssetField flag(QStringLiteral("Insured"), Value(false), QStringLiteral("BOOL"));
    EXPECT_EQ(tableText(flag, fmt, day(2024, 1, 1)), "No");
    EXPECT_EQ(reportText(flag, fmt), "No");
    AssetField f5(QStringLiteral("Ratio"), floatValue(0.5f), QStringLiteral("FLOAT5"));
    EXPECT_EQ(reportText(f5, fmt), "0.50000");
    AssetField f(QStringLiteral("Ratio"), floatValue(0.5f), QStringLiteral("FLOAT"));
    EXPECT_EQ(reportText(f, fmt), "0.500000");
    EXPECT_EQ(tableText(f, fmt, day(2024, 1, 1)), "0.5");
    AssetField u(QStringLiteral("Qty"), Value(7), QStringLiteral("UINT"));
    EXPECT_EQ(reportText(u, fmt), "7");
    AssetField d(QStringLiteral("When"), dateValue(day(2006, 12, 15)), QStringLiteral("CALDATE"));
    EXPECT_EQ(reportText(d, fmt), "15 Dec 2006");
    // An empty CALDATE has no report text, so a report can skip it, but its table text is the
    // reference day passed as the third argument.
    AssetField empty(QStringLiteral("When"), Value(), QStringLiteral("CALDATE"));
    EXPECT_FALSE(reportText(empty, fmt).has_value());
    EXPECT_EQ(tableText(empty, fmt, day(2024, 1, 15)), "15 Jan 2024");
    // An unknown code such as COLOUR also yields no report text.
    AssetField odd(QStringLiteral("X"), Value(1), QStringLiteral("COLOUR"));
    EXPECT_FALSE(reportText(odd, fmt).has_value());
}

// plainNumber prints the shortest exact form, so 0.1f shows as "0.1" and not its longer float
// expansion. The test also pins the SQL type of two codes and a count of ten math codes.
TEST_F(Records, PlainNumbersAreShortAndExact) {
    EXPECT_EQ(plainNumber(floatValue(1000)), "1000");
    EXPECT_EQ(plainNumber(floatValue(12.5f)), "12.5");
    EXPECT_EQ(plainNumber(floatValue(0.1f)), "0.1");
    EXPECT_EQ(plainNumber(Value(42)), "42");
    EXPECT_EQ(sqlType(QStringLiteral("FLOAT")), "number(9,10)");
    EXPECT_EQ(sqlType(QStringLiteral("BOOL")), "boolean");
    EXPECT_EQ(mathCodes().size(), 10);
}

// The three fields cover a string slot, a date slot and a null INT value. After the binary archive
// is decoded, their order, their values, the code of the empty field and the asset image must all
// be back.
TEST_F(Records, FieldCodingKeepsEverySlot) {
    auto node = asset("A");
    addField(node, "Serial", Value("S-1"), "STRING");
    addField(node, "When", dateValue(day(2020, 5, 6)), "CALDATE");
    addField(node, "Qty", Value(), "INT");
    platform::KeyedArchiver archiver;
    archiver.encodeObject("root", Value(std::static_pointer_cast<platform::Archivable>(node)));
    std::string error;
    auto reader = platform::KeyedUnarchiver::open(archiver.finishBinary(), &error);
    ASSERT_TRUE(reader);
    // toObjectOf gives null when the decoded object is not a ZVNode, and the next assertion
    // catches that.
    auto back = reader->decodeObject("root").toObjectOf<ZVNode>();
    ASSERT_TRUE(back);
    const auto fields = fieldsOf(*back);
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0]->fieldStringValue().toString(), "S-1");
    EXPECT_EQ(toCalendarDate(fields[1]->fieldDateValue()), day(2020, 5, 6));
    EXPECT_TRUE(fields[2]->value().isNull());
    EXPECT_EQ(fields[2]->fieldMathCode(), "INT");
    EXPECT_TRUE(holdsImage(back->nodeData().at(key::assetImage)));
}

// A year counts only once its anniversary day is reached: 1 June 2020 to 31 May 2024 gives 3, and
// to 1 June 2024 gives 4. Reversed dates give a negative count.
TEST_F(Records, WholeYearsCountOnlyCompletedYears) {
    EXPECT_EQ(wholeYearsBetween(day(2020, 6, 1), day(2024, 5, 31)), 3);
    EXPECT_EQ(wholeYearsBetween(day(2020, 6, 1), day(2024, 6, 1)), 4);
    EXPECT_EQ(wholeYearsBetween(day(2024, 6, 1), day(2020, 6, 2)), -3);
    // clampToInt maps NaN to 0 and maps values beyond the int range to the int maximum.
    EXPECT_EQ(clampToInt(std::nan("")), 0);
    EXPECT_EQ(clampToInt(1e30), 2147483647);
}

} // namespace
} // namespace tallymere::test
