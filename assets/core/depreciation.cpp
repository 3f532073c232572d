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

// The first-year fraction of a convention; nullopt for "None", "Full" and unknown names.
std::optional<float> fractionFor(const QString& convention, const platform::CalendarDate& c) {
    using D = DepScheduleDataSource;
    if (convention == QLatin1String("First of Year"))
        return D::firstOfYearRatio(c);
    if (convention == QLatin1String("Mid Year"))
        return D::halfYearRatio(c);
    if (convention == QLatin1String("Mid Quarter"))
        return D::quarterYearRatio(c);
    if (convention == QLatin1String("Mid Month"))
        return D::middleOfMonthRatio(c);
    if (convention == QLatin1String("First of Month"))
        return D::firstOfMonthRatio(c);
    if (convention == QLatin1String("Day"))
        return D::daysFromEndOfYearAsRatio(c);
    return std::nullopt;
}

float belowCentIsZero(float v) {
    return static_cast<double>(v) < 0.01 ? 0.0f : v;
}

float percentOf(float part, float whole) {
    return static_cast<float>(static_cast<double>(part / whole) * 100.0);
}

// The year count of a life, bounded so that a damaged entry cannot make the loops endless.
int boundedYears(double years) {
    return std::clamp(clampToInt(std::trunc(years)), -1, DepScheduleDataSource::maxScheduleYears - 1);
}

