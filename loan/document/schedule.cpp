// The amortization schedule: building it, recomputing it over the user's extra and skipped
// payments, its summaries and the yearly totals.
#include "loan/document/loandocument.h"
#include "platform/cformat.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillo {

namespace {

constexpr int kRowCap = 20000; // the schedule stops after row 20001

enum AppreciationMode { NoAppreciation, PerYear, OverLoan };

// The next row's date. Monthly, bi-weekly, weekly, half-yearly and yearly payments step by
// calendar components; any other rate by a 365-day year divided evenly.
std::optional<qint64> advanceDate(LocalCalendar& cal, const std::optional<qint64>& d, double ppy) {
    if (!d)
        return d;
    switch (truncToInt(ppy)) {
    case 12:
        return cal.addComponents(*d, 0, 1, 0);
    case 26:
        return cal.addComponents(*d, 0, 0, 14);
    case 52:
        return cal.addComponents(*d, 0, 0, 7);
    case 2:
        return cal.addComponents(*d, 0, 6, 0);
    case 1:
        return cal.addComponents(*d, 1, 0, 0);
    default: {
        const double step = 31536000.0 / ppy;
        // A rate of (almost) no payments a year gives no further dates rather than a date
        // the calendar cannot hold.
        if (!std::isfinite(step) || std::fabs(step) > 1e10)
            return std::nullopt;
        return platform::CalendarDate::fromMSecsSinceEpoch(*d).addSeconds(step).msecsSinceEpoch();
    }
    }
}

} // namespace

int LoanDocument::appreciationMode(bool forceKnown) {
    if (form.appreciationPM == QLatin1String("Per Year"))
        return PerYear;
    if (form.appreciationPM == QLatin1String("Over Loan"))
        return OverLoan;
    if (!forceKnown)
        return NoAppreciation;
    form.appreciationPM = QStringLiteral("Per Year");
    solver().appreciationPM = form.appreciationPM;
    return PerYear;
}

double LoanDocument::propertyValue(double base, double rate, int mode, int row) const {
    switch (mode) {
    case PerYear:
        // pow(1, x) is exactly 1: without appreciation the value is the base itself.
        return rate == 0 ? base : base * std::pow(1.0 + rate, row / g_ppy);
    case OverLoan:
        return base + base * rate * row / (g_n * g_ppy);
    default:
        return base;
    }
}

void LoanDocument::populateItems() {
    items.clear();
    lastSortColumn_.clear(); // the rows are in payment order again
    const double estimate = g_ppy * g_n;
    items.reserve(
        std::isfinite(estimate) && estimate > 0 ? static_cast<size_t>(std::min(estimate + 1, 20001.0)) : 16);

    double h = g_p;
    double totalPrincipal = 0, totalInterest = 0;
    g_rowPI = 0;
    const double base = std::max(solver().buyPrice.value_or(0), g_p);
    const double rate = form.appreciationField.doubleValue() / 100.0;
    const int mode = appreciationMode(false);
    const double stopLevel = solver().isBalloon.value_or(0) != 0 ? g_fv : 0.0;
    std::optional<qint64> date;
    if (form.startDateField)
        date = form.startDateField->msecsSinceEpoch();
    LocalCalendar& cal = calendar();

    for (int i = 1;; ++i) {
        const double o = h * g_irpp / 100.0;
        const double t = h < g_pmt + o ? h : g_pmt - o;
        totalPrincipal += t;
        totalInterest += o;
        const double value = propertyValue(base, rate, mode, i);
        const double newBalance = h < t + g_epmt ? 0.0 : h - t - g_epmt;
        if (i > 1)
            date = advanceDate(cal, date, g_ppy);

        AmortItem& row = items.emplace_back();
        row.payment = i;
        row.monthYear = date;
        row.balance = newBalance;
        row.startBalance = h;
        row.principal = t;
        row.interest = o;
        row.extra = g_epmt;
        row.appreciation = value;
        row.equity = value - newBalance;
        row.totalPrincipal = totalPrincipal;
        row.totalInterest = totalInterest;
        row.paymentPI = t + o;

        if (i > kRowCap || i == g_ppy * g_n || newBalance == 0)
            break;
        if (g_rowPI == 0 && o < t)
            g_rowPI = i;
        h = newBalance;
        if (!(newBalance > stopLevel))
            break;
    }
    recalculate_tipx();
    updateAllReports();
    Q_EMIT scheduleChanged();
}

