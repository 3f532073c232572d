// ZVAmortEntry: one event of a loan ledger (a payment, an extra or skipped payment, a rate
// change, a fee ...). It keeps the figures it is given; it computes nothing.
#pragma once

#include "platform/calendardate.h"
#include "platform/plist/keyedarchive.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace zv {

// Holds one ledger row's fields and implements Archivable so the row can be written to and read
// from a keyed archive.
class ZVAmortEntry : public platform::Archivable {
public:
    // The event types, in menu order.
    static QStringList defaultEventTypes();

    ZVAmortEntry(); // numbers and strings empty, both dates the moment of creation
    // Returns a shared, default-constructed entry; the table model builds every new row this way
    // before filling it.
    static std::shared_ptr<ZVAmortEntry> blankEntry();

    std::optional<qint64> entryNumber() const { return entryNumber_; }
    void setEntryNumber(std::optional<qint64> v) { entryNumber_ = v; }
    const QString& entryType() const { return entryType_; }
    void setEntryType(const QString& v) { entryType_ = v; }
    const platform::CalendarDate& entryDate() const { return entryDate_; }
    void setEntryDate(const platform::CalendarDate& v) { entryDate_ = v; }
    std::optional<double> entryDebit() const { return entryDebit_; }
    void setEntryDebit(std::optional<double> v) { entryDebit_ = v; }
    std::optional<double> entryCredit() const { return entryCredit_; }
    void setEntryCredit(std::optional<double> v) { entryCredit_ = v; }
    // The table shows this value times 100 as a percent, so 0.06 displays as 6.000%.
    std::optional<double> entryRate() const { return entryRate_; }
    void setEntryRate(std::optional<double> v) { entryRate_ = v; }
    const QString& entryDescription() const { return entryDescription_; }
    void setEntryDescription(const QString& v) { entryDescription_ = v; }
    std::optional<double> entryCycleLength() const { return entryCycleLength_; }
    void setEntryCycleLength(std::optional<double> v) { entryCycleLength_ = v; }
    const platform::CalendarDate& entryCycleStart() const { return entryCycleStart_; }
    void setEntryCycleStart(const platform::CalendarDate& v) { entryCycleStart_ = v; }
    std::optional<double> entryBalance() const { return entryBalance_; }
    void setEntryBalance(std::optional<double> v) { entryBalance_ = v; }
    // A per-entry copy of the selectable types, seeded from defaultEventTypes; it is not archived.
    const QStringList& eventTypes() const { return eventTypes_; }
    void setEventTypes(const QStringList& v) { eventTypes_ = v; }

    // Must match the registration string in the source file, or an archive cannot recreate the
    // entry by name.
    std::string archiveClassName() const override { return "ZVAmortEntry"; }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    void initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    // Optional fields distinguish a value left empty from zero; the archive writes an empty value
    // for them.
    std::optional<qint64> entryNumber_;
    QString entryType_;
    platform::CalendarDate entryDate_;
    std::optional<double> entryDebit_;
    std::optional<double> entryCredit_;
    std::optional<double> entryRate_;
    QString entryDescription_;
    std::optional<double> entryCycleLength_;
    platform::CalendarDate entryCycleStart_;
    std::optional<double> entryBalance_;
    // Kept apart from entryType_, which is free text and need not be one of these.
    QStringList eventTypes_;
};

} // namespace zv
