/*
 * Converts schedule rows and yearly totals to and from keyed archives, and supplies the per-column
 * comparisons a table sort looks up by name. Every AmortItem comparison reduces one field of two
 * rows to -1, 0 or 1 through the same helper, and comparisonNamed maps a column identifier onto
 * one of those member pointers. AmortItemRecord and TotalsItemRecord write each field under its
 * own name and read it back, so a value that cannot be read as a number becomes 0 instead of
 * failing the read.
 */
#include "loan/document/amortitem.h"

#include "loan/document/archivednumber.h"
#include "loan/document/numbers.h"
#include "loan/document/solverfields.h"

namespace quillo {

namespace {

// Pairs each record type with the class name its archive entries carry, the same names
// archiveClassName returns in the header.
const platform::RegisterArchivable<AmortItemRecord> registeredItem("AmortItem");
const platform::RegisterArchivable<TotalsItemRecord> registeredTotals("TotalsItem");

// When neither a < b nor a > b holds, the result is 0, so a NaN compares equal to anything.
int order(double a, double b) {
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

// Any value archivedNumber cannot turn into a finite number, such as a string or an infinity,
// reads as 0.0.
double number(platform::KeyedUnarchiver& c, const char* key) {
    return archivedNumber(c.decodeObject(key)).value_or(0.0);
}

} // namespace

// A row with every amount 0 and no skipped payment, dated at the given moment.
AmortItem AmortItem::blankItem(const platform::CalendarDate& now) {
    AmortItem i;
    i.setMonthYear(now);
    return i;
}

// Rebuilds the date from the stored milliseconds; an undated row gives nothing.
std::optional<platform::CalendarDate> AmortItem::monthYearDate() const {
    if (!monthYear)
        return std::nullopt;
    return platform::CalendarDate::fromMSecsSinceEpoch(*monthYear);
}

// Passing nothing clears the date.
void AmortItem::setMonthYear(const std::optional<platform::CalendarDate>& date) {
    monthYear = date ? std::optional<qint64>(date->msecsSinceEpoch()) : std::nullopt;
}

int AmortItem::paymentComparison(const AmortItem& o) const {
    return order(payment, o.payment);
}
// Two undated rows compare 0, and an undated row sorts first because its flag 0 is below the dated
// row's 1. Dated rows compare their milliseconds as doubles, which stay exact up to 2^53 ms,
// roughly 285,000 years.
int AmortItem::monthYearComparison(const AmortItem& o) const {
    if (!monthYear || !o.monthYear)
        return order(monthYear ? 1 : 0, o.monthYear ? 1 : 0);
    return order(static_cast<double>(*monthYear), static_cast<double>(*o.monthYear));
}
int AmortItem::balanceComparison(const AmortItem& o) const {
    return order(balance, o.balance);
}
int AmortItem::startBalanceComparison(const AmortItem& o) const {
    return order(startBalance, o.startBalance);
}
int AmortItem::principalComparison(const AmortItem& o) const {
    return order(principal, o.principal);
}
int AmortItem::interestComparison(const AmortItem& o) const {
    return order(interest, o.interest);
}
int AmortItem::extraComparison(const AmortItem& o) const {
    return order(extra, o.extra);
}
int AmortItem::appreciationComparison(const AmortItem& o) const {
    return order(appreciation, o.appreciation);
}
int AmortItem::equityComparison(const AmortItem& o) const {
    return order(equity, o.equity);
}
int AmortItem::totalPrincipalComparison(const AmortItem& o) const {
    return order(totalPrincipal, o.totalPrincipal);
}
int AmortItem::totalInterestComparison(const AmortItem& o) const {
    return order(totalInterest, o.totalInterest);
}
// Compares as 0 and 1, so a row without a skipped payment sorts before one with it.
int AmortItem::skipPaymentComparison(const AmortItem& o) const {
    return order(skipPayment ? 1 : 0, o.skipPayment ? 1 : 0);
}
int AmortItem::paymentPIComparison(const AmortItem& o) const {
    return order(paymentPI, o.paymentPI);
}

// A linear, case-sensitive search of the 13 names. For example, "balance" gives
// &AmortItem::balanceComparison, but "Balance" or an empty string gives nullptr. Callers must
// check for nullptr before calling (a.*cmp)(b).
AmortItem::Comparison AmortItem::comparisonNamed(const QString& id) {
    static const std::pair<const char*, Comparison> table[] = {
        {"payment", &AmortItem::paymentComparison},
        {"monthYear", &AmortItem::monthYearComparison},
        {"balance", &AmortItem::balanceComparison},
        {"startBalance", &AmortItem::startBalanceComparison},
        {"principal", &AmortItem::principalComparison},
        {"interest", &AmortItem::interestComparison},
        {"extra", &AmortItem::extraComparison},
        {"appreciation", &AmortItem::appreciationComparison},
        {"equity", &AmortItem::equityComparison},
        {"totalPrincipal", &AmortItem::totalPrincipalComparison},
        {"totalInterest", &AmortItem::totalInterestComparison},
        {"skipPayment", &AmortItem::skipPaymentComparison},
        {"paymentPI", &AmortItem::paymentPIComparison},
    };
    for (const auto& [name, cmp] : table)
        if (id == QLatin1String(name))
            return cmp;
    return nullptr;
}

// Each field is written under its own member name. The date is handed to dateToArchive as an
// optional, so an undated row passes nullopt.
void AmortItemRecord::encodeWithCoder(platform::KeyedArchiver& c) const {
    c.encodeObject("payment", item.payment);
    c.encodeObject("monthYear", dateToArchive(item.monthYearDate()));
    c.encodeObject("balance", item.balance);
    c.encodeObject("startBalance", item.startBalance);
    c.encodeObject("principal", item.principal);
    c.encodeObject("interest", item.interest);
    c.encodeObject("extra", item.extra);
    c.encodeObject("appreciation", item.appreciation);
    c.encodeObject("equity", item.equity);
    c.encodeObject("totalPrincipal", item.totalPrincipal);
    c.encodeObject("totalInterest", item.totalInterest);
    c.encodeObject("skipPayment", item.skipPayment);
    c.encodeObject("paymentPI", item.paymentPI);
}

// Reads back key by key, as encodeWithCoder writes. Numbers go through number(), so a missing or
// bad amount becomes 0 without stopping the read. skipPayment is taken straight from toBool.
void AmortItemRecord::initWithCoder(platform::KeyedUnarchiver& c) {
    item.payment = number(c, "payment");
    item.setMonthYear(dateFromArchive(c.decodeObject("monthYear")));
    item.balance = number(c, "balance");
    item.startBalance = number(c, "startBalance");
    item.principal = number(c, "principal");
    item.interest = number(c, "interest");
    item.extra = number(c, "extra");
    item.appreciation = number(c, "appreciation");
    item.equity = number(c, "equity");
    item.totalPrincipal = number(c, "totalPrincipal");
    item.totalInterest = number(c, "totalInterest");
    item.skipPayment = c.decodeObject("skipPayment").toBool();
    item.paymentPI = number(c, "paymentPI");
}

// The totals are floats in memory but are widened to double for the archive, and the year is
// written as a std::string.
void TotalsItemRecord::encodeWithCoder(platform::KeyedArchiver& c) const {
    c.encodeObject("totalsYear", item.totalsYear.toStdString());
    c.encodeObject("totalPayments", static_cast<double>(item.totalPayments));
    c.encodeObject("totalInterest", static_cast<double>(item.totalInterest));
    c.encodeObject("totalPrincipal", static_cast<double>(item.totalPrincipal));
}

// Each total is read as a double and narrowed back to single precision by toFloat.
void TotalsItemRecord::initWithCoder(platform::KeyedUnarchiver& c) {
    item.totalsYear = QString::fromStdString(c.decodeObject("totalsYear").toString());
    item.totalPayments = toFloat(number(c, "totalPayments"));
    item.totalInterest = toFloat(number(c, "totalInterest"));
    item.totalPrincipal = toFloat(number(c, "totalPrincipal"));
}

} // namespace quillo
