/*
 * Checks the depreciation core against hand-worked numbers. A table of method and convention cases
 * compares each schedule's years, charges, values and some percents. Other tests cover the cut-off
 * of a disposed schedule, the first-year fraction helpers and leap years, and current values at a
 * fixed date. They also read terms from an asset node and check its table model, and confirm that
 * damaged lives keep schedules bounded.
 */
#include "assets/core/depreciation.h"
#include "assets/core/tests/fixture.h"

#include <limits>

namespace tallymere::test {
namespace {

using Depreciation = InventoryTest;

// Terms with the values the tables vary; the rest as a new asset has them.
DepreciationTerms terms(const char* method, const char* convention, float V, float S, float L,
                        platform::CalendarDate commenced, float rate = 0, bool halfFirst = false) {
    DepreciationTerms t;
    t.method = QString::fromLatin1(method);
    t.convention = QString::fromLatin1(convention);
    t.initialValue = V;
    t.salvageValue = S;
    t.life = L;
    t.rate = rate;
    t.halfFirst = halfFirst;
    t.commencementDate = commenced;
    // The disposal date is only a filler equal to commencement; tests that dispose an asset set
    // both the flag and the date.
    t.disposalDate = commenced;
    return t;
}

TEST_F(Depreciation, Schedules) {
    const auto march2005 = day(2005, 3, 1);
    struct Case {
        DepreciationTerms terms;
        std::vector<float> depreciation;
        std::vector<float> values;
        std::vector<float> percents; // empty: not checked
    };
    // Worked numbers: Straight Line depreciates 1000 − 100 = 900 at 225 a year, and Mid Year
    // halves the first and last years. Its percents are of 900, for example 112.5 / 900 = 12.5.
    // The declining-balance percents are of the year's opening value, such as 337.5 / 775. Sum of
    // Years Digits charges 900·4/10 = 360, then 270, 180 and 90. Specified 20% with halfFirst
    // charges 1000·0.2·0.5 = 100, then 20% of 900, 720 and 576.
    const Case cases[] = {
        {terms("Straight Line", "Mid Year", 1000, 100, 4, march2005),
         {112.5f, 225, 225, 225, 112.5f},
         {887.5f, 662.5f, 437.5f, 212.5f, 100},
         {12.5f, 25, 25, 25, 12.5f}},
        // The fifth candidate year charges nothing and is dropped.
        {terms("Straight Line", "First of Year", 1000, 100, 4, march2005),
         {225, 225, 225, 225},
         {775, 550, 325, 100},
         {}},
        // The first year stays although it charges nothing.
        {terms("Straight Line", "None", 1000, 100, 4, march2005),
         {0, 225, 225, 225, 225},
         {1000, 775, 550, 325, 100},
         {}},
        {terms("Declining Balance (200%)", "Mid Year", 1000, 100, 4, march2005),
         {225, 337.5f, 168.75f, 84.375f, 10.546875f},
         {775, 437.5f, 268.75f, 184.375f, 173.828125f},
         {22.5f, static_cast<float>(static_cast<double>(337.5f / 775.0f) * 100.0)}},
        // A former name is read as the method it became.
        {terms("Double Declining", "Mid Year", 1000, 100, 4, march2005),
         {225, 337.5f, 168.75f, 84.375f, 10.546875f},
         {775, 437.5f, 268.75f, 184.375f, 173.828125f},
         {}},
        {terms("Sum of Years Digits", "None", 1000, 100, 4, march2005),
         {360, 270, 180, 90},
         {640, 370, 190, 100},
         {}},
        {terms("Specified % Per Yr", "None", 1000, 0, 4, march2005, 20, true),
         {100, 180, 144, 115.2f},
         {900, 720, 576, 460.8f},
         {}},
        {terms("None", "None", 500, 0, 2, march2005), {0, 0, 0}, {500, 500, 500}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terms.method.toStdString() + " / " + c.terms.convention.toStdString());
        const auto rows = depreciationSchedule(c.terms);
        ASSERT_EQ(rows.size(), c.depreciation.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows run in consecutive years starting with the commencement year, 2005.
            EXPECT_EQ(rows[i].year, 2005 + static_cast<int>(i));
            EXPECT_FLOAT_EQ(rows[i].depreciation, c.depreciation[i]) << "row " << i;
            EXPECT_FLOAT_EQ(rows[i].value, c.values[i]) << "row " << i;
            // Percents are checked only for as many leading rows as a case lists.
            if (i < c.percents.size()) {
                EXPECT_FLOAT_EQ(rows[i].depPercent, c.percents[i]) << "row " << i;
            }
        }
    }
}

TEST_F(Depreciation, DisposedScheduleHasOneYearMoreThanWholeYears) {
    auto t = terms("None", "None", 500, 0, 10, day(2005, 3, 1));
    t.disposed = true;
    // Commenced in March 2005 and disposed in June 2007 gives two whole years, so rows for 2005,
    // 2006 and 2007.
    t.disposalDate = day(2007, 6, 1);
    EXPECT_EQ(depreciationSchedule(t).size(), 3u);
}

TEST_F(Depreciation, FirstYearFractions) {
    // From the expected values: February counts 3.5 of 4 quarters and November 0.5. March counts
    // 9.5 of 12 months from mid-month and 10 from the first. Day ratios run from 0 on 31 December
    // to 364/365 on 1 January.
    EXPECT_FLOAT_EQ(quarterYearRatio(day(2005, 2, 1)), 0.875f);
    EXPECT_FLOAT_EQ(quarterYearRatio(day(2005, 11, 1)), 0.125f);
    EXPECT_FLOAT_EQ(middleOfMonthRatio(day(2005, 3, 1)), static_cast<float>(9.5 / 12));
    EXPECT_FLOAT_EQ(firstOfMonthRatio(day(2005, 3, 1)), static_cast<float>(10.0 / 12));
    EXPECT_FLOAT_EQ(daysFromEndOfYearAsRatio(day(2004, 12, 31)), 0.0f);
    EXPECT_FLOAT_EQ(daysFromEndOfYearAsRatio(day(2005, 1, 1)), static_cast<float>(364.0 / 365));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_TRUE(isLeapYear(2004));
}

TEST_F(Depreciation, CurrentValues) {
    // The date is fixed, so expectations do not move with the clock. 662.5 is the second
    // straight-line row, and 640 is the first sum-of-years value, where disposal in 2006 stops the
    // schedule.
    const auto now = day(2024, 1, 15);
    auto disposed = terms("Sum of Years Digits", "None", 1000, 100, 4, day(2005, 3, 1));
    disposed.disposed = true;
    disposed.disposalDate = day(2006, 4, 1);
    struct Case {
        const char* what;
        DepreciationTerms terms;
        float expected;
    };
    const Case cases[] = {
        {"straight line within its first year",
         terms("Straight Line", "Mid Year", 1000, 100, 4, day(2023, 6, 1)), 1000},
        {"a percentage charged in the first year",
         terms("Specified % Per Yr", "None", 1000, 0, 4, day(2023, 6, 1), 20), 800},
        {"two whole years of straight line",
         terms("Straight Line", "Mid Year", 1000, 100, 4, day(2021, 6, 1)), 662.5f},
        {"a former name", terms("Double Declining", "Mid Year", 1000, 100, 4, day(2022, 6, 1)), 775},
        {"stops at the disposal date", disposed, 640},
        {"no method", terms("None", "None", 1000, 100, 4, day(2000, 1, 1)), 1000},
        // Long after a four-year life the value is the value at the end of the life.
        {"straight line, Mid Year, long after",
         terms("Straight Line", "Mid Year", 1000, 100, 4, day(2004, 1, 1)), 100},
        {"straight line, None, long after", terms("Straight Line", "None", 1000, 100, 4, day(2004, 1, 1)),
         100},
        {"straight line, Full, long after", terms("Straight Line", "Full", 1000, 100, 4, day(2004, 1, 1)),
         100},
        {"sum of digits, long after", terms("Sum of Years Digits", "None", 1000, 100, 4, day(2004, 1, 1)),
         100},
        {"declining balance, long after",
         terms("Declining Balance (200%)", "Mid Year", 1000, 100, 4, day(2004, 1, 1)), 173.828125f},
        {"below a cent shows as 0", terms("Straight Line", "Mid Year", 0.005f, 0, 4, day(2023, 6, 1)), 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(currentValueThisYear(c.terms, now), c.expected) << c.what;
}

TEST_F(Depreciation, TermsOfAnAssetAndItsTable) {
    auto a = asset("Press", 1000, 1000);
    a->setObject(Value("Double Declining"), key::assetDepreciationMethod);
    a->setObject(Value("Mid Year"), key::assetDepreciationConvention);
    a->setObject(floatValue(100), key::assetSalvageValue);
    a->setObject(dateValue(day(2005, 3, 1)), key::assetCommencementDate);
    const DepreciationTerms t = depreciationTermsOf(*a, now());
    EXPECT_EQ(t.method, "Double Declining");
    EXPECT_FLOAT_EQ(t.life, 4);
    DepScheduleDataSource table;
    table.setCurrentNode(a);
    // Building the schedule once stores the method's current name.
    EXPECT_EQ(methodOf(*a), "Declining Balance (200%)");
    // The terms t were read before setCurrentNode renamed the method, yet they produce the same
    // rows. Row 0, column 1 shows the 225 charge formatted to two decimals.
    EXPECT_EQ(table.tableInfo(), depreciationSchedule(t));
    EXPECT_EQ(table.data(table.index(0, 1)).toString(), "225.00");
    // Missing entries read as neutral values and now.
    const DepreciationTerms empty = depreciationTermsOf(*ZVNode::nodeWithData({}, true), now());
    EXPECT_EQ(empty.method, "None");
    EXPECT_EQ(empty.commencementDate, now());
}

TEST_F(Depreciation, DamagedLivesStayBounded) {
    // Each damaged life, including NaN, is tried with every method. The schedule may not exceed
    // maxScheduleYears, and the current value call must simply return.
    for (float life : {0.0f, -3.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        for (const QString& method : depreciationMethods()) {
            auto t = terms(method.toUtf8().constData(), "Mid Year", 1000, 100, life, day(2005, 3, 1), 10);
            EXPECT_LE(depreciationSchedule(t).size(), static_cast<std::size_t>(maxScheduleYears));
            (void)currentValueThisYear(t, day(2024, 1, 15));
        }
    }
}

} // namespace
} // namespace tallymere::test
