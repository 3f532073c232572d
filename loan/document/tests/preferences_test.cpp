/*
 * Tests Preferences on the fixture's in-memory store. The first test covers factory values with an
 * empty store. Saving writes only values that differ from the factory ones, and a later change
 * back to a factory value removes its key. A Preferences built on the same store reads back what
 * an earlier one saved. The radio-row tables map rows to option strings and back.
 */
#include "loan/document/tests/fixture.h"

namespace quillo::test {
namespace {

// This empty subclass only gives these tests their own suite name on top of the DocumentTest
// set-up.
class PreferencesTest : public DocumentTest {};

TEST_F(PreferencesTest, FactoryValuesWithAnEmptyStore) {
    // Adding or removing a preference key changes this count.
    EXPECT_EQ(Preferences::keys().size(), 54u);
    struct Case {
        const char* key;
        QVariant value;
    };
    // Numeric factory values are compared as floats (100000.0f, 0.32f), strings as QString and
    // switches as bool.
    const Case cases[] = {
        {"Principal", 100000.0f},
        {"InterestRate", 5.0f},
        {"GDSMax", 0.32f},
        {"RangeTo7", 100.0f},
        {"RangeRate4", 1.75f},
        {"PrintTitle", QStringLiteral("Amortization Schedule")},
        {"FieldDateFormat", QStringLiteral("%d %b %Y")},
        {"PPYReportCalcMethod", QStringLiteral("50% and 25% of monthly respectively")},
        {"OpenDocumentOnLaunchOption", QStringLiteral("Open new")},
        {"HistoryDrawerOpen", false},
        {"XMLExportLD", true},
        {"PrintPaymentPIColumn", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prefs.objectForKey(QString::fromLatin1(c.key)), c.value) << c.key;
}

TEST_F(PreferencesTest, SavingRemovesFactoryValues) {
    // Principal is passed as the int 250000 but reads back from the store as a float.
    prefs.miscChanged(QStringLiteral("Principal"), 250000);
    prefs.miscChanged(QStringLiteral("PrintTitle"), QStringLiteral("My loan"));
    prefs.miscChanged(QStringLiteral("XMLExportLD"), false);
    // Period was never changed, so saving leaves it out of the store.
    prefs.saveDefaults();
    EXPECT_EQ(store->floatValue(QStringLiteral("Principal")), 250000.0f);
    EXPECT_EQ(store->stringValue(QStringLiteral("PrintTitle")), QStringLiteral("My loan"));
    // XMLExportLD was set to false, which differs from its factory value true, so it is written.
    EXPECT_TRUE(store->contains(QStringLiteral("XMLExportLD")));
    EXPECT_FALSE(store->contains(QStringLiteral("Period")));

    // A new instance reads them back; a value changed back to its factory value is removed.
    Preferences next(*store);
    EXPECT_EQ(next.objectForKey(QStringLiteral("Principal")), QVariant(250000.0f));
    // 100000 equals the factory principal, so the next save removes the key instead of storing it.
    next.miscChanged(QStringLiteral("Principal"), 100000);
    next.saveDefaults();
    EXPECT_FALSE(store->contains(QStringLiteral("Principal")));
    EXPECT_TRUE(store->contains(QStringLiteral("PrintTitle")));

    // Reverting to the defaults and quitting empties the store.
    next.revertToDefault();
    // revertToDefault replaces every displayed value with its factory value, and the following
    // save leaves no key in the store.
    EXPECT_EQ(next.displayedValues, Preferences::factoryValues());
    next.saveDefaults();
    for (const QString& key : Preferences::keys())
        EXPECT_FALSE(store->contains(key)) << key.toStdString();
}

TEST_F(PreferencesTest, DisplayedValuesAndRadioRows) {
    Preferences& p = prefs;
    // This edit reaches only displayedValues. revert reloads them from the values in force, so
    // Period goes back to the factory 25.
    p.displayedValues.insert(QStringLiteral("Period"), 30.0f);
    p.revert();
    EXPECT_EQ(p.displayedValues.value(QStringLiteral("Period")), QVariant(25.0f));
    // Row 7 falls back to "Open new", and an unknown option string maps to row 0.
    EXPECT_EQ(Preferences::launchOptionForRow(2), QStringLiteral("Don't open"));
    EXPECT_EQ(Preferences::launchOptionForRow(7), QStringLiteral("Open new"));
    EXPECT_EQ(Preferences::rowForLaunchOption(QStringLiteral("Open last")), 1);
    EXPECT_EQ(Preferences::rowForLaunchOption(QStringLiteral("nonsense")), 0);
    // Rows 1 and 5 are the two payments-per-year methods that the reports test switches between.
    EXPECT_EQ(Preferences::calcMethodForRow(1), QStringLiteral("1/26 and 1/52 of yearly respectively"));
    EXPECT_EQ(Preferences::calcMethodForRow(5), QStringLiteral("50% and 25% of monthly respectively"));
    EXPECT_EQ(Preferences::rowForCalcMethod(QStringLiteral("1/26 and 1/52 of yearly respectively")), 1);
}

// setCustomPreferenceFields copies FieldDateFormat into the form, and the start date is then
// described in that format.
TEST_F(PreferencesTest, CustomPreferenceFieldsSetTheDateFormat) {
    solveStandardLoan();
    prefs.miscChanged(QStringLiteral("FieldDateFormat"), QStringLiteral("%Y-%m-%d"));
    doc->setCustomPreferenceFields();
    EXPECT_EQ(doc->form().fieldDateFormat, QStringLiteral("%Y-%m-%d"));
    EXPECT_EQ(doc->form().startDateField->description(), QStringLiteral("2024-02-01"));
}

} // namespace
} // namespace quillo::test
