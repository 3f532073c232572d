/*
 * Presents a ledger of entries as an eight-column Qt table, one row per entry, each column named
 * after the entry field it shows. The constructor puts an opening-balance row first, built from
 * the opening terms, which are all zero then. createOpeningBalance rebuilds that row from the
 * current terms, replacing whatever entry is first, and prepareAddEntry calls it only when the
 * first row is not an opening balance. Appended rows go through row insertion; other changes reset
 * the whole model. Cells are formatted text for both the display and edit roles.
 */
#include "finance/zvamorttable.h"

#include "platform/cformat.h"

#include <QLocale>
#include <cmath>

namespace zv {

QStringList ZVAmortTableModel::columnIdentifiers() {
    return {QStringLiteral("entryNumber"),  QStringLiteral("entryType"),       QStringLiteral("entryDate"),
            QStringLiteral("entryDebit"),   QStringLiteral("entryCredit"),     QStringLiteral("entryRate"),
            QStringLiteral("entryBalance"), QStringLiteral("entryDescription")};
}

ZVAmortTableModel::ZVAmortTableModel(QObject* parent) : QAbstractTableModel(parent) {
    createOpeningBalance();
}

void ZVAmortTableModel::setEntries(std::vector<std::shared_ptr<ZVAmortEntry>> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

// The row is always numbered 1 and carries the opening principal as both debit and balance; its
// description records ppy, tpyic and rate to two decimals.
void ZVAmortTableModel::createOpeningBalance() {
    auto entry = ZVAmortEntry::blankEntry();
    entry->setEntryNumber(1);
    entry->setEntryType(QStringLiteral("Opening Balance"));
    entry->setEntryDebit(openingPrincipal_);
    entry->setEntryBalance(openingPrincipal_);
    entry->setEntryDescription(
        platform::format("PPY:%.2f TPYIC:%.2f I:%.2f", openingPPY_, openingTPYIC_, openingRate_));
    // A reset is used because the first row is either inserted or swapped in place; whatever entry
    // was first, of any type, is discarded.
    beginResetModel();
    if (entries_.empty())
        entries_.push_back(std::move(entry));
    else
        entries_.front() = std::move(entry);
    endResetModel();
}

void ZVAmortTableModel::prepareAddEntry() {
    // Only the type string is checked, so a first row typed "Opening Balance" is kept even if its
    // figures are stale.
    if (entries_.empty() || entries_.front()->entryType() != QLatin1String("Opening Balance"))
        createOpeningBalance();
}

void ZVAmortTableModel::addEntryFromAddForm(const QString& type, std::optional<double> debit,
                                            std::optional<double> credit, std::optional<double> rate) {
    auto entry = ZVAmortEntry::blankEntry();
    // Numbered by position: with only the opening row present (number 1), the first added entry
    // gets 2.
    entry->setEntryNumber(static_cast<qint64>(entries_.size()) + 1);
    entry->setEntryType(type);
    // The balance is set to zero, not computed from earlier rows.
    entry->setEntryBalance(0.0);
    entry->setEntryDebit(debit);
    entry->setEntryCredit(credit);
    entry->setEntryRate(rate);
    // The new row's index is the old size, so views are told of exactly one row at the end.
    const int row = static_cast<int>(entries_.size());
    beginInsertRows({}, row, row);
    entries_.push_back(std::move(entry));
    endInsertRows();
}

QString ZVAmortTableModel::formatDate(const platform::CalendarDate& date) {
    return date.toString(QStringLiteral("%b %d, %Y %H:%M"));
}

QString ZVAmortTableModel::formatPercent(std::optional<double> value) {
    // "0.000%;0.000%;-0.000%": a percent pattern shows the value times 100.
    if (!value)
        return {};
    // Example: 0.0612 gives v 6.12 and "6.120%"; -0.0000004 gives digits "0.000", and the sign is
    // dropped so no "-0.000%" appears.
    const double v = *value * 100.0;
    const QString digits = platform::format("%.3f", std::fabs(v));
    return (v < 0 && digits != QLatin1String("0.000") ? QStringLiteral("-") : QString()) + digits +
           QLatin1Char('%');
}

QString ZVAmortTableModel::formatCurrency(std::optional<double> value) {
    // "$ #,##0.00;$ 0.00;-$ #,##0.00" with the user's currency symbol and separators.
    if (!value)
        return {};
    const QLocale locale;
    const QString symbol = QString::fromStdString(platform::currencySymbol());
    // The sign and zero test use the value rounded to cents: -0.004 rounds to zero and shows as
    // the symbol with 0.00 and no minus.
    const double rounded = std::round(*value * 100.0) / 100.0;
    if (rounded == 0)
        return symbol + QStringLiteral(" ") + locale.toString(0.0, 'f', 2);
    // The magnitude is formatted from the unrounded value with locale separators, e.g. -1234.5
    // gives "-", the symbol, a space, then 1,234.50.
    const QString amount = locale.toString(std::fabs(*value), 'f', 2);
    return (rounded < 0 ? QStringLiteral("-") : QString()) + symbol + QStringLiteral(" ") + amount;
}

int ZVAmortTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int ZVAmortTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columnIdentifiers().size());
}

QVariant ZVAmortTableModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes give an empty variant instead of indexing past the vector.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const ZVAmortEntry& e = *entries_[static_cast<size_t>(index.row())];
    // The column is matched by identifier, so reordering columnIdentifiers moves cells without
    // touching this function; anything unmatched, column 7 here, shows the description.
    const QString id = columnIdentifiers().at(index.column());
    if (id == QLatin1String("entryNumber"))
        return e.entryNumber() ? QVariant(*e.entryNumber()) : QVariant();
    if (id == QLatin1String("entryType"))
        return e.entryType();
    if (id == QLatin1String("entryDate"))
        return formatDate(e.entryDate());
    if (id == QLatin1String("entryDebit"))
        return formatCurrency(e.entryDebit());
    if (id == QLatin1String("entryCredit"))
        return formatCurrency(e.entryCredit());
    if (id == QLatin1String("entryRate"))
        return formatPercent(e.entryRate());
    if (id == QLatin1String("entryBalance"))
        return formatCurrency(e.entryBalance());
    return e.entryDescription();
}

QVariant ZVAmortTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return {};
    // Built once on the first call, so the titles keep the translation in effect at that moment;
    // their order must match columnIdentifiers.
    static const QStringList titles{tr("#"),      tr("Type"), tr("Date"),    tr("Debit"),
                                    tr("Credit"), tr("Rate"), tr("Balance"), tr("Description")};
    return titles.at(section);
}

} // namespace zv
