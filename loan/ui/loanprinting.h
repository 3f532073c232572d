// Paginated printouts of the loan window: a table (the schedule or the yearly totals) under a
// header with the title, "Generated: …", the logo, the account details and the loan terms, and
// pages that show one report each. They draw on any paged device, a printer from the print
// dialog or a PDF writer, in points and as vector drawing: text, bars and charts are laid out
// for the page rather than copied from the screen.
#pragma once

#include <QImage>
#include <QPageLayout>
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
    QVector<bool> rightAligned;
    int rows = 0;
    std::function<QString(int row, int column)> cell;
};

// How a table goes on the page: every column as wide as the widest text it prints (its title
// in bold or a cell) in the cell font, widened to fill the printable width. More than seven
// columns print landscape, fewer portrait; a table that does not fit portrait turns landscape,
// and one that does not fit landscape either prints in a smaller font. No text is cut.
struct TableLayout {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    double fontSize = 8;    // points
    QVector<double> widths; // points
};
TableLayout layoutTable(QPagedPaintDevice& device, const PrintTable& table);

// Sets landscape and margins of 36 points.
void prepareLandscape(QPagedPaintDevice& device);

// Cuts text to width with the indicator ".." when it does not fit.
QString truncatedStringToFitWidth(const QString& text, double width, const QFontMetricsF& metrics,
                                  const QString& indicator = QStringLiteral(".."));

// Lays the table out (orientation, margins, font) and prints it over as many pages as it needs;
// answers the number of pages.
int printTable(QPagedPaintDevice& device, const PrintHeader& header, const PrintTable& table);
// Prints each report on a landscape page of its own under the header; answers the number of
// pages. A report is a widget whose grid layout holds labels, progress bars, pie charts and
// group boxes of those: the page shows the same grid, sized to its texts in the print fonts
// and drawn with the painter (buttons and spacers are left out).
int printReportPages(QPagedPaintDevice& device, const PrintHeader& header, const QList<QWidget*>& reports);

} // namespace quillo
