/*
 * Presents a loan document's payment schedule and its yearly totals to Qt views as two flat table
 * models. The schedule's columns come from the `scheduleColumns` table: a column's identifier
 * picks the item field and its kind picks the formatting. Only the extra-payment and skip columns
 * accept edits. An accepted edit goes to the document, and then the whole model is reset so every
 * row is read again. The totals model has four fixed columns, and both models read the document's
 * current rows each time a view asks for them.
 */
#include "loan/document/scheduletablemodel.h"

#include "loan/document/loandocument.h"
#include "loan/document/numberfield.h"
#include "loan/document/preferences.h"

#include <QBrush>
#include <QColor>
#include <cstring>

namespace quillo {

// Compares the identifier against each column in table order and returns the first match's
// position; an identifier that no column uses gives -1.
int scheduleColumnOf(const char* identifier) {
    for (int i = 0; i < scheduleColumnCount; ++i)
        if (!std::strcmp(scheduleColumns[i].identifier, identifier))
            return i;
    return -1;
}

// A column with a null `printKey` is always included, so "Pmt #" always prints; every other column
// needs its preference to be true. The result keeps table order.
QVector<int> printedScheduleColumns(const Preferences& preferences) {
    QVector<int> shown;
    for (int c = 0; c < scheduleColumnCount; ++c)
        if (!scheduleColumns[c].printKey ||
            preferences.boolForKey(QString::fromLatin1(scheduleColumns[c].printKey)))
            shown << c;
    return shown;
}

AmortTableModel::AmortTableModel(LoanDocument* document, QObject* parent)
    : QAbstractTableModel(parent), document_(document) {}

// The begin/end pair changes no data; it makes attached views drop their cached rows and query
// everything again. This is needed after the document rebuilds its items, because the row count
// may differ.
void AmortTableModel::reload() {
    beginResetModel();
    endResetModel();
}

int AmortTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(document_->items().size());
}

int AmortTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : scheduleColumnCount;
}

// Out-of-range coordinates give an empty string. Number columns go through a `qint64` cast, so a
// payment number of 12.0 shows "12". Date cells are empty when the item has no date. Money is
// handled after the switch with money formatting.
QString AmortTableModel::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const AmortItem& it = document_->items()[static_cast<size_t>(row)];
    const ScheduleColumn& c = scheduleColumns[column];
    switch (c.kind) {
    case ScheduleColumn::Kind::Number:
        return QString::number(static_cast<qint64>(it.*(c.amount)));
    case ScheduleColumn::Kind::Date: {
        const auto d = it.monthYearDate();
        return d ? d->toString(document_->form().fieldDateFormat) : QString();
    }
    case ScheduleColumn::Kind::Mark:
        return it.skipPayment ? QStringLiteral("Y") : QString();
    case ScheduleColumn::Kind::Money:
        break;
    }
    return formatNumber(it.*(c.amount), NumberFormat::Money);
}

// The column index is not range-checked here; it relies on views passing indexes within
// `columnCount()`.
QVariant AmortTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const AmortItem& it = document_->items()[static_cast<size_t>(index.row())];
    const char* id = scheduleColumns[index.column()].identifier;
    const bool isSkip = !std::strcmp(id, "skipPayment");
    const bool isExtra = !std::strcmp(id, "extra");
    switch (role) {
    case Qt::DisplayRole:
        // The skip column shows no display text on screen, only its check box; `cellText` still
        // gives "Y" for it.
        return isSkip ? QVariant() : QVariant(cellText(index.row(), index.column()));
    case Qt::EditRole:
        if (isExtra)
            return formatNumber(it.extra, NumberFormat::Money).remove(QLatin1Char(','));
        return cellText(index.row(), index.column());
    case Qt::CheckStateRole:
        if (isSkip)
            return it.skipPayment ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int(scheduleColumns[index.column()].alignment);
    case Qt::BackgroundRole:
        // Both the fixed background tint and the black text apply only to the extra column, and
        // only while the "ExtraColColor" preference is on. Otherwise the view's default colours
        // are used.
        if (isExtra && document_->preferences().boolForKey(QStringLiteral("ExtraColColor")))
            return QBrush(QColor::fromRgbF(0.91f, 0.91f, 1.0f, 1.0f));
        return {};
    case Qt::ForegroundRole:
        if (isExtra && document_->preferences().boolForKey(QStringLiteral("ExtraColColor")))
            return QBrush(Qt::black);
        return {};
    default:
        return {};
    }
}

