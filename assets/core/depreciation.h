// An asset's depreciation in money: the current value today (or at the disposal date) and the
// year-by-year schedule, under six methods and eight first-year conventions. Free functions of
// the terms (DepreciationTerms), read once from an asset; DepScheduleDataSource shows a schedule
// as a table. The arithmetic is single precision, as the figures users compare against were
// always computed; the few steps that use double say so.
#pragma once

#include "assets/core/assetnode.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace tallymere {

// The method and convention names as stored in an asset.
const QStringList& depreciationMethods();
const QStringList& depreciationConventions();
// "Declining Balance" and "Double Declining" are older names of two methods; others unchanged.
QString currentMethodName(const QString& method);
// The methods whose first year follows a convention (the convention pop-up is enabled for them).
bool methodUsesConvention(const QString& method);

// What depreciation is computed from.
struct DepreciationTerms {
    float initialValue = 0; // V
    float salvageValue = 0; // S
    float life = 0;         // L, in years, may be fractional
    float rate = 0;         // percent per year, for "Specified % Per Yr"
    QString method = QStringLiteral("None");
    QString convention = QStringLiteral("None");
    bool halfFirst = false; // half the rate in the first year, for "Specified % Per Yr"
    bool disposed = false;
    platform::CalendarDate commencementDate;
    platform::CalendarDate disposalDate;
};
// An asset's terms: missing numbers read as 0, flags as false, method and convention as "None",
// dates as now. The method is read as stored (a former name stays a former name).
DepreciationTerms depreciationTermsOf(const ZVNode& asset, const platform::CalendarDate& now);

// One row of the schedule.
struct ScheduleRow {
    int year = 0;           // calendar year
    float depreciation = 0; // charged in that year
    float depPercent = 0;   // that charge as a percentage of the method's base
    float value = 0;        // book value at the year's end
    bool operator==(const ScheduleRow&) const = default;
};

// The schedule is cut after this many years, so a damaged life cannot make it endless.
inline constexpr int maxScheduleYears = 1000;

// --- First-year fractions of the conventions -------------------------------------------------
bool isLeapYear(int year);
float firstOfYearRatio(const platform::CalendarDate& commencement);
float halfYearRatio(const platform::CalendarDate& commencement);
float quarterYearRatio(const platform::CalendarDate& commencement);
float middleOfMonthRatio(const platform::CalendarDate& commencement);
float firstOfMonthRatio(const platform::CalendarDate& commencement);
float daysFromEndOfYearAsRatio(const platform::CalendarDate& commencement);

// --- One year of a method (year counted from 1, the commencement year) -----------------------
float sl_depreciationForYear(int year, const DepreciationTerms& terms);
float sl_valueEndingYear(int year, const DepreciationTerms& terms);
// multiplier: 1, 1.5 or 2.
float db_depreciationForYear(int year, const DepreciationTerms& terms, float multiplier);
float db_valueEndingYear(int year, const DepreciationTerms& terms, float multiplier);
float soyd_depreciationForYear(int year, const DepreciationTerms& terms);
float soyd_valueEndingYear(int year, const DepreciationTerms& terms);

// The value at now, or at the disposal date of a disposed asset. Past the end of the life the
// value stays at the value of the life's last year. Below a cent it is 0.
float currentValueThisYear(const DepreciationTerms& terms, const platform::CalendarDate& now);
// The year-by-year schedule (at most maxScheduleYears rows).
std::vector<ScheduleRow> depreciationSchedule(const DepreciationTerms& terms);

// The current value of an asset's stored terms.
float currentValueOfAsset(const ZVNode& asset, const platform::CalendarDate& now);

// The schedule of one asset as a table: columns "Year", "Depreciation", "DepPercent", "Value".
class DepScheduleDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    const NodePtr& currentNode() const { return currentNode_; }
    // Stores the asset and rebuilds the schedule at once. An asset that still carries a former
    // method name gets the current one.
    void setCurrentNode(const NodePtr& node);
    void convertCurrentNodeToTableInfo();
    const std::vector<ScheduleRow>& tableInfo() const { return tableInfo_; }

    static const QStringList& columnIdentifiers();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // A former method name of the asset was replaced by the current one.
    void methodRenamed(const ZVNode* asset);

private:
    NodePtr currentNode_;
    std::vector<ScheduleRow> tableInfo_;
};

} // namespace tallymere
