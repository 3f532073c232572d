// The amortization schedule: building it, recomputing it over the user's extra and skipped
// payments, its summaries and the yearly totals.
#include "loan/document/loandocument.h"
#include "platform/cformat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>

namespace quillo {

namespace {

constexpr int kRowCap = 20000; // the schedule stops after row 20001

enum AppreciationMode { NoAppreciation, PerYear, OverLoan };

// The next row's date. Monthly, bi-weekly, weekly, half-yearly and yearly payments step by
// calendar components; any other rate by a 365-day year divided evenly.
// Moves a row's date to the next row's; false when there is no next date.
bool advanceDate(LocalCalendar& cal, qint64& when, int step, double ppy) {
    switch (step) {
    case 12:
        when = cal.addComponents(when, 0, 1, 0);
        return true;
    case 26:
        when = cal.addComponents(when, 0, 0, 14);
        return true;
    case 52:
        when = cal.addComponents(when, 0, 0, 7);
        return true;
    case 2:
        when = cal.addComponents(when, 0, 6, 0);
        return true;
    case 1:
        when = cal.addComponents(when, 1, 0, 0);
        return true;
    default: {
        const double seconds = 31536000.0 / ppy;
        // A rate of (almost) no payments a year gives no further dates rather than a date
        // the calendar cannot hold.
        if (!std::isfinite(seconds) || std::fabs(seconds) > 1e10)
            return false;
        when = platform::CalendarDate::fromMSecsSinceEpoch(when).addSeconds(seconds).msecsSinceEpoch();
        return true;
    }
    }
}

// An extra payment as the summaries add it: whole cents, in single precision.
float extraToCents(double extra) {
    return toFloat(std::trunc(extra * 100.0) / 100.0);
}

// One row into the summary, in the order of the list.
inline void addToSummary(LoanDocument::ScheduleSummary& s, const AmortItem& row) {
    s.interest += toFloat(row.interest);
    if (row.extra >= 0.01) {
        s.extraPayments += extraToCents(row.extra);
        ++s.extraPaymentsMade;
    }
    if (row.skipPayment)
        ++s.skippedPayments;
    if (row.equity > s.maxEquity)
        s.maxEquity = row.equity;
}

} // namespace

int LoanDocument::appreciationMode(bool forceKnown) {
    if (form_.appreciationPM == QLatin1String("Per Year"))
        return PerYear;
    if (form_.appreciationPM == QLatin1String("Over Loan"))
        return OverLoan;
    if (!forceKnown)
        return NoAppreciation;
    form_.appreciationPM = QStringLiteral("Per Year");
    solver().appreciationPM = form_.appreciationPM;
    return PerYear;
}

double LoanDocument::propertyValue(double base, double rate, int mode, int row) const {
    switch (mode) {
    case PerYear:
        // pow(1, x) is exactly 1: without appreciation the value is the base itself.
        return rate == 0 ? base : base * std::pow(1.0 + rate, row / figures_.ppy);
    case OverLoan:
        return base + base * rate * row / (figures_.n * figures_.ppy);
    default:
        return base;
    }
}

void LoanDocument::populateItems() {
    // The old rows are not cleared: the new ones are written over them, and only rows beyond
    // them are appended (a schedule built again after Calculate moves no rows in memory).
    // Each new schedule takes the zone's offsets afresh, so a change of the system's time zone
    // while the program runs shows in the next schedule.
    calendar_.reset();
    lastSortColumn_.clear(); // the rows are in payment order again
    buildSchedule(true);
}

void LoanDocument::populateItemsAfterExtraPayment(int /*row*/) {
    if (items_.empty())
        return;
    markChanged();
    lastSortColumn_.clear(); // the rows are numbered in their order again
    buildSchedule(false);
    form_.totalPayments = platform::format("%d Payments", static_cast<int>(items_.size()));
}

// The one schedule loop. A fresh schedule (after Calculate) makes every row anew, each with the
// calculation's extra payment; otherwise the stored rows are recomputed in the order of their
// payment numbers, each with its own extra payment and skip mark, and rows are added or
// dropped as the balance needs. The two differ, as they always have, in when they stop: a fresh
// schedule at the loan's number of payments or a balance of exactly 0, a recomputed one at a
// balance of a cent or less.
void LoanDocument::buildSchedule(bool fresh) {
    double h = figures_.p;
    double totalPrincipal = 0, totalInterest = 0;
    int rowPI = 0;
    // The loan's figures in locals: the rows written below could otherwise be taken for them.
    const double irpp = figures_.irpp, pmt = figures_.pmt, epmt = figures_.epmt;
    const double base = std::max(solver().buyPrice.value_or(0), figures_.p);
    const double rate = form_.appreciationField.doubleValue() / 100.0;
    const int mode = appreciationMode(!fresh);
    const double stopLevel = solver().isBalloon.value_or(0) != 0 ? figures_.fv : 0.0;
    const double count = figures_.ppy * figures_.n;
    // The row's date, kept apart from its presence so the loop moves plain integers.
    bool dated = form_.startDateField.has_value();
    qint64 when = dated ? form_.startDateField->msecsSinceEpoch() : 0;
    LocalCalendar& cal = calendar();
    const int step = truncToInt(figures_.ppy);
    const int stepDays = step == 52 ? 7 : step == 26 ? 14 : 0;

    // Rows sorted by a column are still paid in the order of their payment numbers, so that
    // every extra payment and skip mark stays with its own period; the list keeps its order.
    std::vector<size_t> order;
    const bool inOrder =
        fresh || std::is_sorted(items_.begin(), items_.end(),
                                [](const AmortItem& a, const AmortItem& b) { return a.payment < b.payment; });
    if (!inOrder) {
        order.resize(items_.size());
        std::iota(order.begin(), order.end(), size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [this](size_t a, size_t b) { return items_[a].payment < items_[b].payment; });
    }
    if (fresh)
        items_.reserve(std::isfinite(count) && count > 0 ? static_cast<size_t>(std::min(count + 1, 20001.0))
                                                         : 16);

    // Rows paid in list order are summarized as they are made, saving a second pass over them.
    ScheduleSummary summary;

    // After an edit of one row of a schedule recomputed with the same inputs, the rows before
    // it come out as they are: the loop starts at the edited row, from the balance, totals and
    // date of the row before it.
    const ScheduleInputs inputs{figures_.p, irpp,
                                pmt,        figures_.ppy,
                                figures_.n, base,
                                rate,       stopLevel,
                                mode,       form_.startDateField ? std::optional<qint64>(when) : std::nullopt,
                                &cal};
    size_t resumeAt = 0;
    if (!fresh && inOrder && recomputedWith_ && recomputedWith_->same(inputs) && editedFrom_ < items_.size())
        resumeAt = editedFrom_;
    if (resumeAt > 0) {
        const AmortItem& before = items_[resumeAt - 1];
        h = before.balance;
        totalPrincipal = before.totalPrincipal;
        totalInterest = before.totalInterest;
        for (size_t k = 0; k < resumeAt; ++k) {
            const AmortItem& row = items_[k];
            if (rowPI == 0 && row.principal > row.interest)
                rowPI = static_cast<int>(k + 1);
            addToSummary(summary, row);
        }
        dated = before.monthYear.has_value();
        when = before.monthYear.value_or(0);
    }
    // Without appreciation every row's value is the base itself.
    const bool constantValue = mode == NoAppreciation || (mode == PerYear && rate == 0);

    // The rows are made a block at a time: first the block's dates and property values, then
    // its amounts in a loop that calls nothing (a call would send the running balance and
    // totals to memory on every row). A row that exists is written in place; rows past the end
    // of the list are gathered in the block and appended after it.
    constexpr int kBlock = 128;
    std::array<AmortItem, kBlock> block;
    std::array<qint64, kBlock> dates;
    std::array<double, kBlock> values;
    size_t written = 0;
    for (int first = static_cast<int>(resumeAt) + 1;; first += kBlock) {
        int datedRows = 0;
        const double ppy = figures_.ppy;
        for (int j = 0; j < kBlock && dated;) {
            if (first + j == 1) {
                dates[0] = when; // the first row is dated the start date itself
                datedRows = ++j;
                continue;
            }
            // Weekly and bi-weekly dates a run at a time while the offset stays the same.
            if (stepDays > 0) {
                const int run = cal.addDaysWithin(when, stepDays, kBlock - j, dates.data() + j);
                if (run > 0) {
                    j += run;
                    when = dates[static_cast<size_t>(j - 1)];
                    datedRows = j;
                    continue;
                }
            }
            qint64 next = when;
            dated = advanceDate(cal, next, step, ppy);
            if (dated) {
                when = next;
                dates[static_cast<size_t>(j)] = next;
                datedRows = ++j;
            }
        }
        for (int j = 0; j < kBlock; ++j)
            values[static_cast<size_t>(j)] =
                constantValue ? base : propertyValue(base, rate, mode, first + j);

        // A row past the end of the list is new: it pays without a mark and is appended whole.
        // A fresh schedule reads nothing from the rows it writes over.
        const size_t listed = items_.size();
        AmortItem* const rows = items_.data();
        bool more = true;
        int made = 0;
        // Summarized as they are made, in a local that stays in registers (used only when the
        // rows are paid in list order).
        ScheduleSummary s = summary;
        while (made < kBlock && more) {
            const int i = first + made;
            const auto k = static_cast<size_t>(i - 1);
            AmortItem* const slot =
                k < listed ? &rows[inOrder ? k : order[k]] : &block[static_cast<size_t>(made)];
            const AmortItem* stored = !fresh && k < listed ? slot : nullptr;
            double o = h * irpp / 100.0;
            double t = h < pmt + o ? h : pmt - o;
            double extra = epmt;
            const bool skip = stored && stored->skipPayment;
            if (!fresh) {
                if (skip) {
                    // A skipped payment pays nothing; the period's interest is added to the balance.
                    h += o;
                    t = 0;
                    o = 0;
                }
                const float typed = stored ? toFloat(stored->extra) : 0.0f;
                extra = typed > 0 ? static_cast<double>(typed) : 0.0;
                if (rowPI == 0 && t > o)
                    rowPI = i;
            }
            const double newBalance = h < t + extra ? 0.0 : h - t - extra;
            totalPrincipal += t;
            totalInterest += o;
            const double value = values[static_cast<size_t>(made)];
            *slot = AmortItem{.payment = static_cast<double>(i),
                              .monthYear = made < datedRows
                                               ? std::optional<qint64>(dates[static_cast<size_t>(made)])
                                               : std::nullopt,
                              .balance = newBalance,
                              .startBalance = h,
                              .principal = t,
                              .interest = o,
                              .extra = extra,
                              .appreciation = value,
                              .equity = value - newBalance,
                              .totalPrincipal = totalPrincipal,
                              .totalInterest = totalInterest,
                              .paymentPI = t + o,
                              .skipPayment = skip};
            // Into the summary here, where it fills the wait for the next row's interest.
            addToSummary(s, *slot);
            ++made;

            if (fresh) {
                if (i > kRowCap || i == count || newBalance == 0) {
                    more = false;
                    break;
                }
                if (rowPI == 0 && o < t)
                    rowPI = i;
            } else if (i > kRowCap || newBalance <= 0.009) {
                more = false;
                break;
            }
            h = newBalance;
            more = newBalance > stopLevel;
        }

        summary = s;
        const auto firstRow = static_cast<size_t>(first - 1);
        const size_t endRow = firstRow + static_cast<size_t>(made);
        if (endRow > listed) {
            const size_t from = std::max(firstRow, listed);
            items_.insert(items_.end(), block.begin() + static_cast<std::ptrdiff_t>(from - firstRow),
                          block.begin() + static_cast<std::ptrdiff_t>(endRow - firstRow));
            if (!inOrder)
                for (size_t k = from; k < endRow; ++k)
                    order.push_back(k);
        }
        written = static_cast<size_t>(first - 1 + made);
        if (!more)
            break;
    }
    figures_.rowPI = rowPI;
    editedFrom_ = SIZE_MAX;
    if (!fresh && inOrder)
        recomputedWith_ = inputs;
    else
        recomputedWith_.reset();
    if (inOrder) {
        items_.resize(written);
    } else {
        std::vector<bool> keep(items_.size(), false);
        for (size_t k = 0; k < written; ++k)
            keep[order[k]] = true;
        size_t out = 0;
        for (size_t k = 0; k < items_.size(); ++k)
            if (keep[k])
                items_[out++] = items_[k];
        items_.resize(out);
        summary = summarizeSchedule();
    }
    figures_.tipx = summary.interest;
    updateAllReports(summary);
    Q_EMIT scheduleChanged();
}

LoanDocument::ScheduleSummary LoanDocument::summarizeSchedule() const {
    ScheduleSummary s;
    for (const AmortItem& row : items_)
        addToSummary(s, row);
    return s;
}

void LoanDocument::recalculate_tipx() {
    figures_.tipx = summarizeSchedule().interest;
}

float LoanDocument::sumExtraPayments() const {
    float sum = 0;
    for (const AmortItem& row : items_)
        if (row.extra >= 0.01)
            sum += extraToCents(row.extra);
    return sum;
}

int LoanDocument::sumExtraPaymentsMade() const {
    return summarizeSchedule().extraPaymentsMade;
}

int LoanDocument::sumSkippedPayments() const {
    return summarizeSchedule().skippedPayments;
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

size_t LoanDocument::rowFromNow() const {
    return firstRowFromNow(items_, now().toMSecsSinceEpoch());
}

int LoanDocument::todaysAmortItemNumber(size_t k) const {
    if (items_.empty())
        return 0;
    if (k == items_.size())
        return static_cast<int>(items_.size() - 1);
    return k == 0 ? 0 : static_cast<int>(k - 1);
}

double LoanDocument::principalPmtAt(size_t k) const {
    return k < items_.size() ? items_[k].principal : 0.0;
}

double LoanDocument::balanceAt(size_t k) const {
    return k < items_.size() ? items_[k].balance : 0.0;
}

int LoanDocument::getTodaysAmortItemNumber() const {
    return todaysAmortItemNumber(rowFromNow());
}

double LoanDocument::getPrincipalPmtForToday() const {
    return principalPmtAt(rowFromNow());
}

double LoanDocument::getBalanceForToday() const {
    return balanceAt(rowFromNow());
}

double LoanDocument::getMaxEquity() const {
    return summarizeSchedule().maxEquity;
}

void LoanDocument::rowEdited(size_t row) {
    editedFrom_ = std::min(editedFrom_, row);
}

bool LoanDocument::ScheduleInputs::same(const ScheduleInputs& o) const {
    // Bit for bit: 0 and -0 may give rows that differ in their sign.
    auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    return bits(p) == bits(o.p) && bits(irpp) == bits(o.irpp) && bits(pmt) == bits(o.pmt) &&
           bits(ppy) == bits(o.ppy) && bits(n) == bits(o.n) && bits(base) == bits(o.base) &&
           bits(rate) == bits(o.rate) && bits(stopLevel) == bits(o.stopLevel) && mode == o.mode &&
           start == o.start && calendar == o.calendar;
}

void LoanDocument::setExtraForRow(int row, double extra) {
    if (row < 0 || static_cast<size_t>(row) >= items_.size())
        return;
    items_[static_cast<size_t>(row)].extra = extra;
    rowEdited(static_cast<size_t>(row));
    form_.extraPayments =
        platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(), sumExtraPayments());
    populateItemsAfterExtraPayment(row);
}

void LoanDocument::setSkipPaymentForRow(int row, bool skip) {
    if (row < 0 || static_cast<size_t>(row) >= items_.size())
        return;
    items_[static_cast<size_t>(row)].skipPayment = skip;
    rowEdited(static_cast<size_t>(row));
    form_.extraPayments =
        platform::format("Extra Payments: %s%.2f", platform::currencySymbol().c_str(), sumExtraPayments());
    populateItemsAfterExtraPayment(row);
}

bool LoanDocument::sortByColumn(const QString& identifier) {
    bool sorted = false;
    if (identifier != lastSortColumn_) {
        lastSortColumn_ = identifier;
        if (AmortItem::Comparison cmp = AmortItem::comparisonNamed(identifier)) {
            std::stable_sort(items_.begin(), items_.end(),
                             [cmp](const AmortItem& a, const AmortItem& b) { return (a.*cmp)(b) < 0; });
            recomputedWith_.reset();
            sorted = true;
        }
    }
    Q_EMIT scheduleChanged();
    return sorted;
}

void LoanDocument::totalsButtonPressed() {
    totalsArray_.clear();
    LocalCalendar& cal = calendar();
    int year = items_.empty() || !items_.front().monthYear ? now().date().year()
                                                           : cal.yearOf(*items_.front().monthYear);
    float principal = 0, interest = 0, payments = 0;
    auto emitYear = [&] {
        TotalsItem t;
        t.totalsYear = platform::format("%d", year);
        t.totalInterest = interest;
        t.totalPayments = payments;
        t.totalPrincipal = principal;
        totalsArray_.push_back(std::move(t));
    };
    for (const AmortItem& row : items_) {
        // A row without a date stays in the year in progress.
        const int rowYear = row.monthYear ? cal.yearOf(*row.monthYear) : year;
        if (rowYear == year) {
            principal += toFloat(row.principal);
            interest += toFloat(row.interest);
            payments += toFloat(row.extra + figures_.pmt);
        } else {
            emitYear();
            year = rowYear;
            principal = toFloat(row.principal);
            interest = toFloat(row.interest);
            payments = toFloat(row.extra + figures_.pmt);
        }
    }
    emitYear();
}

} // namespace quillo