void LoanDocument::populateItemsAfterExtraPayment(int /*row*/) {
    if (items.empty())
        return;
    markChanged();
    lastSortColumn_.clear(); // the rows are numbered in their order again
    double h = g_p;
    double totalPrincipal = 0, totalInterest = 0;
    g_rowPI = 0;
    const double base = std::max(solver().buyPrice.value_or(0), g_p);
    const double rate = form.appreciationField.doubleValue() / 100.0;
    const int mode = appreciationMode(true);
    const double stopLevel = solver().isBalloon.value_or(0) != 0 ? g_fv : 0.0;
    std::optional<qint64> date;
    if (form.startDateField)
        date = form.startDateField->msecsSinceEpoch();
    LocalCalendar& cal = calendar();

    // Rows sorted by a column are still paid in the order of their payment numbers, so that
    // every extra payment and skip mark stays with its own period; the list keeps its order.
    std::vector<size_t> order;
    const bool inOrder =
        std::is_sorted(items.begin(), items.end(),
                       [](const AmortItem& a, const AmortItem& b) { return a.payment < b.payment; });
    if (!inOrder) {
        order.resize(items.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return items[a].payment < items[b].payment; });
    }

    size_t written = 0;
    for (int i = 1;; ++i) {
        double o = h * g_irpp / 100.0;
        double t = h < g_pmt + o ? h : g_pmt - o;
        const double value = propertyValue(base, rate, mode, i);
        if (i > 1)
            date = advanceDate(cal, date, g_ppy);
        const auto k = static_cast<size_t>(i - 1);
        if (items.size() == k) {
            AmortItem& added = items.emplace_back();
            added.monthYear = date;
            if (!inOrder)
                order.push_back(k);
        }
        AmortItem& row = items[inOrder ? k : order[k]];
        if (row.skipPayment) {
            // A skipped payment pays nothing; the period's interest is added to the balance.
            h += o;
            t = 0;
            o = 0;
        }
        float extra = toFloat(row.extra);
        if (!(extra > 0))
            extra = 0;
        const double newBalance = h < t + extra ? 0.0 : h - t - extra;
        if (g_rowPI == 0 && t > o)
            g_rowPI = i;

        totalPrincipal += t;
        totalInterest += o;
        row.payment = i;
        row.monthYear = date;
        row.balance = newBalance;
        row.startBalance = h;
        row.principal = t;
        row.interest = o;
        row.appreciation = value;
        row.equity = value - newBalance;
        row.totalPrincipal = totalPrincipal;
        row.totalInterest = totalInterest;
        row.extra = extra;
        row.paymentPI = t + o;
        written = static_cast<size_t>(i);

        h = newBalance;
        if (i > kRowCap || newBalance <= 0.009)
            break;
        if (!(newBalance > stopLevel))
            break;
    }
    if (inOrder) {
        items.resize(written);
    } else {
        std::vector<bool> keep(items.size(), false);
        for (size_t k = 0; k < written; ++k)
            keep[order[k]] = true;
        size_t out = 0;
        for (size_t k = 0; k < items.size(); ++k)
            if (keep[k])
                items[out++] = items[k];
        items.resize(out);
    }
    form.totalPayments = platform::format("%d Payments", static_cast<int>(items.size()));
    recalculate_tipx();
    updateAllReports();
    Q_EMIT scheduleChanged();
}

void LoanDocument::recalculate_tipx() {
    double sum = 0;
    for (const AmortItem& row : items)
        sum += toFloat(row.interest);
    g_tipx = sum;
}

