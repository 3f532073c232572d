/*
 * Serializes one ledger entry to and from a keyed archive under fixed keys, and registers the
 * class so an archive can name it. Absent optional numbers are written as an empty archive value,
 * and any non-number value reads back as absent. Dates are written as seconds since 2001; on
 * reading, a value of another type leaves the entry's current date in place. The event-type list
 * is never written, so a decoded entry keeps the default list its constructor set.
 */
#include "finance/zvamortentry.h"

#include "platform/services.h"

namespace zv {

namespace {

// A static object, built at load time, that registers the type under the same literal
// archiveClassName returns; the two strings must stay equal.
const platform::RegisterArchivable<ZVAmortEntry> registered("ZVAmortEntry");

// An absent number becomes an empty archive value rather than a zero, so absence survives a round
// trip.
platform::ArchiveValue number(std::optional<double> v) {
    return v ? platform::ArchiveValue(*v) : platform::ArchiveValue();
}

// Any value that is not a number reads back as absent, including the empty value written for
// nullopt.
std::optional<double> number(const platform::ArchiveValue& v) {
    if (!v.isNumber())
        return std::nullopt;
    return v.toReal();
}

platform::ArchiveValue date(const platform::CalendarDate& d) {
    return platform::ArchiveValue(platform::ArchiveDate{d.secondsSince2001()});
}

// Callers pass the entry's current date as the fallback, so a missing or non-date value keeps that
// date rather than resetting it.
platform::CalendarDate date(const platform::ArchiveValue& v, const platform::CalendarDate& fallback) {
    if (v.type() != platform::ArchiveValue::Type::Date)
        return fallback;
    return platform::CalendarDate::fromSecondsSince2001(v.toDate().secondsSince2001);
}

} // namespace

QStringList ZVAmortEntry::defaultEventTypes() {
    return {QStringLiteral("Regular Payment (P/I)"),
            QStringLiteral("Regular Payment (I)"),
            QStringLiteral("Extra Payment"),
            QStringLiteral("Regular Payment Skipped"),
            QStringLiteral("Rate Change"),
            QStringLiteral("Opening Balance"),
            QStringLiteral("Loan Costs"),
            QStringLiteral("Fee"),
            QStringLiteral("Loan Redraw")};
}

// Both dates are the same instant: entryCycleStart_ is declared after entryDate_, so it is
// initialized from the already-set entryDate_.
ZVAmortEntry::ZVAmortEntry()
    : entryDate_(platform::Services::clock().now()), entryCycleStart_(entryDate_),
      eventTypes_(defaultEventTypes()) {}

std::shared_ptr<ZVAmortEntry> ZVAmortEntry::blankEntry() {
    return std::make_shared<ZVAmortEntry>();
}

void ZVAmortEntry::encodeWithCoder(platform::KeyedArchiver& coder) const {
    // The entry number is widened to a 64-bit integer, or written as an empty value when unset.
    coder.encodeObject("entryNumber", entryNumber_
                                          ? platform::ArchiveValue(static_cast<std::int64_t>(*entryNumber_))
                                          : platform::ArchiveValue());
    coder.encodeObject("entryType", entryType_.toStdString());
    coder.encodeObject("entryDate", date(entryDate_));
    coder.encodeObject("entryDebit", number(entryDebit_));
    coder.encodeObject("entryCredit", number(entryCredit_));
    coder.encodeObject("entryRate", number(entryRate_));
    coder.encodeObject("entryDescription", entryDescription_.toStdString());
    coder.encodeObject("entryCycleLength", number(entryCycleLength_));
    coder.encodeObject("entryCycleStart", date(entryCycleStart_));
    coder.encodeObject("entryBalance", number(entryBalance_));
}

void ZVAmortEntry::initWithCoder(platform::KeyedUnarchiver& coder) {
    const auto n = coder.decodeObject("entryNumber");
    // Only a numeric value gives a number; anything else leaves the entry unnumbered.
    entryNumber_ = n.isNumber() ? std::optional<qint64>(n.toInteger()) : std::nullopt;
    entryType_ = QString::fromStdString(coder.decodeObject("entryType").toString());
    // A decoded entry whose date is missing keeps the moment the unarchiving object was
    // constructed.
    entryDate_ = date(coder.decodeObject("entryDate"), entryDate_);
    entryDebit_ = number(coder.decodeObject("entryDebit"));
    entryCredit_ = number(coder.decodeObject("entryCredit"));
    entryRate_ = number(coder.decodeObject("entryRate"));
    entryDescription_ = QString::fromStdString(coder.decodeObject("entryDescription").toString());
    entryCycleLength_ = number(coder.decodeObject("entryCycleLength"));
    entryCycleStart_ = date(coder.decodeObject("entryCycleStart"), entryCycleStart_);
    entryBalance_ = number(coder.decodeObject("entryBalance"));
}

} // namespace zv