// The last year in which the method charges depreciation over the asset's life (the last year
// of its schedule); after it the value no longer changes.
int lastLifeYear(const QString& method, const QString& convention, float life) {
    const int n = std::max(boundedYears(life), 0);
    if (method == kStraightLine) {
        if (convention == kFull)
            return 1;
        if (convention != kNone && !fractionFor(convention, platform::CalendarDate()))
            return n; // the whole charge spread over the life's years only
        return n + 1;
    }
    if (method == kSOYD) {
        int years = 0;
        while (years < DepScheduleDataSource::maxScheduleYears && static_cast<float>(years) < life)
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

QString currentMethodName(const QString& method) {
    if (method == QLatin1String("Declining Balance"))
        return kDB100;
    if (method == QLatin1String("Double Declining"))
        return kDB200;
    return method;
}

bool methodUsesConvention(const QString& method) {
    return method == kStraightLine || method == kDB100 || method == kDB150 || method == kDB200;
}

// --- Conventions ----------------------------------------------------------------------------

bool DepScheduleDataSource::isLeapYear(int year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

float DepScheduleDataSource::firstOfYearRatio(const platform::CalendarDate&) {
    return 1.0f;
}

float DepScheduleDataSource::halfYearRatio(const platform::CalendarDate&) {
    return 0.5f;
}

float DepScheduleDataSource::quarterYearRatio(const platform::CalendarDate& c) {
    const int m = c.month();
    if (m <= 3)
        return 0.875f;
    if (m <= 6)
        return 0.625f;
    if (m <= 9)
        return 0.375f;
    return 0.125f;
}

float DepScheduleDataSource::middleOfMonthRatio(const platform::CalendarDate& c) {
    return static_cast<float>((12.5 - c.month()) / 12.0);
}

float DepScheduleDataSource::firstOfMonthRatio(const platform::CalendarDate& c) {
    return static_cast<float>((13.0 - c.month()) / 12.0);
}

float DepScheduleDataSource::daysFromEndOfYearAsRatio(const platform::CalendarDate& c) {
    const double days = isLeapYear(c.year()) ? 366.0 : 365.0;
    return static_cast<float>((days - c.dayOfYear()) / days);
}

// --- Straight line --------------------------------------------------------------------------

float DepScheduleDataSource::sl_depreciationForYear(int year, float V, float S, float L,
                                                    const QString& convention,
                                                    const platform::CalendarDate& c) {
    const float B = V - S;
    const float perYear = B / L;
    if (convention == kNone)
        return year == 1 ? 0.0f : perYear;
    if (convention == kFull)
        return B;
    if (auto r = fractionFor(convention, c)) {
        if (year == 1)
            return perYear * *r;
        if (static_cast<float>(year) == L + 1.0f)
            return perYear * (1.0f - *r);
        return perYear;
    }
    return perYear;
}

float DepScheduleDataSource::sl_valueEndingYear(int year, float V, float S, float L,
                                                const QString& convention, const platform::CalendarDate& c) {
    float value = V;
    for (int y = 1; y <= year; ++y)
        value -= sl_depreciationForYear(y, V, S, L, convention, c);
    return value;
}

// --- Declining balance ----------------------------------------------------------------------

float DepScheduleDataSource::db_depreciationForYear(int year, float V, float S, float L, float R,
                                                    const QString& convention,
                                                    const platform::CalendarDate& c) {
    const float B = V - S;
    const float d = R * (1.0f / L);
    auto fromInitial = [&] {
        const float vd = V * d;
        return static_cast<float>(static_cast<double>(vd) *
                                  std::pow(static_cast<double>(1.0f - d), year - 1));
    };
    if (convention == kNone)
        return year == 1 ? 0.0f : fromInitial();
    if (convention == kFull)
        return B;
    auto r = fractionFor(convention, c);
    if (!r)
        return fromInitial();
    if (year == 1)
        return B * d * *r;
    const float B1 = B - B * d * *r;
    if (static_cast<float>(year) == L + 1.0f) {
        float balance = B1;
        for (int i = 0; i < year - 1; ++i)
            balance *= (1.0f - d);
        return balance * d * (1.0f - *r);
    }
    float balance = B1;
    float charge = 0;
    for (int i = 0; i < year - 1; ++i) {
        charge = balance * d;
        balance = balance - charge;
    }
    return charge;
}

float DepScheduleDataSource::db_valueEndingYear(int year, float V, float S, float L, float R,
                                                const QString& convention, const platform::CalendarDate& c) {
    float value = V;
    for (int y = 1; y <= year; ++y)
        value -= db_depreciationForYear(y, V, S, L, R, convention, c);
    return value;
}

// --- Sum of the years' digits ---------------------------------------------------------------

float DepScheduleDataSource::soyd_depreciationForYear(int year, float V, float S, float L) {
    const float y = static_cast<float>(year);
    return (2.0f * (L - y + 1.0f) / (L * L + L)) * (V - S);
}

float DepScheduleDataSource::soyd_valueEndingYear(int year, float V, float S, float L) {
    const float y = static_cast<float>(year);
    return V - (V - S) * ((y / L) * ((2.0f * L - y + 1.0f) / (L + 1.0f)));
}

// --- Current value --------------------------------------------------------------------------

float DepScheduleDataSource::currentValueThisYear(float V, float L, const QString& methodName, float rate,
                                                  bool disposed, const platform::CalendarDate& dateDisposed,
                                                  const platform::CalendarDate& commencement, bool halfFirst,
                                                  float S, const QString& convention) {
    const float p = static_cast<float>(static_cast<double>(rate) / 100.0);
    const platform::CalendarDate end =
        disposed ? dateDisposed : platform::CalendarDate(platform::Services::clock().now());
    const int m = wholeYearsBetween(commencement, end);
    const QString method = currentMethodName(methodName);
    const int lastYear = lastLifeYear(method, convention, L);
    const int year = std::min(m, lastYear);

    float value = V;
    if (method == kStraightLine) {
        value = sl_valueEndingYear(year, V, S, L, convention, commencement);
    } else if (method == kDB100 || method == kDB150 || method == kDB200) {
        const float R = method == kDB100 ? 1.0f : (method == kDB150 ? 1.5f : 2.0f);
        value = year <= 0 ? V : db_valueEndingYear(year, V, S, L, R, convention, commencement);
    } else if (method == kSOYD) {
        value = year <= 0 ? V : soyd_valueEndingYear(year, V, S, L);
    } else if (method == kSpecified) {
        for (int i = 0; i <= m && static_cast<float>(i) < L; ++i) {
            if (i == 0 && halfFirst)
                value = static_cast<float>(static_cast<double>(value) * (1.0 - 0.5 * static_cast<double>(p)));
            else
                value = value * (1.0f - p);
        }
    }
    return belowCentIsZero(value);
}

float DepScheduleDataSource::currentValueOfAsset(const ZVNode& a) {
    const platform::CalendarDate now(platform::Services::clock().now());
    return currentValueThisYear(
        floatOf(a, key::assetInitialValue), floatOf(a, key::assetDepreciationLife), methodOf(a),
        floatOf(a, key::assetDepreciationRate), boolOf(a, key::assetDisposed),
        dateOf(a, key::assetDisposalDate).value_or(now), dateOf(a, key::assetCommencementDate).value_or(now),
        boolOf(a, key::assetDepreciationHalfFirst), floatOf(a, key::assetSalvageValue), conventionOf(a));
}

// --- Schedule -------------------------------------------------------------------------------

void DepScheduleDataSource::setCurrentNode(const NodePtr& node) {
    currentNode_ = node;
    convertCurrentNodeToTableInfo();
}

void DepScheduleDataSource::convertCurrentNodeToTableInfo() {
    if (!currentNode_)
        return;
    beginResetModel();
    tableInfo_.clear();
    ZVNode& a = *currentNode_;
    const platform::CalendarDate now(platform::Services::clock().now());
    const platform::CalendarDate c = dateOf(a, key::assetCommencementDate).value_or(now);
    const bool disposed = boolOf(a, key::assetDisposed);
    const platform::CalendarDate disposal = dateOf(a, key::assetDisposalDate).value_or(now);
    const float V = floatOf(a, key::assetInitialValue);
    const float L = floatOf(a, key::assetDepreciationLife);
    const float rate = floatOf(a, key::assetDepreciationRate);
    const float S = floatOf(a, key::assetSalvageValue);
    const bool halfFirst = boolOf(a, key::assetDepreciationHalfFirst);
    const QString stored = methodOf(a);
    const QString method = currentMethodName(stored);
    if (method != stored)
        a.setObject(Value(method.toStdString()), key::assetDepreciationMethod);
    const QString convention = conventionOf(a);

    const double G = disposed ? static_cast<double>(static_cast<float>(wholeYearsBetween(c, disposal)))
                              : static_cast<double>(L);
    const int n = boundedYears(G);
    const double floor = static_cast<double>(S) - 0.01;
    const int firstYear = c.year();
    auto add = [&](int i, float dep, float pct, float value) {
        tableInfo_.push_back({firstYear + i, dep, pct, value});
    };

    if (method == kNone) {
        for (int i = 0; i <= n; ++i)
            add(i, 0, 0, belowCentIsZero(V));
    } else if (method == kStraightLine) {
        float running = V;
        for (int i = 0; i <= std::max(n, 0); ++i) {
            const float dep = sl_depreciationForYear(i + 1, V, S, L, convention, c);
            if (static_cast<double>(dep) <= -1e-10)
                break;
            running -= dep;
            const float value = belowCentIsZero(running);
            if (static_cast<double>(value) >= floor && value >= 0 && (dep > 0 || i == 0))
                add(i, dep, percentOf(dep, V - S), value);
        }
    } else if (method == kDB100 || method == kDB150 || method == kDB200) {
        const float R = method == kDB100 ? 1.0f : (method == kDB150 ? 1.5f : 2.0f);
        float running = V;
        float previous = belowCentIsZero(V);
        for (int i = 0; i <= n; ++i) {
            const float dep = db_depreciationForYear(i + 1, V, S, L, R, convention, c);
            running -= dep;
            const float value = belowCentIsZero(running);
            if (static_cast<double>(value) >= floor && value > 0 && (dep > 0 || i == 0))
                add(i, dep, percentOf(dep, previous), value);
            previous = value;
        }
    } else if (method == kSOYD) {
        float value = V;
        for (int i = 0; i <= n; ++i) {
            float dep = 0;
            if (static_cast<float>(i) < L) {
                dep = soyd_depreciationForYear(i + 1, V, S, L);
                value = soyd_valueEndingYear(i + 1, V, S, L);
            }
            if (dep > 0)
                add(i, dep, percentOf(dep, V - S), belowCentIsZero(value));
        }
    } else if (method == kSpecified) {
        const float p = static_cast<float>(static_cast<double>(rate) / 100.0);
        float previous = V;
        for (int i = 0; i <= n; ++i) {
            float dep = 0;
            float value = previous;
            if (static_cast<float>(i) < L) {
                if (i == 0 && halfFirst) {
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
    }
    endResetModel();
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