float LoanDocument::sumExtraPayments() const {
    float sum = 0;
    for (const AmortItem& row : items)
        if (row.extra >= 0.01)
            sum += toFloat(std::trunc(row.extra * 100.0) / 100.0);
    return sum;
}

int LoanDocument::sumExtraPaymentsMade() const {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const AmortItem& r) { return r.extra >= 0.01; }));
}

int LoanDocument::sumSkippedPayments() const {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const AmortItem& r) { return r.skipPayment; }));
}

namespace {

// The first row dated now or later; rows.size() when there is none.
size_t firstRowFromNow(const std::vector<AmortItem>& rows, qint64 nowMs) {
    for (size_t k = 0; k < rows.size(); ++k)
        if (rows[k].monthYear && *rows[k].monthYear >= nowMs)
            return k;
    return rows.size();
}

} // namespace

int LoanDocument::getTodaysAmortItemNumber() const {
    if (items.empty())
        return 0;
    const size_t k = firstRowFromNow(items, now().toMSecsSinceEpoch());
    if (k == items.size())
        return static_cast<int>(items.size() - 1);
    return k == 0 ? 0 : static_cast<int>(k - 1);
}

double LoanDocument::getPrincipalPmtForToday() const {
    const size_t k = firstRowFromNow(items, now().toMSecsSinceEpoch());
    return k < items.size() ? items[k].principal : 0.0;
}

double LoanDocument::getBalanceForToday() const {
    const size_t k = firstRowFromNow(items, now().toMSecsSinceEpoch());
    return k < items.size() ? items[k].balance : 0.0;
}

double LoanDocument::getMaxEquity() const {
    double best = 0;
    for (const AmortItem& row : items)
        if (row.equity > best)
            best = row.equity;
    return best;
}

void LoanDocument::setExtraForRow(int row, double extra) {
    if (row < 0 || static_cast<size_t>(row) >= items.size())
        return;
    items[static_cast<size_t>(row)].extra = extra;
    form.extraPayments =
        platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(), sumExtraPayments());
    populateItemsAfterExtraPayment(row);
}

void LoanDocument::setSkipPaymentForRow(int row, bool skip) {
    if (row < 0 || static_cast<size_t>(row) >= items.size())
        return;
    items[static_cast<size_t>(row)].skipPayment = skip;
    form.extraPayments =
        platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(), sumExtraPayments());
    populateItemsAfterExtraPayment(row);
}

bool LoanDocument::sortByColumn(const QString& identifier) {
    bool sorted = false;
    if (identifier != lastSortColumn_) {
        lastSortColumn_ = identifier;
        if (AmortItem::Comparison cmp = AmortItem::comparisonNamed(identifier)) {
            std::stable_sort(items.begin(), items.end(),
                             [cmp](const AmortItem& a, const AmortItem& b) { return (a.*cmp)(b) < 0; });
            sorted = true;
        }
    }
    Q_EMIT scheduleChanged();
    return sorted;
}

void LoanDocument::totalsButtonPressed() {
    totalsArray.clear();
    LocalCalendar& cal = calendar();
    int year = items.empty() || !items.front().monthYear ? now().date().year()
                                                         : cal.yearOf(*items.front().monthYear);
    float principal = 0, interest = 0, payments = 0;
    auto emitYear = [&] {
        TotalsItem t;
        t.totalsYear = platform::format("%d", year);
        t.totalInterest = interest;
        t.totalPayments = payments;
        t.totalPrincipal = principal;
        totalsArray.push_back(std::move(t));
    };
    for (const AmortItem& row : items) {
        // A row without a date stays in the year in progress.
        const int rowYear = row.monthYear ? cal.yearOf(*row.monthYear) : year;
        if (rowYear == year) {
            principal += toFloat(row.principal);
            interest += toFloat(row.interest);
            payments += toFloat(row.extra + g_pmt);
        } else {
            emitYear();
            year = rowYear;
            principal = toFloat(row.principal);
            interest = toFloat(row.interest);
            payments = toFloat(row.extra + g_pmt);
        }
    }
    emitYear();
}

} // namespace quillo
