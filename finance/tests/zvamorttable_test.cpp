/*
 * Checks ZVAmortTableModel's ledger with the platform fakes in place. A new model starts with one
 * opening-balance row, added entries are numbered after it, cells show currency and percent text,
 * and an entry comes back from a keyed archive unchanged. A QAbstractItemModelTester watches each
 * model and fails the test at once when the model breaks an item-model rule.
 */
#include "finance/zvamorttable.h"
#include "platform/fakes/fakes.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

using zv::ZVAmortTableModel;

namespace {

// Finds the column by its identifier, so the tests do not depend on column order. An unknown
// identifier gives -1, an invalid index, and empty text.
QString cell(const ZVAmortTableModel& m, int row, const char* column) {
    const int c = static_cast<int>(ZVAmortTableModel::columnIdentifiers().indexOf(QLatin1String(column)));
    return m.data(m.index(row, c)).toString();
}

} // namespace

TEST(AmortLedger, OpensWithAnOpeningBalance) {
    // The fakes supply the platform services the model uses; the fixed date the opening row shows
    // depends on them.
    platform::fakes::ScopedFakes fakes;
    ZVAmortTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(model, 0, "entryNumber"), "1");
    EXPECT_EQ(cell(model, 0, "entryType"), "Opening Balance");
    EXPECT_EQ(model.entries()[0]->entryDebit(), 0.0);
    EXPECT_EQ(model.entries()[0]->entryBalance(), 0.0);
    EXPECT_EQ(cell(model, 0, "entryDescription"), "PPY:0.00 TPYIC:0.00 I:0.00");
    EXPECT_EQ(cell(model, 0, "entryDate"), "Jan 15, 2024 12:00");

    // The description then prints the three opening values with two decimals: PPY 12, TPYIC 2 and
    // rate 6.
    model.setOpeningPrincipal(100000);
    model.setOpeningPPY(12);
    model.setOpeningTPYIC(2);
    model.setOpeningRate(6);
    // Rewrites the head row instead of adding one: the count stays 1, and the debit and balance
    // become the principal.
    model.createOpeningBalance();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.entries()[0]->entryDebit(), 100000.0);
    EXPECT_EQ(model.entries()[0]->entryBalance(), 100000.0);
    EXPECT_EQ(cell(model, 0, "entryDescription"), "PPY:12.00 TPYIC:2.00 I:6.00");
}

TEST(AmortLedger, AddedEntriesAreNumberedAfterTheOpeningBalance) {
    platform::fakes::ScopedFakes fakes;
    ZVAmortTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.prepareAddEntry();
    // The optional arguments left unset show as empty cells, as the debit check below shows.
    model.addEntryFromAddForm("Extra Payment", std::nullopt, 500.0, std::nullopt);
    model.addEntryFromAddForm("Fee", 25.0, std::nullopt, 0.05);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.entries()[1]->entryNumber(), 2);
    EXPECT_EQ(model.entries()[2]->entryNumber(), 3);
    EXPECT_EQ(model.entries()[1]->entryBalance(), 0.0);
    EXPECT_EQ(model.entries()[2]->entryBalance(), 0.0);
    EXPECT_EQ(cell(model, 1, "entryType"), "Extra Payment");
    EXPECT_EQ(cell(model, 1, "entryDebit"), ""); // left empty in the sheet
    // The rate 0.05 is shown times 100 with three decimals.
    EXPECT_EQ(cell(model, 2, "entryRate"), "5.000%");

    // A ledger whose head is not an opening balance gets one before the sheet shows.
    model.setEntries({model.entries()[1]});
    model.prepareAddEntry();
    EXPECT_EQ(cell(model, 0, "entryType"), "Opening Balance");
}

TEST(AmortLedger, CellFormats) {
    EXPECT_EQ(ZVAmortTableModel::formatPercent(-0.0625), "-6.250%");
    EXPECT_EQ(ZVAmortTableModel::formatPercent(0.0), "0.000%");
    EXPECT_EQ(ZVAmortTableModel::formatCurrency(1234.5), "$ 1,234.50");
    // The minus sign goes before the dollar sign.
    EXPECT_EQ(ZVAmortTableModel::formatCurrency(-1234.5), "-$ 1,234.50");
    // Rounds to cents.
    EXPECT_EQ(ZVAmortTableModel::formatCurrency(0.001), "$ 0.00");
}

TEST(AmortLedger, EntriesSurviveAnArchive) {
    platform::fakes::ScopedFakes fakes;
    auto entry = zv::ZVAmortEntry::blankEntry();
    entry->setEntryNumber(2);
    entry->setEntryType("Rate Change");
    entry->setEntryRate(0.055);
    entry->setEntryDescription("renewal");
    const platform::Bytes bytes =
        platform::KeyedArchiver::archivedData({{"root", platform::ArchiveValue(entry)}});
    std::string error;
    auto coder = platform::KeyedUnarchiver::open(bytes, &error);
    ASSERT_TRUE(coder) << error;
    auto back = coder->decodeObject("root").toObjectOf<zv::ZVAmortEntry>();
    ASSERT_TRUE(back);
    EXPECT_FALSE(coder->failed()) << coder->error();
    EXPECT_EQ(back->entryNumber(), 2);
    EXPECT_EQ(back->entryType(), "Rate Change");
    EXPECT_EQ(back->entryRate(), 0.055);
    // A debit that was never set stays unset after the round trip.
    EXPECT_EQ(back->entryDebit(), std::nullopt);
    EXPECT_EQ(back->entryDescription(), "renewal");
    EXPECT_EQ(back->entryDate(), entry->entryDate());
}
