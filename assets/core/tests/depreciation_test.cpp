#include "assets/core/depreciation.h"
#include "assets/core/tests/fixture.h"

namespace tallymere::test {
namespace {

class Depreciation : public InventoryTest {
protected:
    NodePtr depAsset(const char* method, const char* convention, float V, float S, float L,
                     platform::CalendarDate commenced) {
        auto a = asset("Press", V, V);
        a->setObject(Value(method), key::assetDepreciationMethod);
        if (convention)
            a->setObject(Value(convention), key::assetDepreciationConvention);
        a->setObject(floatValue(S), key::assetSalvageValue);
        a->setObject(floatValue(L), key::assetDepreciationLife);
        a->setObject(dateValue(commenced), key::assetCommencementDate);
        return a;
    }
    std::vector<ScheduleRow> schedule(const NodePtr& a) {
        DepScheduleDataSource ds;
        ds.setCurrentNode(a);
        return ds.tableInfo();
    }
    static void expectRows(const std::vector<ScheduleRow>& rows, int firstYear, std::vector<float> deps,
                           std::vector<float> values) {
        ASSERT_EQ(rows.size(), deps.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].year, firstYear + static_cast<int>(i));
            EXPECT_FLOAT_EQ(rows[i].depreciation, deps[i]) << "row " << i;
            EXPECT_FLOAT_EQ(rows[i].value, values[i]) << "row " << i;
        }
    }
};

TEST_F(Depreciation, StraightLineUnderTheConventions) {
    auto mid = schedule(depAsset("Straight Line", "Mid Year", 1000, 100, 4, day(2005, 3, 1)));
    expectRows(mid, 2005, {112.5f, 225, 225, 225, 112.5f}, {887.5f, 662.5f, 437.5f, 212.5f, 100});
    EXPECT_FLOAT_EQ(mid[0].depPercent, 12.5f);
    EXPECT_FLOAT_EQ(mid[1].depPercent, 25.0f);

    expectRows(schedule(depAsset("Straight Line", "First of Year", 1000, 100, 4, day(2005, 3, 1))), 2005,
               {225, 225, 225, 225}, {775, 550, 325, 100});
    expectRows(schedule(depAsset("Straight Line", "None", 1000, 100, 4, day(2005, 3, 1))), 2005,
               {0, 225, 225, 225, 225}, {1000, 775, 550, 325, 100});
    // A missing convention counts as "None".
    expectRows(schedule(depAsset("Straight Line", nullptr, 1000, 100, 4, day(2005, 3, 1))), 2005,
               {0, 225, 225, 225, 225}, {1000, 775, 550, 325, 100});
}

TEST_F(Depreciation, DecliningBalanceDoubleMidYear) {
    auto rows = schedule(depAsset("Declining Balance (200%)", "Mid Year", 1000, 100, 4, day(2005, 3, 1)));
    expectRows(rows, 2005, {225, 337.5f, 168.75f, 84.375f, 10.546875f},
               {775, 437.5f, 268.75f, 184.375f, 173.828125f});
    EXPECT_FLOAT_EQ(rows[1].depPercent, static_cast<float>(static_cast<double>(337.5f / 775.0f) * 100.0));
}

TEST_F(Depreciation, SumOfYearsDigitsAndSpecifiedPercent) {
    expectRows(schedule(depAsset("Sum of Years Digits", nullptr, 1000, 100, 4, day(2005, 3, 1))), 2005,
               {360, 270, 180, 90}, {640, 370, 190, 100});
    auto a = depAsset("Specified % Per Yr", nullptr, 1000, 0, 4, day(2005, 3, 1));
    a->setObject(floatValue(20), key::assetDepreciationRate);
    a->setObject(Value(true), key::assetDepreciationHalfFirst);
    expectRows(schedule(a), 2005, {100, 180, 144, 115.2f}, {900, 720, 576, 460.8f});
}

TEST_F(Depreciation, FirstYearFractions) {
    using D = DepScheduleDataSource;
    EXPECT_FLOAT_EQ(D::quarterYearRatio(day(2005, 2, 1)), 0.875f);
    EXPECT_FLOAT_EQ(D::quarterYearRatio(day(2005, 11, 1)), 0.125f);
    EXPECT_FLOAT_EQ(D::middleOfMonthRatio(day(2005, 3, 1)), static_cast<float>(9.5 / 12));
    EXPECT_FLOAT_EQ(D::firstOfMonthRatio(day(2005, 3, 1)), static_cast<float>(10.0 / 12));
    EXPECT_FLOAT_EQ(D::daysFromEndOfYearAsRatio(day(2004, 12, 31)), 0.0f);
    EXPECT_FLOAT_EQ(D::daysFromEndOfYearAsRatio(day(2005, 1, 1)), static_cast<float>(364.0 / 365));
    EXPECT_TRUE(D::isLeapYear(2000));
    EXPECT_FALSE(D::isLeapYear(1900));
    EXPECT_TRUE(D::isLeapYear(2004));
}

