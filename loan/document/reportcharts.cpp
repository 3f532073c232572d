/*
 * Creates the target folder, then turns each of the report's three wedge lists into a titled pie
 * chart and writes it as a PNG in that folder. The first failure, whether of the folder or of any
 * image, ends the call with false and its reason in error.
 */
#include "loan/document/reportcharts.h"

#include "coreframe/zvcharts.h"
#include "platform/filenames.h"

#include <QColor>
#include <QDir>

namespace quillo {

bool writeReportCharts(const LoanReports& reports, const QString& folder, QString* error) {
    QString why;
    if (!platform::makeFolders(folder, &why)) {
        *error = QStringLiteral("Could not create the folder \"%1\": %2").arg(folder, why);
        return false;
    }
    // Reference members: the table points into reports rather than copying its wedges and titles.
    const struct {
        const char* file;
        const std::vector<PieWedge>& wedges;
        const QString& title;
    } pies[] = {{"pieA.png", reports.pieA, reports.pieATitle},
                {"pieB.png", reports.pieB, reports.pieBTitle},
                {"pieC.png", reports.pieC, reports.pieCTitle}};
    for (const auto& pie : pies) {
        ZVPieChart chart;
        for (const PieWedge& w : pie.wedges)
            chart.addWedgeWithColor(QColor::fromRgbF(w.color.red, w.color.green, w.color.blue, w.color.alpha),
                                    static_cast<double>(w.fraction), w.label);
        chart.setChartTitle(pie.title);
        if (!chart.writeImageFile(QDir(folder).filePath(QString::fromLatin1(pie.file)), QSizeF(400, 300),
                                  error))
            return false;
    }
    return true;
}

} // namespace quillo
