/*
 * Computes asset depreciation from an asset node's entries and serves it as a four-column table
 * model. depreciationTermsOf reads the node into DepreciationTerms; methodKind and firstYearOf
 * turn the method and convention strings into a kind plus a multiplier or first-year fraction, and
 * the per-method helpers give one year's charge or the value after a year. currentValueThisYear
 * caps the elapsed years at the method's last schedule year, and depreciationSchedule emits one
 * row per year that passes its filters. DepScheduleDataSource rebuilds its rows from the current
 * node on each setCurrentNode, first writing back an older method name under its current one.
 */
#include "assets/core/depreciation.h"

#include "platform/services.h"

#include <algorithm>
#include <cmath>

namespace tallymere {

namespace {

const QString kNone = QStringLiteral("None");
const QString kFull = QStringLiteral("Full");
const QString kStraightLine = QStringLiteral("Straight Line");
const QString kDB100 = QStringLiteral("Declining Balance (100%)");
const QString kDB150 = QStringLiteral("Declining Balance (150%)");
const QString kDB200 = QStringLiteral("Declining Balance (200%)");
const QString kSOYD = QStringLiteral("Sum of Years Digits");
const QString kSpecified = QStringLiteral("Specified % Per Yr");

// The three declining-balance names share one kind and differ only in the multiplier carried next
// to it.
enum class Method { None, StraightLine, DecliningBalance, SumOfYearsDigits, Specified };

struct MethodOf {
    Method method = Method::None;
    float multiplier = 1; // declining balance
};

// Any name that is not recognised after renaming, "None" included, gives no depreciation.
MethodOf methodKind(const QString& name) {
    const QString m = currentMethodName(name);
    if (m == kStraightLine)
        return {Method::StraightLine};
    if (m == kDB100)
        return {Method::DecliningBalance, 1.0f};
    if (m == kDB150)
        return {Method::DecliningBalance, 1.5f};
    if (m == kDB200)
        return {Method::DecliningBalance, 2.0f};
    if (m == kSOYD)
        return {Method::SumOfYearsDigits};
    if (m == kSpecified)
        return {Method::Specified};
    return {Method::None};
}

// The convention's kind and, for those with one, the first-year fraction r, computed once.
struct FirstYear {
    // None charges nothing in year 1, Full charges everything in year 1, Fraction splits the first
    // year's charge by r, and Unknown (any other convention text) falls back on plain per-year
    // charges.
    enum Kind { None, Full, Fraction, Unknown } kind = None;
    float r = 1;
};

FirstYear firstYearOf(const QString& convention, const platform::CalendarDate& c) {
    if (convention == kNone)
        return {FirstYear::None};
    if (convention == kFull)
        return {FirstYear::Full};
    if (convention == QLatin1String("First of Year"))
        return {FirstYear::Fraction, firstOfYearRatio(c)};
    if (convention == QLatin1String("Mid Year"))
        return {FirstYear::Fraction, halfYearRatio(c)};
    if (convention == QLatin1String("Mid Quarter"))
        return {FirstYear::Fraction, quarterYearRatio(c)};
    if (convention == QLatin1String("Mid Month"))
        return {FirstYear::Fraction, middleOfMonthRatio(c)};
    if (convention == QLatin1String("First of Month"))
        return {FirstYear::Fraction, firstOfMonthRatio(c)};
    if (convention == QLatin1String("Day"))
        return {FirstYear::Fraction, daysFromEndOfYearAsRatio(c)};
    return {FirstYear::Unknown};
}

// Anything under a cent becomes zero, negatives included: -5.0 gives 0.
float belowCentIsZero(float v) {
    return static_cast<double>(v) < 0.01 ? 0.0f : v;
}

float percentOf(float part, float whole) {
    // The ratio is taken in float and then scaled by 100 in double; 250 of 1000 gives 25.
    return static_cast<float>(static_cast<double>(part / whole) * 100.0);
}

// The year count of a life, bounded so that a damaged entry cannot make the loops endless.
int boundedYears(double years) {
    // Truncates toward zero and clamps: a life of 4.7 gives 4, a negative life gives -1, so loops
    // written as i <= n run no times.
    return std::clamp(clampToInt(std::trunc(years)), -1, maxScheduleYears - 1);
}

// One year's straight-line charge (years counted from 1): the base V - S spread over L years. With
// a fraction, V 1000, S 200, L 4, r 0.5 gives 100 in year 1, 200 in years 2 to 4 and 100 in year
// 5, a total of 800.
float slDepreciation(int year, float V, float S, float L, const FirstYear& fy) {
    const float B = V - S;
    const float perYear = B / L;
    switch (fy.kind) {
    case FirstYear::None:
        // With no convention year 1 is skipped and years 2 to L + 1 each take the full share,
        // which is why lastLifeYear runs to n + 1.
        return year == 1 ? 0.0f : perYear;
    case FirstYear::Full:
        return B;
    case FirstYear::Fraction:
        if (year == 1)
            return perYear * fy.r;
        // The comparison is exact, so only a whole-number life has a year L + 1 that takes the
        // remaining (1 - r) share.
        if (static_cast<float>(year) == L + 1.0f)
            return perYear * (1.0f - fy.r);
        return perYear;
    case FirstYear::Unknown:
        break;
    }
    return perYear;
}

// A year of 0 or less runs no loop and returns V unchanged.
float slValue(int year, float V, float S, float L, const FirstYear& fy) {
    float value = V;
    for (int y = 1; y <= std::min(year, maxScheduleYears); ++y)
        value -= slDepreciation(y, V, S, L, fy);
    return value;
}

// Declining balance at d = R / L per year. Without a fractional convention year n charges V * d *
// (1 - d)^(n - 1) from the initial value, salvage aside; with one, year 1 charges B * d * r of the
// base B = V - S and later years decline from what remains of B.
float dbDepreciation(int year, float V, float S, float L, float R, const FirstYear& fy) {
    const float B = V - S;
    const float d = R * (1.0f / L);
    auto fromInitial = [&] {
        const float vd = V * d;
        return static_cast<float>(static_cast<double>(vd) *
                                  std::pow(static_cast<double>(1.0f - d), year - 1));
    };
    switch (fy.kind) {
    case FirstYear::None:
        return year == 1 ? 0.0f : fromInitial();
    case FirstYear::Full:
        return B;
    case FirstYear::Unknown:
        return fromInitial();
    case FirstYear::Fraction:
        break;
    }
    if (year == 1)
        return B * d * fy.r;
    // E.g. B 800, L 4, R 2 (d 0.5), r 0.5: year 1 charges 200, B1 is 600, year 2 charges 300 and
    // year 3 charges 150.
    const float B1 = B - B * d * fy.r;
    const int steps = std::min(year, maxScheduleYears) - 1;
    // Year L + 1 takes d times the (1 - r) share left over from year 1, applied to B1 after year -
    // 1 full declines.
    if (static_cast<float>(year) == L + 1.0f) {
        float balance = B1;
        for (int i = 0; i < steps; ++i)
            balance *= (1.0f - d);
        return balance * d * (1.0f - fy.r);
    }
    float balance = B1;
    float charge = 0;
    for (int i = 0; i < steps; ++i) {
        charge = balance * d;
        balance = balance - charge;
    }
    return charge;
}

float dbValue(int year, float V, float S, float L, float R, const FirstYear& fy) {
    float value = V;
    for (int y = 1; y <= std::min(year, maxScheduleYears); ++y)
        value -= dbDepreciation(y, V, S, L, R, fy);
    return value;
}

// Year y charges (L - y + 1) / (L(L + 1) / 2) of V - S; V 1000, S 0, L 4 charges 400, 300, 200 and
// 100.
float soydDepreciation(int year, float V, float S, float L) {
    const auto y = static_cast<float>(year);
    return (2.0f * (L - y + 1.0f) / (L * L + L)) * (V - S);
}

float soydValue(int year, float V, float S, float L) {
    const auto y = static_cast<float>(year);
    // Closed form of V minus the first y charges: with the example above, year 2 gives 1000 - 1000
    // * (2/4) * (7/5) = 300.
    return V - (V - S) * ((y / L) * ((2.0f * L - y + 1.0f) / (L + 1.0f)));
}

// The last year in which the method charges depreciation over the asset's life (the last year
// of its schedule); after it the value no longer changes.
int lastLifeYear(Method method, const FirstYear& fy, float life) {
    // Straight line with Full stops at year 1 and with an unknown convention at the whole years of
    // the life; other cases run to n + 1 to take the first year's remainder. Sum of years digits
    // stops at the smallest whole number not below the life, so 4.5 gives 5.
    const int n = std::max(boundedYears(life), 0);
    if (method == Method::StraightLine) {
        if (fy.kind == FirstYear::Full)
            return 1;
        if (fy.kind == FirstYear::Unknown)
            return n; // the whole charge spread over the life's years only
        return n + 1;
    }
    if (method == Method::SumOfYearsDigits) {
        int years = 0;
        while (years < maxScheduleYears && static_cast<float>(years) < life)
            ++years;
        return years;
    }
    return n + 1;
}

} // namespace

const QStringList& depreciationMethods() {
    static const QStringList m = {kNone, kStraightLine, kDB100, kDB150, kDB200, kSOYD, kSpecified};
    return m;
}

const QStringList& depreciationConventions() {
    static const QStringList c = {QStringLiteral("First of Year"),
                                  QStringLiteral("Mid Year"),
                                  QStringLiteral("Mid Quarter"),
                                  QStringLiteral("Mid Month"),
                                  QStringLiteral("First of Month"),
                                  QStringLiteral("Day"),
                                  kFull,
                                  kNone};
    return c;
}

// Maps "Declining Balance" and "Double Declining" to the 100% and 200% names; every other name
// passes through unchanged.
QString currentMethodName(const QString& method) {
    if (method == QLatin1String("Declining Balance"))
        return kDB100;
    if (method == QLatin1String("Double Declining"))
        return kDB200;
    return method;
}

// The check uses the current names only, so an older name must go through currentMethodName first.
bool methodUsesConvention(const QString& method) {
    return method == kStraightLine || method == kDB100 || method == kDB150 || method == kDB200;
}

DepreciationTerms depreciationTermsOf(const ZVNode& a, const platform::CalendarDate& now) {
    DepreciationTerms t;
    t.initialValue = floatOf(a, key::assetInitialValue);
    t.salvageValue = floatOf(a, key::assetSalvageValue);
    t.life = floatOf(a, key::assetDepreciationLife);
    t.rate = floatOf(a, key::assetDepreciationRate);
    t.method = methodOf(a);
    t.convention = conventionOf(a);
    t.halfFirst = boolOf(a, key::assetDepreciationHalfFirst);
    t.disposed = boolOf(a, key::assetDisposed);
    // A missing or non-date entry falls back on now, so such an asset is treated as starting or
    // disposed today.
    t.commencementDate = dateOf(a, key::assetCommencementDate).value_or(now);
    t.disposalDate = dateOf(a, key::assetDisposalDate).value_or(now);
    return t;
}

// --- Conventions ----------------------------------------------------------------------------

bool isLeapYear(int year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

float firstOfYearRatio(const platform::CalendarDate&) {
    return 1.0f;
}

float halfYearRatio(const platform::CalendarDate&) {
    return 0.5f;
}

// The start is taken as the middle of its quarter, so quarter q keeps (4 - q + 0.5) / 4 of the
// year; May gives 0.625.
float quarterYearRatio(const platform::CalendarDate& c) {
    const int m = c.month();
    if (m <= 3)
        return 0.875f;
    if (m <= 6)
        return 0.625f;
    if (m <= 9)
        return 0.375f;
    return 0.125f;
}

float middleOfMonthRatio(const platform::CalendarDate& c) {
    // Counts from the middle of the start month: March gives (12.5 - 3) / 12, about 0.79.
    return static_cast<float>((12.5 - c.month()) / 12.0);
}

float firstOfMonthRatio(const platform::CalendarDate& c) {
    // Counts the start month in full: January gives 1, December 1/12.
    return static_cast<float>((13.0 - c.month()) / 12.0);
}

float daysFromEndOfYearAsRatio(const platform::CalendarDate& c) {
    const double days = isLeapYear(c.year()) ? 366.0 : 365.0;
    // The share of the year after the start day: day 1 of a 365-day year gives 364/365, the last
    // day 0.
    return static_cast<float>((days - c.dayOfYear()) / days);
}

// --- One year of a method ---------------------------------------------------------------------

float sl_depreciationForYear(int year, const DepreciationTerms& t) {
    // Each of these wrappers recomputes the convention's fraction from the commencement date on
    // every call.
    return slDepreciation(year, t.initialValue, t.salvageValue, t.life,
                          firstYearOf(t.convention, t.commencementDate));
}

float sl_valueEndingYear(int year, const DepreciationTerms& t) {
    return slValue(year, t.initialValue, t.salvageValue, t.life,
                   firstYearOf(t.convention, t.commencementDate));
}

float db_depreciationForYear(int year, const DepreciationTerms& t, float multiplier) {
    return dbDepreciation(year, t.initialValue, t.salvageValue, t.life, multiplier,
                          firstYearOf(t.convention, t.commencementDate));
}

float db_valueEndingYear(int year, const DepreciationTerms& t, float multiplier) {
    return dbValue(year, t.initialValue, t.salvageValue, t.life, multiplier,
                   firstYearOf(t.convention, t.commencementDate));
}

float soyd_depreciationForYear(int year, const DepreciationTerms& t) {
    return soydDepreciation(year, t.initialValue, t.salvageValue, t.life);
}

float soyd_valueEndingYear(int year, const DepreciationTerms& t) {
    return soydValue(year, t.initialValue, t.salvageValue, t.life);
}

// --- Current value --------------------------------------------------------------------------

float currentValueThisYear(const DepreciationTerms& t, const platform::CalendarDate& now) {
    const float V = t.initialValue;
    const float S = t.salvageValue;
    const float L = t.life;
    // The rate is stored as a percentage: 20 becomes 0.2.
    const float p = static_cast<float>(static_cast<double>(t.rate) / 100.0);
    // Elapsed whole years run to the disposal date once disposed, otherwise to now.
    const int m = wholeYearsBetween(t.commencementDate, t.disposed ? t.disposalDate : now);
    const MethodOf method = methodKind(t.method);
    const FirstYear fy = firstYearOf(t.convention, t.commencementDate);
    // Capping keeps the value fixed once the schedule ends: straight line over 4 years with a
    // fractional convention stops at year 5 even after 10 years.
    const int year = std::min(m, lastLifeYear(method.method, fy, L));

    float value = V;
    switch (method.method) {
    case Method::StraightLine:
        value = slValue(year, V, S, L, fy);
        break;
    case Method::DecliningBalance:
        value = year <= 0 ? V : dbValue(year, V, S, L, method.multiplier, fy);
        break;
    case Method::SumOfYearsDigits:
        value = year <= 0 ? V : soydValue(year, V, S, L);
        break;
    case Method::Specified:
        // The rate reduces the value once for each i from 0 to m while i is below L, so m elapsed
        // years apply m + 1 reductions; halfFirst halves the first. V 1000 at 20% with m 1 gives
        // 1000 * 0.8 * 0.8 = 640.
        for (int i = 0; i <= m && static_cast<float>(i) < L; ++i) {
            if (i == 0 && t.halfFirst)
                value = static_cast<float>(static_cast<double>(value) * (1.0 - 0.5 * static_cast<double>(p)));
            else
                value = value * (1.0f - p);
        }
        break;
    case Method::None:
        break;
    }
    return belowCentIsZero(value);
}

float currentValueOfAsset(const ZVNode& asset, const platform::CalendarDate& now) {
    return currentValueThisYear(depreciationTermsOf(asset, now), now);
}

// --- Schedule -------------------------------------------------------------------------------

std::vector<ScheduleRow> depreciationSchedule(const DepreciationTerms& t) {
    std::vector<ScheduleRow> rows;
    const float V = t.initialValue;
    const float S = t.salvageValue;
    const float L = t.life;
    const platform::CalendarDate& c = t.commencementDate;
    const MethodOf method = methodKind(t.method);
    const FirstYear fy = firstYearOf(t.convention, c);

    // The schedule spans the life, or only the whole years to disposal once disposed; rows run for
    // i from 0 to n, row 0 being the commencement year.
    const double G = t.disposed
                         ? static_cast<double>(static_cast<float>(wholeYearsBetween(c, t.disposalDate)))
                         : static_cast<double>(L);
    const int n = boundedYears(G);
    // Rows whose value falls more than a cent below salvage are left out.
    const double floor = static_cast<double>(S) - 0.01;
    const int firstYear = c.year();
    auto add = [&](int i, float dep, float pct, float value) {
        rows.push_back({firstYear + i, dep, pct, value});
    };

    switch (method.method) {
    case Method::None:
        for (int i = 0; i <= n; ++i)
            add(i, 0, 0, belowCentIsZero(V));
        break;
    case Method::StraightLine: {
        float running = V;
        for (int i = 0; i <= std::max(n, 0); ++i) {
            const float dep = slDepreciation(i + 1, V, S, L, fy);
            // A negative charge, as when salvage exceeds the initial value, ends the schedule.
            if (static_cast<double>(dep) <= -1e-10)
                break;
            running -= dep;
            const float value = belowCentIsZero(running);
            // Only years that charge something are listed, apart from the first row, which the
            // None convention leaves at 0; the percent is of V - S.
            if (static_cast<double>(value) >= floor && value >= 0 && (dep > 0 || i == 0))
                add(i, dep, percentOf(dep, V - S), value);
        }
        break;
    }
    case Method::DecliningBalance: {
        float running = V;
        float previous = belowCentIsZero(V);
        for (int i = 0; i <= n; ++i) {
            const float dep = dbDepreciation(i + 1, V, S, L, method.multiplier, fy);
            running -= dep;
            const float value = belowCentIsZero(running);
            // Declining balance needs a value above zero, and its percent is of the previous
            // year's value, which advances even for rows left out.
            if (static_cast<double>(value) >= floor && value > 0 && (dep > 0 || i == 0))
                add(i, dep, percentOf(dep, previous), value);
            previous = value;
        }
        break;
    }
    case Method::SumOfYearsDigits: {
        float value = V;
        for (int i = 0; i <= n; ++i) {
            float dep = 0;
            // Years at or past the life charge nothing and so add no row.
            if (static_cast<float>(i) < L) {
                dep = soydDepreciation(i + 1, V, S, L);
                value = soydValue(i + 1, V, S, L);
            }
            if (dep > 0)
                add(i, dep, percentOf(dep, V - S), belowCentIsZero(value));
        }
        break;
    }
    case Method::Specified: {
        const float p = static_cast<float>(static_cast<double>(t.rate) / 100.0);
        float previous = V;
        for (int i = 0; i <= n; ++i) {
            float dep = 0;
            float value = previous;
            if (static_cast<float>(i) < L) {
                // The same reductions as currentValueThisYear; the charge and its percent are
                // taken of the value before the reduction, so the percent equals the rate.
                if (i == 0 && t.halfFirst) {
                    dep = static_cast<float>(static_cast<double>(previous) * (0.5 * static_cast<double>(p)));
                    value = static_cast<float>(static_cast<double>(previous) *
                                               (1.0 - 0.5 * static_cast<double>(p)));
                } else {
                    dep = previous * p;
                    value = previous * (1.0f - p);
                }
            }
            const float shown = belowCentIsZero(value);
            if (static_cast<double>(shown) >= floor && shown > 0 && dep > 0)
                add(i, dep, percentOf(dep, previous), shown);
            previous = value;
        }
        break;
    }
    }
    return rows;
}

// --- The table ------------------------------------------------------------------------------

void DepScheduleDataSource::setCurrentNode(const NodePtr& node) {
    // A null node leaves the previous rows in place.
    currentNode_ = node;
    convertCurrentNodeToTableInfo();
}

void DepScheduleDataSource::convertCurrentNodeToTableInfo() {
    if (!currentNode_)
        return;
    beginResetModel();
    ZVNode& a = *currentNode_;
    const QString stored = methodOf(a);
    const QString method = currentMethodName(stored);
    // An older method name is written back to the node before the schedule is built, and
    // methodRenamed is emitted only after the model reset has ended.
    if (method != stored)
        a.setObject(Value(method.toStdString()), key::assetDepreciationMethod);
    tableInfo_ = depreciationSchedule(
        depreciationTermsOf(a, platform::CalendarDate(platform::Services::clock().now())));
    endResetModel();
    if (method != stored)
        Q_EMIT methodRenamed(&a);
}

const QStringList& DepScheduleDataSource::columnIdentifiers() {
    static const QStringList ids = {QStringLiteral("Year"), QStringLiteral("Depreciation"),
                                    QStringLiteral("DepPercent"), QStringLiteral("Value")};
    return ids;
}

int DepScheduleDataSource::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tableInfo_.size());
}

int DepScheduleDataSource::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 4;
}

QVariant DepScheduleDataSource::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ScheduleRow& row = tableInfo_[static_cast<std::size_t>(index.row())];
    // Display text rounds to two decimals; the edit and user roles return the unformatted numbers.
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case 0:
            return QString::number(row.year);
        case 1:
            return formatNumber("%.2f", row.depreciation);
        case 2:
            return formatNumber("%.2f", row.depPercent);
        case 3:
            return formatNumber("%.2f", row.value);
        }
    } else if (role == Qt::EditRole || role == Qt::UserRole) {
        switch (index.column()) {
        case 0:
            return row.year;
        case 1:
            return row.depreciation;
        case 2:
            return row.depPercent;
        case 3:
            return row.value;
        }
    } else if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant DepScheduleDataSource::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return columnIdentifiers()[section];
    return {};
}

} // namespace tallymere
