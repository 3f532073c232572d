// Paginated printouts of the loan window: a table (the schedule or the yearly totals) under a
// header with the title, "Generated: …", the logo, the account details and the loan terms, and
// pages that show one report each. They draw on any paged device: a printer from the print
// dialog or a PDF writer.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QFontMetricsF;
class QPagedPaintDevice;
class QWidget;

namespace quillo {

struct PrintHeader {
    QString title;
    QString subtitle;
    QString accountDetails;
    QImage logo;
    QStringList terms; // "Principal: $100000.00" ...
    bool pageNumbers = true;
};

struct PrintTable {
    QStringList titles;
    QVector<double> widths; // relative; scaled to fill the printable width
    QVector<bool> rightAligned;
    int rows = 0;
    std::function<QString(int row, int column)> cell;
};

// Sets landscape for more than seven columns, else portrait, and margins of 36 points.
void preparePageForTable(QPagedPaintDevice& device, int columns);
void prepareLandscape(QPagedPaintDevice& device);

// Cuts text to width with the indicator ".." when it does not fit.
QString truncatedStringToFitWidth(const QString& text, double width, const QFontMetricsF& metrics,
                                  const QString& indicator = QStringLiteral(".."));

// Prints the table over as many pages as it needs; answers the number of pages.
int printTable(QPagedPaintDevice& device, const PrintHeader& header, const PrintTable& table);
// Prints each widget on its own page under the header; answers the number of pages.
int printWidgets(QPagedPaintDevice& device, const PrintHeader& header, const QList<QWidget*>& pages);

} // namespace quillo