bool AmortTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowCount())
        return false;
    const char* id = scheduleColumns[index.column()].identifier;
    // Text that does not parse stores an extra payment of 0, so clearing the cell removes the
    // extra payment.
    if (!std::strcmp(id, "extra") && role == Qt::EditRole) {
        const auto v = parseNumber(value.toString());
        document_->setExtraForRow(index.row(), v.value_or(0));
    } else if (!std::strcmp(id, "skipPayment") && role == Qt::CheckStateRole) {
        document_->setSkipPaymentForRow(index.row(), value.toInt() == Qt::Checked);
    } else {
        // Any other column or role is refused before any reload, so nothing is recomputed.
        return false;
    }
    // The recomputation may change the number of rows and every figure below the edit.
    reload();
    // The signal comes after the reset, so listeners see the recomputed rows.
    Q_EMIT rowEdited(index.row());
    return true;
}

// Only the extra column is editable and only the skip column is checkable; every other cell keeps
// the base flags.
Qt::ItemFlags AmortTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const char* id = scheduleColumns[index.column()].identifier;
    if (!std::strcmp(id, "extra"))
        f |= Qt::ItemIsEditable;
    if (!std::strcmp(id, "skipPayment"))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant AmortTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole) {
        // The skip column is a small check box column without a title on screen.
        const auto& c = scheduleColumns[section];
        return !std::strcmp(c.identifier, "skipPayment") ? QString() : QString::fromUtf8(c.title);
    }
    // The tooltip gives the title for every column, including the skip column whose header text is
    // blank.
    if (role == Qt::ToolTipRole)
        return QString::fromUtf8(scheduleColumns[section].title);
    return {};
}

// --- Yearly totals -----------------------------------------------------------------------------

TotalsTableModel::TotalsTableModel(LoanDocument* document, QObject* parent)
    : QAbstractTableModel(parent), document_(document) {}

void TotalsTableModel::reload() {
    beginResetModel();
    endResetModel();
}

int TotalsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(document_->totalsArray().size());
}

int TotalsTableModel::columnCount(const QModelIndex& parent) const {
    // Four columns: year, payments, principal and interest, matching the cases in `cellText` and
    // the titles in `headerData`.
    return parent.isValid() ? 0 : 4;
}

// Column 0 is the year text as stored; columns 1 to 3 are money-formatted; any other column, or a
// row outside the totals, gives an empty string.
QString TotalsTableModel::cellText(int row, int column) const {
    if (row < 0 || row >= rowCount())
        return {};
    const TotalsItem& t = document_->totalsArray()[static_cast<size_t>(row)];
    switch (column) {
    case 0:
        return t.totalsYear;
    case 1:
        return formatNumber(static_cast<double>(t.totalPayments), NumberFormat::Money);
    case 2:
        return formatNumber(static_cast<double>(t.totalPrincipal), NumberFormat::Money);
    case 3:
        return formatNumber(static_cast<double>(t.totalInterest), NumberFormat::Money);
    default:
        return {};
    }
}

QVariant TotalsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return cellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                   : int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TotalsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Titles are only given for horizontal display headers in sections 0 to 3; vertical headers
    // get none.
    static const char* const titles[] = {"Year", "Payments", "Principal", "Interest"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 4)
        return QString::fromLatin1(titles[section]);
    return {};
}

} // namespace quillo
