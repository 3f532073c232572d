// DepScheduleDataSource: an asset's depreciation in money. The current value today (or at the
// disposal date) and the year-by-year schedule, under six methods and eight first-year
// conventions. The arithmetic is single precision, as the figures users compare against were
// always computed; the few steps that use double say so.
#pragma once

#include "assets/core/records.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

namespace tallymere {

// One row of the schedule.
struct ScheduleRow {
    int year = 0;           // calendar year
    float depreciation = 0; // charged in that year
    float depPercent = 0;   // that charge as a percentage of the method's base
    float value = 0;        // book value at the year's end
};

// The method and convention names as stored in an asset.
const QStringList& depreciationMethods();
const QStringList& depreciationConventions();
// "Declining Balance" and "Double Declining" are older names of two methods; others unchanged.
QString currentMethodName(const QString& method);
// The methods whose first year follows a convention (the convention pop-up is enabled for them).
bool methodUsesConvention(const QString& method);

class DepScheduleDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The schedule is cut after this many years, so a damaged life cannot make it endless.
    static constexpr int maxScheduleYears = 1000;

    const NodePtr& currentNode() const { return currentNode_; }
    // Stores the asset and rebuilds the schedule at once.
    void setCurrentNode(const NodePtr& node);
    void convertCurrentNodeToTableInfo();
    const std::vector<ScheduleRow>& tableInfo() const { return tableInfo_; }

    // The table: columns "Year", "Depreciation", "DepPercent", "Value".
    static const QStringList& columnIdentifiers();
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // --- The arithmetic ----------------------------------------------------------------------
    static bool isLeapYear(int year);
    static float firstOfYearRatio(const platform::CalendarDate& c);
    static float halfYearRatio(const platform::CalendarDate& c);
    static float quarterYearRatio(const platform::CalendarDate& c);
    static float middleOfMonthRatio(const platform::CalendarDate& c);
    static float firstOfMonthRatio(const platform::CalendarDate& c);
    static float daysFromEndOfYearAsRatio(const platform::CalendarDate& c);

    static float sl_depreciationForYear(int year, float initialValue, float salvageValue, float assetLife,
                                        const QString& convention,
                                        const platform::CalendarDate& commencement);
    static float sl_valueEndingYear(int year, float initialValue, float salvageValue, float assetLife,
                                    const QString& convention, const platform::CalendarDate& commencement);
    static float db_depreciationForYear(int year, float initialValue, float salvageValue, float assetLife,
                                        float rate, const QString& convention,
                                        const platform::CalendarDate& commencement);
    static float db_valueEndingYear(int year, float initialValue, float salvageValue, float assetLife,
                                    float rate, const QString& convention,
                                    const platform::CalendarDate& commencement);
    static float soyd_depreciationForYear(int year, float initialValue, float salvageValue, float assetLife);
    static float soyd_valueEndingYear(int year, float initialValue, float salvageValue, float assetLife);

    // The value today (the services' clock), or at the disposal date of a disposed asset.
    // Past the end of the life the value stays at the value of the life's last year.
    static float currentValueThisYear(float initialValue, float life, const QString& method, float rate,
                                      bool disposed, const platform::CalendarDate& dateDisposed,
                                      const platform::CalendarDate& commencementDate, bool halfFirst,
                                      float salvageValue, const QString& convention);
    // The same from an asset's entries.
    static float currentValueOfAsset(const ZVNode& asset);

private:
    NodePtr currentNode_;
    std::vector<ScheduleRow> tableInfo_;
};

} // namespace tallymere