TEST_F(Depreciation, DisposedScheduleHasOneYearMoreThanWholeYears) {
    auto a = depAsset("None", nullptr, 500, 0, 10, day(2005, 3, 1));
    a->setObject(Value(true), key::assetDisposed);
    a->setObject(dateValue(day(2007, 6, 1)), key::assetDisposalDate);
    EXPECT_EQ(schedule(a).size(), 3u);
}

TEST_F(Depreciation, FormerMethodNameIsReplacedAndUsed) {
    auto a = depAsset("Double Declining", "Mid Year", 1000, 100, 4, day(2005, 3, 1));
    auto rows = schedule(a);
    EXPECT_EQ(methodOf(*a), "Declining Balance (200%)");
    EXPECT_FLOAT_EQ(rows[0].depreciation, 225);
    auto b = depAsset("Declining Balance", "Mid Year", 1000, 100, 4, day(2005, 3, 1));
    schedule(b);
    EXPECT_EQ(methodOf(*b), "Declining Balance (100%)");
}

TEST_F(Depreciation, CurrentValues) {
    using D = DepScheduleDataSource;
    const auto now = day(2024, 1, 15);
    // Commenced less than a year ago: straight line still at V, a percentage already charged.
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Straight Line"), 0, false, now,
                                            day(2023, 6, 1), false, 100, QStringLiteral("Mid Year")),
                    1000);
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Specified % Per Yr"), 20, false, now,
                                            day(2023, 6, 1), false, 0, QStringLiteral("None")),
                    800);
    // Two whole years of straight line, Mid Year.
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Straight Line"), 0, false, now,
                                            day(2021, 6, 1), false, 100, QStringLiteral("Mid Year")),
                    662.5f);
    // "Double Declining" uses R = 2.
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Double Declining"), 0, false, now,
                                            day(2022, 6, 1), false, 100, QStringLiteral("Mid Year")),
                    775);
    // A disposed asset stops at its disposal date.
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Sum of Years Digits"), 0, true,
                                            day(2006, 4, 1), day(2005, 3, 1), false, 100,
                                            QStringLiteral("None")),
                    640);
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("None"), 0, false, now, day(2000, 1, 1),
                                            false, 100, QStringLiteral("None")),
                    1000);
}

TEST_F(Depreciation, ValueStaysAtTheEndOfLifeValueLongAfter) {
    using D = DepScheduleDataSource;
    const auto now = day(2024, 1, 15);
    // Twenty years after commencement of a four-year life: the value at the end of the life.
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Straight Line"), 0, false, now,
                                            day(2004, 1, 1), false, 100, QStringLiteral("Mid Year")),
                    100);
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Straight Line"), 0, false, now,
                                            day(2004, 1, 1), false, 100, QStringLiteral("None")),
                    100);
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Straight Line"), 0, false, now,
                                            day(2004, 1, 1), false, 100, QStringLiteral("Full")),
                    100);
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Sum of Years Digits"), 0, false, now,
                                            day(2004, 1, 1), false, 100, QStringLiteral("None")),
                    100);
    EXPECT_FLOAT_EQ(D::currentValueThisYear(1000, 4, QStringLiteral("Declining Balance (200%)"), 0, false,
                                            now, day(2004, 1, 1), false, 100, QStringLiteral("Mid Year")),
                    173.828125f);
    // Without salvage the value reaches 0, and values below a cent show as 0.
    EXPECT_FLOAT_EQ(D::currentValueThisYear(0.005f, 4, QStringLiteral("Straight Line"), 0, false, now,
                                            day(2023, 6, 1), false, 0, QStringLiteral("Mid Year")),
                    0);
}

TEST_F(Depreciation, DamagedLivesStayBounded) {
    for (float life : {0.0f, -3.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        for (const QString& method : depreciationMethods()) {
            auto a = depAsset(method.toUtf8().constData(), "Mid Year", 1000, 100, life, day(2005, 3, 1));
            a->setObject(floatValue(10), key::assetDepreciationRate);
            EXPECT_LE(schedule(a).size(), static_cast<std::size_t>(DepScheduleDataSource::maxScheduleYears));
            (void)DepScheduleDataSource::currentValueOfAsset(*a);
        }
    }
}

} // namespace
} // namespace tallymere::test
